// A text of several lines. Its text reads with CR LF between lines, as the notes are kept;
// CR LF, CR or LF all start a new line when it is set. Tab moves to the next control and
// Ctrl+Tab types a tab. Like an edit it takes only characters that Windows-1252 holds.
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
    // Runs when typed, pasted or dropped text is refused for a character Windows-1252 lacks.
    void setOnRefused(std::function<void()> handler) { onRefused_ = std::move(handler); }

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // Whether the text may come in; when not, the refusal handler runs.
    bool admits(const QString& text);

    int alignment_ = 0;
    std::function<void()> onExit_;
    std::function<void()> onRefused_;
};

}  // namespace cf::ui
