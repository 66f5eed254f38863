// The list window and the printed list over a large catalogue: filling the grid in each of
// its three orders, the grid scrolled to its end and painted, and the list printed by title
// into a PDF file through the print preview and the print dialog, as a person printing into a
// file does (33 cards a page), and the print preview of all its pages. Times and the
// process's resident memory after each phase.
//
// Usage: list_bench [RECORDS] [DIRECTORY]   (defaults: 100000 records, the current directory;
// the catalogue is made in DIRECTORY/list-bench-RECORDS and removed afterwards)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPrintPreviewWidget>

#include "app/principal.h"
#include "bench/film_rows.h"
#include "bench/film_table.h"
#include "drivers/startup.h"
#include "engine/commands.h"
#include "engine/engine.h"
#include "ui/application.h"
#include "ui/printer.h"
#include "ui/push_button.h"
#include "ui/string_grid.h"
#include "ui/testing.h"

namespace {

using namespace Qt::StringLiterals;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Resident memory now and at its peak, in MiB, from the kernel's account of the process.
struct Memory {
    double nowMb = 0;
    double peakMb = 0;
};

// Reads Linux's /proc. The blank in each pattern matches any run of white space, and lines with
// another label leave the fields alone; without the file both stay 0. The kernel counts in units
// of 1024 bytes, so 204800 becomes 200.0 MiB.
Memory memory() {
    Memory m;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        long kb = 0;
        if (std::sscanf(line.c_str(), "VmRSS: %ld", &kb) == 1) m.nowMb = kb / 1024.0;
        if (std::sscanf(line.c_str(), "VmHWM: %ld", &kb) == 1) m.peakMb = kb / 1024.0;
    }
    return m;
}

// The caller works out `seconds` before the call, so reading the memory is not timed. The peak
// belongs to the whole process and never falls: a phase may show one reached earlier.
void report(const char* phase, double seconds) {
    const Memory m = memory();
    std::printf("%-44s %9.3f s   resident %7.1f MiB   peak %7.1f MiB\n", phase, seconds, m.nowMb,
                m.peakMb);
}

// The table's name has no path, so the current directory must already be the benchmark's folder
// and the table engine must be started. Answers false when the table cannot be created or opened,
// or an order cannot be made.
bool makeCatalogue(uint64_t records) {
    if (!cf::bench::createFilmTable("Peliculas", "DBFCDX") ||
        !cf::DBUSEAREA(cf::Value::logical(true), cf::Value::string("DBFCDX"),
                       cf::Value::string("Peliculas")))
        return false;
    std::vector<cf::Value> fields;
    for (const cf::bench::FieldSpec& f : cf::bench::filmFields())
        fields.push_back(cf::Value::string(f.name));
    for (uint64_t n = 1; n <= records; ++n) {
        const cf::bench::FilmRow row = cf::bench::filmRow(n);
        cf::DBAPPEND();
        // Relies on filmFields() naming the number first and then the texts in the order of
        // `row.text`.
        cf::FIELDPUT(fields[0], cf::Value::integer(row.number, 10));
        for (size_t i = 0; i < cf::bench::kFilmTextFields; ++i)
            cf::FIELDPUT(fields[1 + i], cf::Value::string(row.text[i]));
    }
    // The orders are made once all rows are in, so appending does not have to maintain them.
    for (const char* name : {"NU", "TN", "AN", "TE", "DI"}) {
        const cf::Value field = cf::Value::string(name);
        const std::string key = std::string("Field->") + name;
        // The key is given twice, as text ("Field->TN") and as a function that reads the field.
        // The function holds its own copy of `field`, so it does not depend on this turn of the
        // loop.
        if (!cf::ORDCREATE(cf::Value(), field, cf::Value::string(key),
                           cf::makeEvaluator([field] { return cf::FIELDGET(field); }, key),
                           cf::Value::logical(false)))
            return false;
    }
    cf::DBCLOSEAREA();
    return true;
}

// Searches all descendants of the window's client area and answers null when no caption is equal.
// The callers click the result directly, so the captions they pass must match the window's
// exactly.
cf::ui::PushButton* button(cf::ui::Form& window, const QString& caption) {
    for (cf::ui::PushButton* b : window.client()->findChildren<cf::ui::PushButton*>())
        if (b->caption() == caption) return b;
    return nullptr;
}

}  // namespace

