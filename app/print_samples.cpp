// Prints, through the catalogue's own printing code, a card with a picture and notes into
// card.pdf and the list of 40 cards by title into list.pdf, for people to look at. The print
// preview and the print dialog are answered as a person printing into a PDF file would.
//
//   cinefolio-print-samples <output folder>
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/principal.h"
#include "app/sample_catalogue.h"
#include "drivers/startup.h"
#include "engine/engine.h"
#include "ui/application.h"
#include "ui/push_button.h"
#include "ui/testing.h"

namespace {

using namespace Qt::StringLiterals;

bool written(const QString& path) {
    if (QFile(path).size() > 0) {
        std::printf("%s\n", qPrintable(path));
        return true;
    }
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qtApp(argc, argv);
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    cf::startTableEngine();
    bool ok = true;
    {
        cf::ui::Application app;
        app.initialize();
        cf::ui::testing::Session session;
        auto* main = app.createForm<cf::app::TPrincipal>();
        if (!cf::app::fillSampleCatalogue(*main, 40)) {
            std::fprintf(stderr, "cannot make the sample catalogue\n");
            return 1;
        }

        session.answerNextPreview(true);
        session.answerNextPrintDialogToFile(out + u"/card.pdf"_s);
        ok = cf::app::printSampleCard(*main, work.path()) && written(out + u"/card.pdf"_s);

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
    cf::engineStop();
    return ok ? 0 : 1;
}
