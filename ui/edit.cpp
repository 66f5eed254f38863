/*
 * Adds exit and return handlers to a line edit; an empty handler is passed over.
 */
#include "ui/edit.h"

#include <QFocusEvent>

#include "ui/font.h"

namespace cf::ui {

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
    connect(this, &QLineEdit::returnPressed, this, [this] {
        // Runs a copy, so a handler may replace itself through setOnReturn while it is running.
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
