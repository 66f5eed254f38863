/*
 * A plain text editor that lets in only text Windows-1252 can hold. Keys, input method commits and
 * pasted or dropped data each pass through one check, which runs the refusal handler when it says
 * no; text set by the program does not go through it. Line ends are converted on the way in and
 * out, so the document itself holds one block for each line.
 */
#include "ui/memo.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>

#include "ui/edit.h"
#include "ui/font.h"
#include "ui/label.h"
#include "ui/win1252.h"

namespace cf::ui {

Memo::Memo(QWidget* parent) : Control<QPlainTextEdit>(parent) {
    setTabChangesFocus(true);
}

void Memo::setText(const QString& text) {
    setPlainText(splitLines(text).join(u'\n'));
    // The new text comes in fresh blocks, so the kept alignment has to be laid on them again.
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

void Memo::keyPressEvent(QKeyEvent* event) {
    // Taken before the base class sees the key; only Ctrl alone counts, not Ctrl with Shift.
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::ControlModifier) {
        insertPlainText(QStringLiteral("\t"));
        event->accept();
        return;
    }
    if (!admits(event->text())) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void Memo::inputMethodEvent(QInputMethodEvent* event) {
    if (admits(event->commitString())) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    // The composition goes on; only the refused text is not committed.
    QInputMethodEvent kept(event->preeditString(), event->attributes());
    QPlainTextEdit::inputMethodEvent(&kept);
    event->accept();
}

void Memo::insertFromMimeData(const QMimeData* source) {
    // Data without text goes on to the base class unchecked.
    if (source->hasText() && !admits(source->text())) return;
    QPlainTextEdit::insertFromMimeData(source);
}

bool Memo::admits(const QString& text) {
    if (heldInWindows1252(text)) return true;
    if (onRefused_) onRefused_();
    return false;
}

}  // namespace cf::ui
