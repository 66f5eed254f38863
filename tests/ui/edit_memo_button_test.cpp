/*
 * Drives Edit, Memo and PushButton with Qt events and checks the text, focus, geometry and handler
 * counts that result. Small helpers turn a text into key presses, a paste or a loss of focus, and
 * overloads hide where the two text controls differ, so one template puts both through the same
 * character checks. Events are delivered synchronously, so an expectation can follow the action
 * directly. Only tests that ask which control has the focus show the form and wait for it to
 * become active.
 */
#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTest>
#include <QTextCursor>

#include "ui/edit.h"
#include "ui/form.h"
#include "ui/memo.h"
#include "ui/push_button.h"

namespace cf::ui {
namespace {

// Sends a focus-out event of a reason to a control, as the platform does.
void loseFocus(QWidget* widget, Qt::FocusReason reason) {
    // The focus itself does not move: the control just receives the event, so the form need not be
    // shown. The event can live on the stack because sendEvent returns after delivery.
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
    // The letter shows that ordinary typing still works and runs no handler. Of the four keys only
    // Return and the keypad's Enter count, which gives 2.
    QTest::keyClick(edit, Qt::Key_A);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(returns, 2);
    EXPECT_EQ(edit->text(), QStringLiteral("a"));
}

// A key press that carries the text, as a keyboard or an input method sends it: one event for
// a character outside the basic plane.
void typeCharacters(QWidget* widget, const QString& text) {
    // Splitting by code point keeps a surrogate pair together. Going through the QChars would send
    // 🎬 as two halves, neither of them a character.
    for (char32_t c : text.toUcs4())
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString::fromUcs4(&c, 1),
                            Qt::NoModifier);
}

// Replaces the contents of the application-wide clipboard, then presses Ctrl+V, so the control's
// own key handling does the pasting.
void paste(QWidget* widget, const QString& text) {
    QApplication::clipboard()->setText(text);
    QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
}

// Texts that Windows-1252 holds, and texts that bring in characters it lacks with what is
// left of them when they are typed (a paste is refused whole).
const char16_t* const kHeldTexts[] = {u"Ñandú", u"€ “cita” – ¿sí?", u"Œuvre ½ ÿ"};
// The same text has two outcomes: typed, each character is judged alone; pasted, one unheld
// character refuses everything.
struct UnheldText {
    const char16_t* text;
    const char16_t* typedKeeps;
};
// In the last case, typing after "Notas" gives "Notasab", as only the middle character is refused,
// while pasting leaves "Notas".
const UnheldText kUnheldTexts[] = {
    {u"🎬 ", u" "}, {u"电影", u""}, {u"Фильм", u""}, {u"a\u2603b", u"ab"}};

void setTextAtEnd(Edit* edit, const QString& text) {
    edit->setText(text);
}
// The cursor is moved explicitly, because the checks expect typed characters to come after the
// text already there.
void setTextAtEnd(Memo* memo, const QString& text) {
    memo->setText(text);
    memo->moveCursor(QTextCursor::End);
}
QWidget* dropTarget(Edit* edit) {
    return edit;
}
// In a Qt scroll area the viewport receives the drag and drop events, so they are sent there and
// not to the memo.
QWidget* dropTarget(Memo* memo) {
    return memo->viewport();
}

// The control takes what Windows-1252 holds, however it comes, and refuses the rest, each
// refusal reported.
template <class Control>
void expectWindows1252Only(Control* control) {
    int refusals = 0;
    control->setOnRefused([&] { ++refusals; });
    for (const char16_t* held : kHeldTexts) {
        for (bool pasted : {false, true}) {
            setTextAtEnd(control, QString());
            const QString text = QString::fromUtf16(held);
            pasted ? paste(control, text) : typeCharacters(control, text);
            EXPECT_EQ(control->text(), text) << pasted;
        }
    }
    // The count covers both ways of entry for each held text, so a single false report fails here.
    EXPECT_EQ(refusals, 0);
    for (const UnheldText& unheld : kUnheldTexts) {
        for (bool pasted : {false, true}) {
            setTextAtEnd(control, QStringLiteral("Notas"));
            // The count runs on through the cases, so each compares with its own starting value.
            // One text can bring several refusals when typed, hence "greater than" and not an
            // exact number.
            const int before = refusals;
            const QString text = QString::fromUtf16(unheld.text);
            pasted ? paste(control, text) : typeCharacters(control, text);
            EXPECT_EQ(control->text(),
                      QStringLiteral("Notas") +
                          (pasted ? QString() : QString::fromUtf16(unheld.typedKeeps)))
                << pasted;
            EXPECT_GT(refusals, before) << pasted;
        }
    }
    // A dropped text comes in as a paste does.
    QMimeData dropped;
    dropped.setText(QStringLiteral("电影"));
    setTextAtEnd(control, QStringLiteral("Notas"));
    int before = refusals;
    QWidget* target = dropTarget(control);
    // Enter and move come before the drop, as in a real drag, so a control that prepares for or
    // declines a drag at those stages is tested as well.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(QPoint(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_EQ(control->text(), QStringLiteral("Notas"));
    EXPECT_GT(refusals, before);
    // An input method that commits a refused text leaves the text as it was.
    before = refusals;
    // The preedit text is empty, so the event only commits. The same object serves again below
    // with a text that is held.
    QInputMethodEvent composed(QString(), {});
    composed.setCommitString(QStringLiteral("电影"));
    QApplication::sendEvent(control, &composed);
    EXPECT_EQ(control->text(), QStringLiteral("Notas"));
    EXPECT_GT(refusals, before);
    composed.setCommitString(QStringLiteral("ñ"));
    QApplication::sendEvent(control, &composed);
    // Five letters of "Notas" plus one ñ make 6. Removing the ñ must give "Notas" back, so its
    // position is left open after the drop sent earlier.
    EXPECT_EQ(control->text().size(), 6);
    EXPECT_EQ(control->text().remove(u'ñ'), QStringLiteral("Notas"));
}

TEST(EditTest, TakesWhatWindows1252HoldsAndRefusesTheRestHoweverItComes) {
    Form form;
    expectWindows1252Only(new Edit(&form));
}

TEST(MemoTest, TakesWhatWindows1252HoldsAndRefusesTheRestHoweverItComes) {
    Form form;
    expectWindows1252Only(new Memo(&form));
}

TEST(MemoTest, TabMovesOnAndCtrlTabTypesATab) {
    Form form;
    auto* memo = new Memo(&form);
    auto* after = new Edit(&form);
    form.show();
    // hasFocus() is true only in the active window, so the test stops here if the form does not
    // become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_A);
    QTest::keyClick(memo, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_B);
    EXPECT_EQ(memo->text(), QStringLiteral("a\tb"));
    EXPECT_TRUE(memo->hasFocus());
    // Plain Tab must go to the next control and leave the text alone, so the text is compared
    // again afterwards.
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    EXPECT_EQ(memo->text(), QStringLiteral("a\tb"));
}

// Return runs the handler, which calls focusNextControl; the move takes the focus from the first
// edit and so runs its exit handler, exactly once.
TEST(EditTest, FocusNextControlMovesAsTabDoesAndLeavesTheEdit) {
    Form form;
    auto* first = new Edit(&form);
    auto* second = new Edit(&form);
    int exits = 0;
    first->setOnExit([&] { ++exits; });
    first->setOnReturn([first] { first->focusNextControl(); });
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_EQ(exits, 1);
}

TEST(EditTest, AlignmentCodes) {
    Form form;
    Edit edit(&form);
    // Code 7 is outside the three listed first and must centre, as 2 does.
    const std::pair<int, Qt::Alignment> cases[] = {
        {0, Qt::AlignLeft}, {1, Qt::AlignRight}, {2, Qt::AlignHCenter}, {7, Qt::AlignHCenter}};
    for (auto [code, expected] : cases) {
        edit.setAlignment(code);
        // Tests one flag with a mask, since the alignment may carry a vertical flag too.
        EXPECT_TRUE(edit.alignment() & expected) << code;
    }
}

TEST(MemoTest, LinesReadBackWithCarriageReturnAndLineFeed) {
    Form form;
    Memo memo(&form);
    // Mixes the three line endings. The pair \r\n must count as one break, which gives 4 blocks
    // and not 5, and each break reads back as \r\n.
    memo.setText(QStringLiteral("uno\ndos\r\ntres\rcuatro"));
    EXPECT_EQ(memo.text(), QStringLiteral("uno\r\ndos\r\ntres\r\ncuatro"));
    EXPECT_EQ(memo.blockCount(), 4);
    memo.setText(QString());
    EXPECT_EQ(memo.text(), QString());
}

// Of the two focus losses only the Tab one counts; the window losing activation does not, as with
// the edit.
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
    // Style 1 must draw some frame; which shape it has is left open.
    EXPECT_NE(memo.frameShape(), QFrame::NoFrame);
}

TEST(PushButtonTest, ClickFontSizeAndHandCursor) {
    Form form;
    PushButton button(&form);
    button.setBounds(120, 470, 106, 26);
    button.setCaption(QStringLiteral("Salir"));
    const int defaultPixels = button.font().pixelSize();
    // An absent size leaves the font as it was. The 11 that follows is not taken as pixels, since
    // it gives 15.
    button.setFontSize(std::nullopt);
    EXPECT_EQ(button.font().pixelSize(), defaultPixels);
    button.setFontSize(11);
    EXPECT_EQ(button.font().pixelSize(), 15);
    button.setCursorCode(kCursorHandPoint);
    // The hand is a cursor with its own image, so the shape is BitmapCursor and not Qt's
    // PointingHandCursor.
    EXPECT_EQ(button.cursor().shape(), Qt::BitmapCursor);
    int clicks = 0;
    button.setOnClick([&] { ++clicks; });
    button.click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button.geometry(), QRect(120, 470, 106, 26));
    // The control is given the form but becomes a child of its client area, so its bounds count
    // from there.
    EXPECT_EQ(button.parentWidget(), form.client());
}

}  // namespace
}  // namespace cf::ui
