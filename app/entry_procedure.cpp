/*
 * Sets the engine's defaults, then creates the main window and runs it, in that order so that the
 * window already works with them. The two hooks let the engine show messages and process events
 * without knowing the user interface.
 */
#include "app/entry_procedure.h"

#include <QCoreApplication>

#include "app/principal.h"
#include "engine/call_context.h"
#include "engine/error_channel.h"
#include "engine/events.h"
#include "engine/registry.h"
#include "engine/settings.h"
#include "ui/application.h"
#include "ui/label.h"
#include "ui/message_dialog.h"
#include "ui/win1252.h"

namespace cf::app {

using namespace Qt::StringLiterals;

void entryProcedure(ui::Application& app) {
    CF_CALL_CONTEXT("MAIN");
    RDDSETDEFAULT(Value::string("DBFCDX"));
    CF_LINE();
    settings().dateFormat = "dd/mm/yyyy";
    app.setTitle(u"Cinefolio"_s);
    app.initialize();
    CF_LINE();
    app.createForm<TPrincipal>();
    CF_LINE();
    app.run();
}

void installEngineServices() {
    setMessageBoxService([](std::string_view text, std::string_view title, uint32_t flags) {
        // The text is decoded first, then its lines are rejoined with plain newlines.
        const QString lines = ui::splitLines(ui::fromWindows1252(text)).join(u'\n');
        ui::messageBox(lines, ui::fromWindows1252(title), flags);
    });
    setPendingEventsHook([] {
        // The engine may wait while no application object exists; there are then no events to
        // process.
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
    });
}

void removeEngineServices() {
    setMessageBoxService(nullptr);
    setPendingEventsHook(nullptr);
}

}  // namespace cf::app
