// Closing the main window by its close box, by menu item 8 or by tool button 8 asks first.
#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QCloseEvent>

#include "tests/app/main_window_fixture.h"
#include "ui/main_menu.h"
#include "ui/message_dialog.h"
#include "ui/tool_bar.h"

namespace cf::app::test {
namespace {

using namespace Qt::StringLiterals;

// PrintTo uses these values as indexes into its names, so both must keep the same order.
enum class Way { CloseBox, MenuItem8, ToolButton8 };

void requestClose(TPrincipal* main, Way way) {
    switch (way) {
        case Way::CloseBox: {
            // What the platform sends the window when its close box is pressed.
            QCloseEvent event;
            // Sent to the native window handle, which exists only once the window has been
            // created, and handled before sendEvent returns.
            QCoreApplication::sendEvent(main->windowHandle(), &event);
            break;
        }
        case Way::MenuItem8:
            // Positions count from 0, so item 8 is at 7.
            main->menu()->items().at(7)->action->trigger();
            break;
        case Way::ToolButton8:
            // Tool button 8 is at position 15, that is 2 * 7 + 1, the same spacing the command
            // gate tests use for the first seven.
            main->BarraMenu->buttons().at(15)->click();
            break;
    }
}

// One request to close: how it is made, the result the confirmation gives back, and whether the
// main window must be gone afterwards.
struct CloseCase {
    Way way;
    int answer;
    bool closes;
};

// GoogleTest finds this by its name and argument type and uses it to describe a failing case in
// words.
void PrintTo(const CloseCase& c, std::ostream* os) {
    static const char* const kWays[] = {"close box", "menu item 8", "tool button 8"};
    *os << kWays[static_cast<int>(c.way)] << ", answer " << c.answer;
}

class CloseConfirmationTest : public MainWindowTest,
                              public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseConfirmationTest, OnlyOkEndsTheProgram) {
    const CloseCase& c = GetParam();
    TPrincipal* main = showMain();
    // The answer has to be waiting before the request, because the confirmation is answered while
    // the request is being handled.
    session.answerNextMessage(c.answer);
    requestClose(main, c.way);
    // Stops the test here if nothing was asked, since the next line reads the first record.
    ASSERT_EQ(session.messages().size(), 1u);
    const ui::testing::MessageRecord& asked = session.messages()[0];
    EXPECT_EQ(asked.text, u"Esto finaliza la ejecución y cierra el programa."_s);
    EXPECT_EQ(asked.caption, u"Confirmación"_s);
    EXPECT_EQ(asked.kind, ui::kMessageConfirmation);
    EXPECT_EQ(asked.buttons, (QStringList{u"&Aceptar"_s, u"&Cancelar"_s}));
    // Centred over the main window.
    EXPECT_FALSE(asked.geometry.isEmpty());
    // Allows one pixel of difference in total, because centring in whole pixels can round.
    EXPECT_LE((asked.geometry.center() - main->geometry().center()).manhattanLength(), 1);
    EXPECT_EQ(main->isVisible(), !c.closes);
}

// Each way is tried with both buttons. The last case answers 0, which is neither button's result,
// and must count as a refusal.
INSTANTIATE_TEST_SUITE_P(
    EveryWay, CloseConfirmationTest,
    ::testing::Values(CloseCase{Way::CloseBox, ui::kResultOk, true},
                      CloseCase{Way::CloseBox, ui::kResultCancel, false},
                      CloseCase{Way::MenuItem8, ui::kResultOk, true},
                      CloseCase{Way::MenuItem8, ui::kResultCancel, false},
                      CloseCase{Way::ToolButton8, ui::kResultOk, true},
                      CloseCase{Way::ToolButton8, ui::kResultCancel, false},
                      // Closing the confirmation itself by its frame keeps the program too.
                      CloseCase{Way::CloseBox, 0, false}));

TEST_F(MainWindowTest, RefusedCloseCanBeAskedAgain) {
    TPrincipal* main = showMain();
    // Answers are used in the order given: the first close is refused and the second accepted. The
    // count of two messages shows that the second close asked again instead of reusing the first
    // answer.
    session.answerNextMessage(ui::kResultCancel);
    session.answerNextMessage(ui::kResultOk);
    main->close();
    EXPECT_TRUE(main->isVisible());
    main->close();
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(session.messages().size(), 2u);
}

}  // namespace
}  // namespace cf::app::test
