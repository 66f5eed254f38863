/*
 * Checks that message boxes get the right title, icon, buttons and answer, and that they are
 * placed over the active window. Most tests build a box without showing it, click one of its
 * buttons directly and read the answer back with messageResult. Where the blocking calls
 * messageDialog and messageBox are used, a testing::Session supplies queued answers and keeps a
 * record of each box. The placement test has no session, so it queues a timer beforehand to close
 * the real dialog from inside its event loop.
 */
#include "ui/message_dialog.h"

#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "ui/application.h"
#include "ui/form.h"
#include "ui/testing.h"

namespace cf::ui {
namespace {

// The labels keep the order of box.buttons(), so comparing the list checks the order of the
// buttons as well as their names.
QStringList captions(const QMessageBox& box) {
    QStringList texts;
    for (const QAbstractButton* button : box.buttons())
        texts.append(button->text());
    return texts;
}

// The match is exact, including the & of a mnemonic: "Aceptar" does not find "&Aceptar". Null
// means no such button, which the placement test uses to fall back to reject().
QAbstractButton* buttonNamed(const QMessageBox& box, const QString& caption) {
    for (QAbstractButton* button : box.buttons())
        if (button->text() == caption) return button;
    return nullptr;
}

struct KindCase {
    int kind;
    const char16_t* title;
    QMessageBox::Icon icon;
};

// GoogleTest finds this by argument-dependent lookup and prints the kind in place of the raw bytes
// of the struct.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << "kind " << c.kind;
}

class MessageKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(MessageKindTest, KindGivesTheSpanishTitleAndIcon) {
    auto box = buildMessageDialog(QStringLiteral("texto"), GetParam().kind, kButtonsOk);
    EXPECT_EQ(box->windowTitle(), QString::fromUtf16(GetParam().title));
    EXPECT_EQ(box->icon(), GetParam().icon);
    // Comparing the whole list also proves that there is no second button.
    EXPECT_EQ(captions(*box), QStringList{QStringLiteral("&Aceptar")});
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MessageKindTest,
    ::testing::Values(KindCase{kMessageWarning, u"Aviso", QMessageBox::Warning},
                      KindCase{kMessageError, u"Error", QMessageBox::Critical},
                      KindCase{kMessageInformation, u"Información", QMessageBox::Information},
                      KindCase{kMessageConfirmation, u"Confirmación", QMessageBox::Question}));

TEST(MessageDialogTest, ConfirmationWithOkAndCancelAnswersByTheButtonPressed) {
    const QString text = QStringLiteral("Esto finaliza la ejecución y cierra el programa.");
    auto box = buildMessageDialog(text, kMessageConfirmation, kButtonsOkCancel);
    EXPECT_EQ(box->text(), text);
    EXPECT_EQ(captions(*box),
              (QStringList{QStringLiteral("&Aceptar"), QStringLiteral("&Cancelar")}));
    // Closed by its frame, before any button: Cancel.
    EXPECT_EQ(messageResult(*box), kResultCancel);
    // The box was never shown, yet the click is enough to turn the answer from Cancel into Ok.
    buttonNamed(*box, QStringLiteral("&Aceptar"))->click();
    EXPECT_EQ(messageResult(*box), kResultOk);

    // A fresh box is needed, because the first one already holds its Ok answer.
    auto second = buildMessageDialog(text, kMessageConfirmation, kButtonsOkCancel);
    buttonNamed(*second, QStringLiteral("&Cancelar"))->click();
    EXPECT_EQ(messageResult(*second), kResultCancel);
}

TEST(MessageDialogTest, SessionAnswersPressTheButtonAndAreRecorded) {
    testing::Session session;
    // Answers are used in the order they are queued: the first call below gets Ok, the second gets
    // Cancel and the third finds the queue empty.
    session.answerNextMessage(kResultOk);
    session.answerNextMessage(kResultCancel);
    const QString text = QStringLiteral("¿Seguro?");
    EXPECT_EQ(messageDialog(text, kMessageConfirmation, kButtonsOkCancel, 5), kResultOk);
    EXPECT_EQ(messageDialog(text, kMessageConfirmation, kButtonsOkCancel, 5), kResultCancel);
    // No answer queued: answered as by the close box.
    EXPECT_EQ(messageDialog(text, kMessageConfirmation, kButtonsOkCancel, 5), kResultCancel);
    // The unanswered call is recorded too, which makes three. The size is asserted before index 0
    // is read.
    ASSERT_EQ(session.messages().size(), 3u);
    const testing::MessageRecord& first = session.messages()[0];
    EXPECT_EQ(first.caption, QStringLiteral("Confirmación"));
    EXPECT_EQ(first.text, text);
    EXPECT_EQ(first.kind, kMessageConfirmation);
    EXPECT_EQ(first.buttons,
              (QStringList{QStringLiteral("&Aceptar"), QStringLiteral("&Cancelar")}));
    EXPECT_EQ(first.result, kResultOk);
}

TEST(MessageBoxTest, FlagsChooseIconAndButtons) {
    // These flags give the critical icon and a single button. The labels of buildMessageBox carry
    // no &, unlike those of buildMessageDialog.
    auto stop = buildMessageBox(QStringLiteral("fallo"), QStringLiteral("Error"), 0x1010);
    EXPECT_EQ(stop->windowTitle(), QStringLiteral("Error"));
    EXPECT_EQ(stop->icon(), QMessageBox::Critical);
    EXPECT_EQ(captions(*stop), QStringList{QStringLiteral("Aceptar")});
    // Its only button answers when it is closed by its frame.
    EXPECT_EQ(messageResult(*stop), kResultOk);

    auto plain = buildMessageBox(QStringLiteral("traza"), QStringLiteral("Error"), 0x2000);
    EXPECT_EQ(plain->icon(), QMessageBox::NoIcon);

    auto question =
        buildMessageBox(QStringLiteral("?"), QStringLiteral("t"), kBoxIconQuestion | kBoxOkCancel);
    EXPECT_EQ(question->icon(), QMessageBox::Question);
    EXPECT_EQ(captions(*question),
              (QStringList{QStringLiteral("Aceptar"), QStringLiteral("Cancelar")}));
}

TEST(MessageBoxTest, SessionRecordsTheBox) {
    testing::Session session;
    // No answer is queued, so the box counts as closed by its frame, and with a single button that
    // still gives Ok.
    EXPECT_EQ(messageBox(QStringLiteral("fallo"), QStringLiteral("Error"), 0x1010), kResultOk);
    ASSERT_EQ(session.messages().size(), 1u);
    EXPECT_EQ(session.messages()[0].boxFlags, 0x1010u);
    EXPECT_EQ(session.messages()[0].caption, QStringLiteral("Error"));
}

// Shown for real, not through a test session: the dialog takes its final size while it is being
// shown, and stands centred over the active window at that size.
TEST(MessageDialogPlacementTest, ShownDialogIsCentredOverTheActiveWindow) {
    Application app;
    app.initialize();
    Form main;
    main.setBounds(120, 90, 900, 640);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // Filled in by the timer callback. It stays empty if no visible message box was found, which
    // the ASSERT after the call detects.
    QRect shown;
    // The timer must be queued before messageDialog, which blocks until the dialog closes; the
    // callback then runs inside the dialog's event loop. Its captures by reference stay valid
    // because the locals outlive that call.
    QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                // The geometry is taken before the click, while the dialog is still open at its
                // final size and place.
                shown = box->frameGeometry();
                if (QAbstractButton* cancel = buttonNamed(*box, QStringLiteral("&Cancelar")))
                    cancel->click();
                else
                    box->reject();
            }
    });
    const int answer =
        messageDialog(QStringLiteral("Esto finaliza la ejecución y cierra el programa."),
                      kMessageConfirmation, kButtonsOkCancel, kPositionActiveCentre);
    EXPECT_EQ(answer, kResultCancel);
    ASSERT_FALSE(shown.isEmpty());
    // One pixel of difference is allowed because centres are whole pixels, and odd and even sizes
    // cannot share one exactly.
    EXPECT_LE((shown.center() - main.frameGeometry().center()).manhattanLength(), 1);
}

TEST(MessageBoxTest, TheApplicationsTitleNamesTheProgramAndCaptionsABoxWithoutOne) {
    Application app;
    // The title is set before initialize(), and both Qt names are read only after it.
    app.setTitle(QStringLiteral("Videoteca"));
    app.initialize();
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Videoteca"));
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Videoteca"));
    // A null caption falls back to the application's title, while a caption that is given wins
    // over it.
    EXPECT_EQ(buildMessageBox(QStringLiteral("aviso"), QString(), 0)->windowTitle(),
              QStringLiteral("Videoteca"));
    EXPECT_EQ(buildMessageBox(QStringLiteral("aviso"), QStringLiteral("Error"), 0)->windowTitle(),
              QStringLiteral("Error"));
}

}  // namespace
}  // namespace cf::ui
