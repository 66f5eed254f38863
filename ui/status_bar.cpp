/*
 * Lays out and paints panels of text. The panels are plain objects without widgets of their own:
 * panelRect() works out their places from the stored widths at each painting, so a changed width,
 * text or direction needs only a repaint of the bar.
 */
#include "ui/status_bar.h"

#include <algorithm>

#include <qdrawutil.h>
#include <QPainter>

namespace cf::ui {
namespace {

constexpr int kMinimumHeight = 19;
constexpr int kTextIndent = 2;

}  // namespace

void StatusPanel::setWidth(int width) {
    width_ = width;
    bar_->update();
}

void StatusPanel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    bar_->update();
}

StatusBar::StatusBar(QWidget* parent) : Control<QWidget>(parent) {
    resize(this->parentWidget() ? this->parentWidget()->width() : 0,
           std::max(kMinimumHeight, fontMetrics().height() + 6));
    setAlign(Align::Bottom);
}

void StatusBar::setReversed(bool reversed) {
    reversed_ = reversed;
    update();
}

StatusPanel* StatusBar::addPanel() {
    panels_.push_back(std::make_unique<StatusPanel>(this));
    update();
    // The bar owns the panel. The pointer stays valid as more are added, since the vector moves
    // only its unique_ptrs.
    return panels_.back().get();
}

QRect StatusBar::panelRect(int index) const {
    const int count = panelCount();
    if (index < 0 || index >= count) return {};
    int left = 0;
    int right = width();
    if (reversed_) {
        // With widths 50, 60 and 70 in a bar 300 wide, panel 1 ends at 300 - 70 = 230 and starts
        // at 170; panel 0 fills 0 to 170.
        for (int i = count - 1; i > index; --i)
            right -= panel(i)->width();
        if (index > 0) left = std::max(0, right - panel(index)->width());
    } else {
        for (int i = 0; i < index; ++i)
            left += panel(i)->width();
        if (index < count - 1) right = std::min(width(), left + panel(index)->width());
    }
    return QRect(left, 0, std::max(0, right - left), height());
}

void StatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    for (int i = 0; i < panelCount(); ++i) {
        const QRect area = panelRect(i).adjusted(0, 2, -2, 0);
        qDrawShadePanel(&painter, area, palette(), true, 1);
        const QRect inner = area.adjusted(kTextIndent + 1, 1, -1, -1);
        painter.save();
        painter.setClipRect(inner);
        painter.setPen(palette().color(QPalette::WindowText));
        // The clip rectangle set above does the cutting, so long text keeps its start and loses
        // its end.
        painter.drawText(inner, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip,
                         panel(i)->text());
        painter.restore();
    }
}

}  // namespace cf::ui
