/*
 * Drives the edit, memo and push button with synthetic focus, key and click events, then reads
 * back handler counts and widget state. Each control is made on a form that is never shown, so
 * events are sent straight to the control and nothing depends on which window has the focus.
 */
#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTest>

#include "ui/edit.h"
#include "ui/form.h"
#include "ui/memo.h"
#include "ui/push_button.h"

namespace cf::ui {
namespace {

// Sends a focus-out event of a reason to a control, as the platform does.
void loseFocus(QWidget* widget, Qt::FocusReason reason) {
    // sendEvent delivers before it returns and takes no ownership, so the event can live on the
    // stack and callers can check their counters at once.
    QFocusEvent event(QEvent::FocusOut, reason);
    QApplication::sendEvent(widget, &event);
}

TEST(EditTest, ExitRunsWhenTheFocusMovesToAnotherControl) {
    Form form;
    auto* edit = new Edit(&form);
    int exits = 0;
    edit->setOnExit([&] { ++exits; });
    loseFocus(edit, Qt::TabFocusReason);
    loseFocus(edit, Qt::MouseFocusReason);
    EXPECT_EQ(exits, 2);
    // The whole window losing the focus, or a menu opening, is not leaving the edit.
    loseFocus(edit, Qt::ActiveWindowFocusReason);
    loseFocus(edit, Qt::PopupFocusReason);
    EXPECT_EQ(exits, 2);
}

TEST(EditTest, ReturnRunsOnReturnAndEnterOnly) {
    Form form;
    auto* edit = new Edit(&form);
    int returns = 0;
    edit->setOnReturn([&] { ++returns; });
    QTest::keyClick(edit, Qt::Key_A);
    QTest::keyClick(edit, Qt::Key_Return);
    // The keypad's Enter has a key code of its own, apart from Return.
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(returns, 2);
    // The letter was typed, while neither Return, Enter nor Tab left a character in the text.
    EXPECT_EQ(edit->text(), QStringLiteral("a"));
}

TEST(EditTest, AlignmentCodes) {
    Form form;
    Edit edit(&form);
    // Code 7, which is none of the codes 0 to 2, is expected to centre as well.
    const std::pair<int, Qt::Alignment> cases[] = {
        {0, Qt::AlignLeft}, {1, Qt::AlignRight}, {2, Qt::AlignHCenter}, {7, Qt::AlignHCenter}};
    for (auto [code, expected] : cases) {
        edit.setAlignment(code);
        // A bit test, because the alignment may carry a vertical flag too.
        EXPECT_TRUE(edit.alignment() & expected) << code;
    }
}

TEST(MemoTest, LinesReadBackWithCarriageReturnAndLineFeed) {
    Form form;
    Memo memo(&form);
    // One line end of each kind: LF, CR LF and a lone CR. Each must count once; taking CR LF as
    // two would give five blocks instead of four.
    memo.setText(QStringLiteral("uno\ndos\r\ntres\rcuatro"));
    EXPECT_EQ(memo.text(), QStringLiteral("uno\r\ndos\r\ntres\r\ncuatro"));
    EXPECT_EQ(memo.blockCount(), 4);
    memo.setText(QString());
    EXPECT_EQ(memo.text(), QString());
}

TEST(MemoTest, ExitRunsOnFocusOut) {
    Form form;
    Memo memo(&form);
    int exits = 0;
    memo.setOnExit([&] { ++exits; });
    loseFocus(&memo, Qt::TabFocusReason);
    loseFocus(&memo, Qt::ActiveWindowFocusReason);
    EXPECT_EQ(exits, 1);
}

TEST(MemoTest, BorderStyle) {
    Form form;
    Memo memo(&form);
    memo.setBorderStyle(0);
    EXPECT_EQ(memo.frameShape(), QFrame::NoFrame);
    memo.setBorderStyle(1);
    EXPECT_NE(memo.frameShape(), QFrame::NoFrame);
}

TEST(PushButtonTest, ClickFontSizeAndHandCursor) {
    Form form;
    PushButton button(&form);
    button.setBounds(120, 470, 106, 26);
    button.setCaption(QStringLiteral("Salir"));
    const int defaultPixels = button.font().pixelSize();
    // No size given leaves the font as it was.
    button.setFontSize(std::nullopt);
    EXPECT_EQ(button.font().pixelSize(), defaultPixels);
    button.setFontSize(11);
    // 11 points at 96 pixels per inch is 11 * 96 / 72 = 14.67, rounded to 15.
    EXPECT_EQ(button.font().pixelSize(), 15);
    button.setCursorCode(kCursorHandPoint);
    // The hand is a cursor drawn from a bitmap, so its shape is not Qt::PointingHandCursor.
    EXPECT_EQ(button.cursor().shape(), Qt::BitmapCursor);
    int clicks = 0;
    button.setOnClick([&] { ++clicks; });
    button.click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button.geometry(), QRect(120, 470, 106, 26));
    // The button was given the form but sits in the form's client area, so its bounds count from
    // there.
    EXPECT_EQ(button.parentWidget(), form.client());
}

}  // namespace
}  // namespace cf::ui