// A check that fails clears `ok` and the run goes on, so the later phases still report their
// times. Times never affect the exit code.
int main(int argc, char** argv) {
    const uint64_t records = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000;
    // Made absolute because the current directory changes twice below, and the folder must still
    // be found when it is removed.
    const std::filesystem::path folder = std::filesystem::absolute(argc > 2 ? argv[2] : ".") /
                                         ("list-bench-" + std::to_string(records));
    // Must come before QApplication is constructed, which picks its platform then; "offscreen"
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qtApp(argc, argv);
    // Clears what an interrupted run may have left under the same record count.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    QDir::setCurrent(QString::fromStdString(folder.string()));
    cf::startTableEngine();
    bool ok = true;
    std::printf("list_bench: %llu cards in %s\n", static_cast<unsigned long long>(records),
                folder.c_str());
    report("start", 0);
    {
        const auto made = Clock::now();
        if (!makeCatalogue(records)) {
            std::fprintf(stderr, "the catalogue could not be made\n");
            return 1;
        }
        report("make the catalogue (setup, not a goal)", since(made));

        // The application and the session live in this block, so they are gone before engineStop()
        // and the removal of the folder.
        cf::ui::Application app;
        app.initialize();
        cf::ui::testing::Session session;
        auto* main = app.createForm<cf::app::TPrincipal>();

        // Set before ListaImprimir(1) so that the window it opens is driven from here: the handler
        // clicks, measures and closes it.
        session.setModalHandler([&](cf::ui::Form& window) {
            window.show();
            cf::ui::StringGrid* grid = window.client()->findChild<cf::ui::StringGrid*>();
            const struct {
                QString caption;
                const char* phase;
            } lists[] = {{u"Listado por Codigo"_s, "fill the grid in order NU"},
                         {u"Listado por Alfabeto"_s, "fill the grid in order TN"},
                         {u"Listado por Temas"_s, "fill the grid in order TE"}};
            for (const auto& list : lists) {
                const auto start = Clock::now();
                button(window, list.caption)->click();
                report(list.phase, since(start));
                // One row for each record, with no row for titles counted. Checked after the
                // report, so it adds nothing to the time.
                ok = ok && grid->rowCount() == static_cast<int>(records);
            }
            const auto scrolled = Clock::now();
            grid->scrollToBottom();
            // grab() makes the window paint itself into a pixmap, so the time covers painting as
            // well as scrolling.
            const QImage painted = window.grab().toImage();
            report("scroll the grid to its end and paint it", since(scrolled));
            ok = ok && !painted.isNull();
            window.close();
        });
        main->ListaImprimir(1);

        const QString pdf = QString::fromStdString((folder / "list.pdf").string());
        // Both answers are prepared before the click below, because the preview and the print
        // dialog come up while that click is still being handled.
        session.answerNextPreview(true);
        session.answerNextPrintDialogToFile(pdf);
        session.setModalHandler([&](cf::ui::Form& window) {
            const auto start = Clock::now();
            button(window, u"Imprimir por Alfabeto"_s)->click();
            report("print by title into a PDF file (all steps)", since(start));
            window.close();
        });
        main->ListaImprimir(2);
        const size_t pages = cf::ui::printer().pages().size();
        std::printf("    %zu pages, PDF of %.1f MiB\n", pages, QFile(pdf).size() / 1048576.0);
        // Rounds up to whole pages of 33 cards: 100000 records fill 3030 pages and leave 10 cards,
        // so 3031 are expected. A message shown during the run also counts as a failure.
        ok = ok && pages == (records + 32) / 33 && session.messages().empty();

        const auto rendered = Clock::now();
        // The call stands before `ok` so that it runs, and is timed, even after an earlier check
        // failed. It uses the pages already recorded, which separates rendering from the work of
        // making the list.
        ok = cf::ui::printer().printToPdf(pdf) && ok;
        report("render the recorded pages into a PDF alone", since(rendered));

        // The preview window of every page, left without printing.
        session.setPreviewHandler([&](QDialog& preview) {
            const auto start = Clock::now();
            for (QPrintPreviewWidget* pages : preview.findChildren<QPrintPreviewWidget*>())
                pages->updatePreview();
            // Lets the events the update has queued be handled before the time is taken.
            QCoreApplication::processEvents();
            report("show the print preview of every page", since(start));
        });
        // Not timed here, since the preview handler reports its own time during the click.
        session.setModalHandler([&](cf::ui::Form& window) {
            button(window, u"Imprimir por Alfabeto"_s)->click();
            window.close();
        });
        main->ListaImprimir(2);
        session.setPreviewHandler({});
    }
    cf::engineStop();
    // Leaves the folder before deleting it, so the process does not keep a working directory that
    // is gone.
    QDir::setCurrent(QDir::rootPath());
    std::filesystem::remove_all(folder);
    if (!ok) std::fprintf(stderr, "list_bench: a phase did not give its expected result\n");
    return ok ? 0 : 1;
}
