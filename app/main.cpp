// Cinefolio: its options, start-up in its order, then the entry procedure, then orderly
// termination.
#include <cstdio>

#include <QGuiApplication>

#include "app/command_line.h"
#include "app/entry_procedure.h"
#include "drivers/startup.h"
#include "engine/termination.h"
#include "ui/application.h"
#include "ui/resources.h"

int main(int argc, char** argv) {
    cf::app::CommandLine line = cf::app::readCommandLine(argc, argv);
    if (line.request != cf::app::CommandLine::Request::Run) return cf::app::answerRequest(line);
    if (!cf::app::enterCatalogueFolder(line)) return 1;
    int restCount = static_cast<int>(line.rest.size()) - 1;
    // The processor-exception handler, the drivers and the default error handler.
    cf::programStartup();
    {
        QString whyNot;
        auto app = cf::ui::Application::create(restCount, line.rest.data(), &whyNot);
        if (!app) {
            std::fprintf(stderr, "%s\n", whyNot.toLocal8Bit().constData());
            cf::orderlyTermination(1);
        }
        // What the window system has not taken as its own option is nobody's.
        if (restCount > 1) {
            std::fprintf(stderr, "%s\n", cf::app::unknownArgument(line.rest[1]).c_str());
            cf::orderlyTermination(2);
        }
        // The desktop entry the windows belong to, for desktops that group them by it.
        QGuiApplication::setDesktopFileName(QStringLiteral(CINEFOLIO_APP_ID));
        // The program's own icon, as the platform gives a program its first icon.
        app->setIcon(cf::ui::iconResource(QStringLiteral("Cinefolio")));
        cf::app::installEngineServices();
        cf::app::entryProcedure(*app);
        // The message loop has ended: the application object and its windows go first.
        cf::app::removeEngineServices();
    }
    cf::orderlyTermination(0);
}
