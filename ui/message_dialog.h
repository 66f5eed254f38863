// Message dialogs with the fixed Spanish captions, and message boxes with the flags of the
// original platform (for the error channel). Both answer the result of the button pressed:
// 1 OK, 2 Cancel, 6 Yes, 7 No.
#pragma once

#include <cstdint>
#include <memory>

#include <QString>

class QMessageBox;

namespace cf::ui {

// Kinds of message dialogs, which give the dialog's title and icon.
inline constexpr int kMessageWarning = 0;       // "Aviso"
inline constexpr int kMessageError = 1;         // "Error"
inline constexpr int kMessageInformation = 2;   // "Información"
inline constexpr int kMessageConfirmation = 3;  // "Confirmación"

// Button sets of message dialogs: 3 is OK and Cancel; any other code shows OK alone.
inline constexpr int kButtonsOk = 0;
inline constexpr int kButtonsOkCancel = 3;

inline constexpr int kResultOk = 1;
inline constexpr int kResultCancel = 2;
inline constexpr int kResultYes = 6;
inline constexpr int kResultNo = 7;

// Message-box flags: the low four bits choose the buttons (0 OK, 1 OK and Cancel), the next
// four the icon (0x10 stop, 0x20 question, 0x30 exclamation, 0x40 information).
inline constexpr uint32_t kBoxOkCancel = 0x1;
inline constexpr uint32_t kBoxIconStop = 0x10;
inline constexpr uint32_t kBoxIconQuestion = 0x20;
inline constexpr uint32_t kBoxIconExclamation = 0x30;
inline constexpr uint32_t kBoxIconInformation = 0x40;

// Position 5 centres the dialog over the active window (frame over frame, at the size the dialog
// takes when shown); other positions centre it on the screen.
// Closing the dialog by its frame answers Cancel when it has a Cancel button.
int messageDialog(const QString& text, int kind, int buttons, int position);

// A message box titled with the given caption, or with the application's title when the caption
// is empty; closing it answers as Cancel, or as its only button.
int messageBox(const QString& text, const QString& caption, uint32_t flags);

// The dialogs as they are shown, not yet shown.
std::unique_ptr<QMessageBox> buildMessageDialog(const QString& text, int kind, int buttons);
std::unique_ptr<QMessageBox> buildMessageBox(const QString& text, const QString& caption,
                                             uint32_t flags);

// The result of the button that closed a dialog built above, or of its close box.
int messageResult(const QMessageBox& box);

}  // namespace cf::ui
