// Prints, through the catalogue's own printing code, a card whose values fill their fields, with
// a picture and notes, into card.pdf and the list of 44 cards by title (among them numbers of
// ten digits, long titles, themes and directors) into list.pdf, for people to look at. The print
// preview and the print dialog are answered as a person printing into a PDF file would.
//
//   cinefolio-print-samples <output folder>
#include <cstdio>

#include <QFile>

#include "app/principal.h"
#include "app/review/review_run.h"
#include "app/review/sample_catalogue.h"
#include "ui/application.h"
#include "ui/push_button.h"
#include "ui/testing.h"

namespace {

using namespace Qt::StringLiterals;

bool written(const QString& path) {
    return cf::app::ReviewRun::reportWritten(path, QFile(path).size() > 0);
}

}  // namespace

int main(int argc, char** argv) {
    cf::app::ReviewRun run(argc, argv);
    if (run.failure()) return run.failure();
    const QString out = run.out();
    bool ok = true;
    {
        cf::ui::Application app;
        app.initialize();
        cf::ui::testing::Session session;
        auto* main = app.createForm<cf::app::TPrincipal>();
        if (!cf::app::fillSampleCatalogue(*main, 40) || !cf::app::addFilledSampleCards()) {
            std::fprintf(stderr, "cannot make the sample catalogue\n");
            return 1;
        }

        session.answerNextPreview(true);
        session.answerNextPrintDialogToFile(out + u"/card.pdf"_s);
        ok = cf::app::printSampleCard(*main, run.workFolder(), cf::app::filledSampleTitle()) &&
             written(out + u"/card.pdf"_s);

        session.answerNextPreview(true);
        session.answerNextPrintDialogToFile(out + u"/list.pdf"_s);
        session.setModalHandler([](cf::ui::Form& window) {
            for (cf::ui::PushButton* b : window.client()->findChildren<cf::ui::PushButton*>())
                if (b->caption() == u"Imprimir por Alfabeto"_s) b->click();
            window.close();
        });
        main->ListaImprimir(2);
        ok = written(out + u"/list.pdf"_s) && ok;
        if (!session.messages().empty()) {
            std::fprintf(stderr, "%s\n", qPrintable(session.messages().back().text));
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
