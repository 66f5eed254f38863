// Cinefolio: start-up in its order, then the entry procedure, then orderly termination.
#include <cstdio>

#include "app/entry_procedure.h"
#include "drivers/startup.h"
#include "engine/termination.h"
#include "ui/application.h"
#include "ui/resources.h"

int main(int argc, char** argv) {
    // The processor-exception handler, the drivers and the default error handler.
    cf::programStartup();
    {
        QString whyNot;
        auto app = cf::ui::Application::create(argc, argv, &whyNot);
        if (!app) {
            std::fprintf(stderr, "%s\n", whyNot.toLocal8Bit().constData());
            cf::orderlyTermination(1);
        }
        // The program's own icon, as the platform gives a program its first icon.
        app->setIcon(cf::ui::iconResource(QStringLiteral("Cinefolio")));
        cf::app::installEngineServices();
        cf::app::entryProcedure(*app);
        // The message loop has ended: the application object and its windows go first.
        cf::app::removeEngineServices();
    }
    cf::orderlyTermination(0);
}
