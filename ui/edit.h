// A one-line edit. Its exit handler runs when it loses the focus to another control of its
// window (not when the whole window loses the focus). It takes only characters that
// Windows-1252 holds: a key, a paste or a drop that would bring in another is refused whole,
// and the refusal handler says so.
#pragma once

#include <functional>
#include <optional>

#include <QLineEdit>

#include "ui/control.h"

namespace cf::ui {

class Edit : public Control<QLineEdit> {
    Q_OBJECT

public:
    explicit Edit(QWidget* parent);

    // 0 left, 1 right, anything else centred.
    void setAlignment(int alignment);
    void setFontFace(const QString& face, std::optional<int> points);
    void setOnExit(std::function<void()> handler) { onExit_ = std::move(handler); }
    // Runs when Return or Enter is pressed in the edit.
    void setOnReturn(std::function<void()> handler) { onReturn_ = std::move(handler); }
    // Runs when typed, pasted or dropped text is refused for a character Windows-1252 lacks.
    void setOnRefused(std::function<void()> handler) { onRefused_ = std::move(handler); }
    // Moves the focus to the next control of the window, as the Tab key does.
    void focusNextControl() { focusNextPrevChild(true); }

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::function<void()> onExit_;
    std::function<void()> onReturn_;
    std::function<void()> onRefused_;
};

// Runs an exit handler for a focus change of this reason.
bool isExitReason(Qt::FocusReason reason);

// Qt's horizontal alignment for the program's code: 0 left, 1 right, anything else centred.
Qt::Alignment horizontalAlignment(int alignment);

}  // namespace cf::ui
