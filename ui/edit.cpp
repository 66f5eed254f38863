#include "ui/edit.h"

#include <QFocusEvent>
#include <QValidator>

#include "ui/font.h"
#include "ui/win1252.h"

namespace cf::ui {
namespace {

// The edit checks every change of its text here, whether typed, pasted, dropped or composed by
// an input method; a change that brings in a character Windows-1252 lacks is undone.
class Windows1252Only : public QValidator {
public:
    Windows1252Only(QObject* parent, std::function<void()> refused)
        : QValidator(parent), refused_(std::move(refused)) {}

    State validate(QString& text, int&) const override {
        if (heldInWindows1252(text)) return Acceptable;
        refused_();
        return Invalid;
    }

private:
    std::function<void()> refused_;
};

}  // namespace

bool isExitReason(Qt::FocusReason reason) {
    // A switch of windows or an opened popup, such as a context menu, takes the focus only for a
    // while, so neither counts as leaving the edit.
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

Qt::Alignment horizontalAlignment(int alignment) {
    switch (alignment) {
        case 0:
            return Qt::AlignLeft;
        case 1:
            return Qt::AlignRight;
        default:
            return Qt::AlignHCenter;
    }
}

Edit::Edit(QWidget* parent) : Control<QLineEdit>(parent) {
    setValidator(new Windows1252Only(this, [this] {
        if (auto handler = onRefused_) handler();
    }));
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (auto handler = onReturn_) handler();
    });
}

void Edit::setAlignment(int alignment) {
    QLineEdit::setAlignment(horizontalAlignment(alignment) | Qt::AlignVCenter);
}

void Edit::setFontFace(const QString& face, std::optional<int> points) {
    setFont(screenFont(face, points));
}

void Edit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (onExit_ && isExitReason(event->reason())) onExit_();
}

}  // namespace cf::ui
