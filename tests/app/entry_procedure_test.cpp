// The entry procedure after the program's start-up, and the services it gives the engine.
#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QGuiApplication>
#include <QTimer>

#include "app/entry_procedure.h"
#include "app/principal.h"
#include "drivers/startup.h"
#include "engine/engine.h"
#include "engine/error_channel.h"
#include "engine/events.h"
#include "engine/registry.h"
#include "engine/settings.h"
#include "ui/application.h"
#include "ui/message_dialog.h"
#include "ui/testing.h"

namespace cf::app {
namespace {

using namespace Qt::StringLiterals;

// Starts the table engine for each test and, on the way out, takes the engine services away before
// the engine stops. The session is a member, so it exists before the constructor's body and
// outlives the destructor's body. removeEngineServices() also runs after a test that has already
// called it, so it has to bear a second call.
class EntryProcedureTest : public ::testing::Test {
protected:
    EntryProcedureTest() { startTableEngine(); }
    ~EntryProcedureTest() override {
        removeEngineServices();
        engineStop();
    }
    ui::testing::Session session;
};

TEST_F(EntryProcedureTest, SettingsApplicationAndMainWindowThenTheLoopUntilItCloses) {
    // The start-up routines leave DBFNTX as the default driver and the engine's own date format.
    ASSERT_EQ(defaultDriverName(), "DBFNTX");
    // A value other than the expected one, so that the check in the loop proves the entry
    // procedure set the format itself.
    settings().dateFormat = "mm/dd/yy";
    ui::Application app;
    bool ranLoop = false;
    // The handler runs in place of the main loop, inside entryProcedure(). Its checks would be
    // silently skipped if the loop were never reached, hence the flag tested afterwards.
    session.setMainLoopHandler([&](ui::Form& main) {
        ranLoop = true;
        EXPECT_EQ(defaultDriverName(), "DBFCDX");
        EXPECT_EQ(settings().dateFormat, "dd/mm/yyyy");
        EXPECT_EQ(app.title(), u"Cinefolio"_s);
        // The title is the name under which the platform shows the program.
        EXPECT_EQ(QGuiApplication::applicationDisplayName(), u"Cinefolio"_s);
        EXPECT_NE(dynamic_cast<TPrincipal*>(&main), nullptr);
        EXPECT_EQ(app.mainForm(), &main);
        EXPECT_TRUE(main.isVisible());
        EXPECT_EQ(main.caption(), u"ARCHIVO DE VIDEO PELICULAS"_s);
        // The answer is queued before close(), so that a message shown during the closing finds it
        // ready.
        session.answerNextMessage(ui::kResultOk);
        main.close();
    });
    entryProcedure(app);
    EXPECT_TRUE(ranLoop);
    // The application still holds its main form after the close: the window is hidden, not gone.
    EXPECT_FALSE(app.mainForm()->isVisible());
}

TEST_F(EntryProcedureTest, EngineMessageBoxesBecomeTheProgramsOwn) {
    installEngineServices();
    // The literal is split after \xED because a hex escape takes every hex digit that follows, and
    // the c of "culas" is one. The byte has to arrive as í, and the CR LF pair as a single line
    // feed.
    showMessageBox(
        "No se puede abrir\r\nel fichero Pel\xED"
        "culas",
        "Error", kMessageBoxChannel);
    ASSERT_EQ(session.messages().size(), 1u);
    const ui::testing::MessageRecord& shown = session.messages()[0];
    EXPECT_EQ(shown.caption, u"Error"_s);
    EXPECT_EQ(shown.text, u"No se puede abrir\nel fichero Películas"_s);
    EXPECT_EQ(shown.boxFlags, 0x1010u);
    EXPECT_EQ(shown.buttons, QStringList{u"Aceptar"_s});

    removeEngineServices();
    // With the services removed the session must not see this message, so its count stays at the
    // one from before.
    showMessageBox("a standard error", "Error", kMessageBoxChannel);
    EXPECT_EQ(session.messages().size(), 1u);
}

TEST_F(EntryProcedureTest, LongEngineWaitsLetTheMessageLoopRun) {
    installEngineServices();
    bool ran = false;
    // A zero timer fires only when events are processed, so the flag turns true only if
    // runPendingEvents() really runs the message loop.
    QTimer::singleShot(0, [&] { ran = true; });
    runPendingEvents();
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace cf::app
