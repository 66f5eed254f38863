// A text of several lines. Its text reads with CR LF between lines, as the notes are kept;
// CR LF, CR or LF all start a new line when it is set.
#pragma once

#include <functional>
#include <optional>

#include <QPlainTextEdit>

#include "ui/control.h"

namespace cf::ui {

class Memo : public Control<QPlainTextEdit> {
    Q_OBJECT

public:
    explicit Memo(QWidget* parent);

    void setText(const QString& text);
    QString text() const;
    // 0 none, 1 a single line.
    void setBorderStyle(int style);
    // 0 left, 1 right, anything else centred.
    void setAlignment(int alignment);
    void setFontFace(const QString& face, std::optional<int> points);
    void setOnExit(std::function<void()> handler) { onExit_ = std::move(handler); }

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    int alignment_ = 0;
    std::function<void()> onExit_;
};

}  // namespace cf::ui
