/*
 * Paints a caption line by line and keeps the label's size in step with it. textSize and
 * paintEvent take the same lines and allow the same room for border and margin, so an
 * automatically sized label just fits its text; a change to one needs the same change in the
 * other.
 */
#include "ui/label.h"

#include <algorithm>

#include <QEvent>
#include <QPainter>

#include "ui/font.h"

namespace cf::ui {

QStringList splitLines(const QString& text) {
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(line);
            line.clear();
            // Steps over the LF of a CR LF pair, which would otherwise end a second, empty line.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            line.append(c);
        }
    }
    // Added even when empty: a text ending in a line break gets an empty last line, and an empty
    // caption still has the height of one line.
    lines.append(line);
    return lines;
}

Label::Label(QWidget* parent) : Control<QWidget>(parent) {
    stackAsGraphic(this);
    adjustToText();
}

void Label::setCaption(const QString& caption) {
    caption_ = caption;
    adjustToText();
    update();
}

QStringList Label::lines() const {
    return splitLines(caption_);
}

void Label::setAutoSize(bool on) {
    autoSize_ = on;
    adjustToText();
}

void Label::setBorderStyle(int style) {
    borderStyle_ = style;
    adjustToText();
    update();
}

void Label::setMargin(int pixels) {
    margin_ = std::max(0, pixels);
    adjustToText();
    update();
}

void Label::setTransparent(bool on) {
    transparent_ = on;
    update();
}

void Label::setAlignment(int alignment) {
    alignment_ = alignment;
    update();
}

void Label::setColour(ColourRef colour) {
    colour_ = colour;
    update();
}

void Label::setFontColour(ColourRef colour) {
    fontColour_ = colour;
    update();
}

void Label::setFontFace(const QString& face, std::optional<int> points) {
    // screenFont sets the weight anew, so the present bold is handed on. The new size follows
    // through changeEvent.
    setFont(screenFont(face, points, font().bold()));
}

QSize Label::textSize() const {
    const QFontMetrics metrics(font());
    int width = 0;
    const QStringList all = lines();
    for (const QString& line : all)
        width = std::max(width, metrics.horizontalAdvance(line));
    // The border takes one pixel on each side: with a margin of 3, width and height both grow by 2
    // + 6 = 8.
    const int frame = (borderStyle_ == 1 ? 2 : 0) + 2 * margin_;
    return QSize(width + frame, static_cast<int>(all.size()) * metrics.height() + frame);
}

void Label::adjustToText() {
    if (autoSize_) resize(textSize());
}

void Label::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) adjustToText();
    QWidget::changeEvent(event);
}

void Label::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!transparent_ && colour_) painter.fillRect(rect(), colourFromRef(*colour_));
    QRect area = rect();
    if (borderStyle_ == 1) {
        painter.setPen(Qt::black);
        // A one-pixel pen draws one pixel beyond the given width and height, so without the -1 the
        // right and bottom lines would fall outside the label.
        painter.drawRect(area.adjusted(0, 0, -1, -1));
        area.adjust(1, 1, -1, -1);
    }
    area.adjust(margin_, margin_, -margin_, -margin_);
    // Set after the border is drawn, which this clip would cut away.
    painter.setClipRect(area);
    painter.setFont(font());
    painter.setPen(colourFromRef(fontColour_));
    const QFontMetrics metrics(font());
    int y = area.top();
    for (const QString& line : lines()) {
        const int advance = metrics.horizontalAdvance(line);
        int x = area.left();
        if (alignment_ == kAlignRight)
            x = area.right() + 1 - advance;
        else if (alignment_ != kAlignLeft)
            x = area.left() + (area.width() - advance) / 2;
        // drawText takes the baseline, so the ascent is added to the line's top.
        painter.drawText(QPoint(x, y + metrics.ascent()), line);
        y += metrics.height();
    }
}

}  // namespace cf::ui
