/*
 * Builds message dialogs and message boxes, shows them and turns the button pressed into a result
 * number. Each button carries its number as a property, so the answer is read from the button
 * rather than from Qt's roles. Both kinds of box go through one runner, which picks the window to
 * centre over and then lets an active test session answer, or else executes the box.
 */
#include "ui/message_dialog.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "ui/application.h"
#include "ui/form.h"
#include "ui/screen_placement.h"
#include "ui/testing.h"

namespace cf::ui {
namespace {

constexpr char kResultProperty[] = "cfResult";

// A message dialog that stands centred over a window, or on the screen. It takes its final size
// only while it is being shown, so it is placed then: placed before, it would grow from its top
// left corner and stand off the centre.
class CentredMessageBox final : public QMessageBox {
public:
    // Call this before the box is shown: showEvent leaves the box where Qt puts it unless a place
    // was asked for. A null window means the screen.
    void centreOver(const QWidget* window) {
        over_ = window;
        centred_ = true;
    }
    void place() { centreOnScreen(*this, over_.data(), frameMarginsOf(this, over_.data()), false); }

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (centred_) place();
    }

private:
    // Turns null when the window is destroyed, and the box is then placed on the screen.
    QPointer<const QWidget> over_;
    bool centred_ = false;
};

std::unique_ptr<QMessageBox> newBox() {
    return std::make_unique<CentredMessageBox>();
}

// The button added first becomes the default one, so callers add "Aceptar" before "Cancelar". The
// button with the Cancel result also answers the Escape key.
void addButton(QMessageBox& box, const QString& caption, int result, QMessageBox::ButtonRole role) {
    QPushButton* button = box.addButton(caption, role);
    button->setProperty(kResultProperty, result);
    if (result == kResultCancel) box.setEscapeButton(button);
    if (box.buttons().size() == 1) box.setDefaultButton(button);
}

// What the close box answers: the Cancel button's result, or the only button's.
int closeResult(const QMessageBox& box) {
    const auto buttons = box.buttons();
    for (const QAbstractButton* button : buttons)
        if (button->property(kResultProperty).toInt() == kResultCancel) return kResultCancel;
    // No Cancel button is left at this point: a box with OK alone answers 1, while several buttons
    // without a Cancel still answer 2.
    if (buttons.size() == 1) return buttons.front()->property(kResultProperty).toInt();
    return kResultCancel;
}

// Answers for the user without executing the box. The result starts as that of closing the box; a
// scripted answer clicks the button that carries its number, and the result is then read back from
// the box as after a real click.
int answerForTest(testing::Session& session, QMessageBox& box, int kind, uint32_t flags) {
    testing::MessageRecord record;
    // Where the dialog would stand: at the size its layout gives it, placed as when shown.
    if (auto* centred = dynamic_cast<CentredMessageBox*>(&box)) {
        // The size has to be settled first, because centring is worked out from it.
        box.adjustSize();
        centred->place();
        record.geometry = box.geometry();
    }
    session.showStandardDialog(box);
    record.caption = box.windowTitle();
    record.text = box.text();
    record.kind = kind;
    record.boxFlags = flags;
    const auto buttons = box.buttons();
    for (const QAbstractButton* button : buttons)
        record.buttons.append(button->text());
    record.result = closeResult(box);
    if (const auto answer = session.takeMessageAnswer()) {
        for (QAbstractButton* button : buttons)
            if (button->property(kResultProperty).toInt() == *answer) button->click();
        record.result = messageResult(box);
    }
    session.recordMessage(record);
    return record.result;
}

int run(QMessageBox& box, int kind, uint32_t flags, bool overActiveWindow) {
    Application* app = application();
    Form* active = app && overActiveWindow ? app->activeForm(nullptr) : nullptr;
    if (auto* centred = dynamic_cast<CentredMessageBox*>(&box)) centred->centreOver(active);
    // A test session returns before the box is given a parent or made modal.
    if (testing::Session* session = testing::Session::active())
        return answerForTest(*session, box, kind, flags);
    // Passing the present flags keeps the box a window of its own; setParent without them would
    // make it a plain child inside the form.
    if (active) box.setParent(active, box.windowFlags());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    return messageResult(box);
}

}  // namespace

// A kind outside the four known ones leaves the title and the icon unset.
std::unique_ptr<QMessageBox> buildMessageDialog(const QString& text, int kind, int buttons) {
    auto box = newBox();
    box->setText(text);
    switch (kind) {
        case kMessageWarning:
            box->setWindowTitle(QStringLiteral("Aviso"));
            box->setIcon(QMessageBox::Warning);
            break;
        case kMessageError:
            box->setWindowTitle(QStringLiteral("Error"));
            box->setIcon(QMessageBox::Critical);
            break;
        case kMessageInformation:
            box->setWindowTitle(QStringLiteral("Información"));
            box->setIcon(QMessageBox::Information);
            break;
        case kMessageConfirmation:
            box->setWindowTitle(QStringLiteral("Confirmación"));
            box->setIcon(QMessageBox::Question);
            break;
        default:
            break;
    }
    addButton(*box, QStringLiteral("&Aceptar"), kResultOk, QMessageBox::AcceptRole);
    if (buttons == kButtonsOkCancel)
        addButton(*box, QStringLiteral("&Cancelar"), kResultCancel, QMessageBox::RejectRole);
    return box;
}

std::unique_ptr<QMessageBox> buildMessageBox(const QString& text, const QString& caption,
                                             uint32_t flags) {
    auto box = newBox();
    box->setText(text);
    const Application* app = application();
    box->setWindowTitle(caption.isEmpty() && app ? app->title() : caption);
    // For flags 0x31 this leaves 0x30, the exclamation icon, and the mask 0x0F further down leaves
    // 1, which adds the Cancel button.
    switch (flags & 0xF0) {
        case kBoxIconStop:
            box->setIcon(QMessageBox::Critical);
            break;
        case kBoxIconQuestion:
            box->setIcon(QMessageBox::Question);
            break;
        case kBoxIconExclamation:
            box->setIcon(QMessageBox::Warning);
            break;
        case kBoxIconInformation:
            box->setIcon(QMessageBox::Information);
            break;
        default:
            break;
    }
    addButton(*box, QStringLiteral("Aceptar"), kResultOk, QMessageBox::AcceptRole);
    if ((flags & 0x0F) == kBoxOkCancel)
        addButton(*box, QStringLiteral("Cancelar"), kResultCancel, QMessageBox::RejectRole);
    return box;
}

int messageResult(const QMessageBox& box) {
    const QAbstractButton* clicked = box.clickedButton();
    // No clicked button means the box was closed in another way, so the close result stands in.
    return clicked ? clicked->property(kResultProperty).toInt() : closeResult(box);
}

int messageDialog(const QString& text, int kind, int buttons, int position) {
    auto box = buildMessageDialog(text, kind, buttons);
    return run(*box, kind, 0, position == kPositionActiveCentre);
}

int messageBox(const QString& text, const QString& caption, uint32_t flags) {
    auto box = buildMessageBox(text, caption, flags);
    // The kind -1 keeps message boxes apart from the dialog kinds 0 to 3 in the test record.
    return run(*box, -1, flags, true);
}

}  // namespace cf::ui
