/*
 * Turns line endings around on the way in and out of a plain text editor, and remembers the
 * alignment so that it survives a change of text.
 */
#include "ui/memo.h"

#include <QFocusEvent>
#include <QTextBlock>
#include <QTextCursor>

#include "ui/edit.h"
#include "ui/font.h"
#include "ui/label.h"

namespace cf::ui {

Memo::Memo(QWidget* parent) : Control<QPlainTextEdit>(parent) {}

void Memo::setText(const QString& text) {
    setPlainText(splitLines(text).join(u'\n'));
    // setPlainText builds new blocks, so the remembered alignment has to be merged into them
    // again.
    setAlignment(alignment_);
}

QString Memo::text() const {
    return toPlainText().split(u'\n').join(QStringLiteral("\r\n"));
}

void Memo::setBorderStyle(int style) {
    setFrameShape(style == 1 ? QFrame::Box : QFrame::NoFrame);
}

void Memo::setAlignment(int alignment) {
    alignment_ = alignment;
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    // Only the alignment is set here, so the merge leaves the blocks' other properties alone.
    QTextBlockFormat format;
    format.setAlignment(horizontalAlignment(alignment));
    cursor.mergeBlockFormat(format);
}

void Memo::setFontFace(const QString& face, std::optional<int> points) {
    setFont(screenFont(face, points));
}

void Memo::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    if (onExit_ && isExitReason(event->reason())) onExit_();
}

}  // namespace cf::ui
