/*
 * Lays out and paints a bar and its row of buttons. A change to a picture, an edge, the indent or
 * the bar's size leads to layoutButtons(), which takes each button's sizeHint() and sets its
 * geometry from left to right. Edges take room from the buttons, so edgeWidth() and the bar's
 * paintEvent() must agree on their thickness. The bar's frame and a flat button's edge are both
 * drawn by drawEdgeLine().
 */
#include "ui/tool_bar.h"

#include <algorithm>

#include <QPainter>

#include "ui/image.h"
#include "ui/resources.h"

namespace cf::ui {
namespace {

constexpr int kDefaultButtonWidth = 23;
constexpr int kDefaultButtonHeight = 22;

// Draws one edge line of a frame: raised edges are light at the top and left and dark at the
// bottom and right, lowered edges the other way round.
void drawEdgeLine(QPainter& painter, const QRect& r, int edge, int style) {
    if (style == kEdgeNone) return;
    const bool lightSide = edge == kEdgeLeft || edge == kEdgeTop;
    // Light when both tests agree: raised and left gives true == true, lowered and right gives
    // false == false. Lowered and left differ, so that line is dark.
    const bool light = (style == kEdgeRaised) == lightSide;
    painter.setPen(light ? QColor(255, 255, 255) : QColor(128, 128, 128));
    switch (edge) {
        case kEdgeLeft:
            painter.drawLine(r.topLeft(), r.bottomLeft());
            break;
        case kEdgeTop:
            painter.drawLine(r.topLeft(), r.topRight());
            break;
        case kEdgeRight:
            painter.drawLine(r.topRight(), r.bottomRight());
            break;
        default:
            painter.drawLine(r.bottomLeft(), r.bottomRight());
            break;
    }
}

}  // namespace

ToolButton::ToolButton(ToolBar* bar, int style) : Control<QToolButton>(bar), style_(style) {
    setAutoRaise(bar->flat());
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Tool buttons are worked with the pointer; the keyboard reaches their commands through the
    // menu, so they take no focus from the window's edits.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, [this] {
        // A copy runs, so that the handler may replace itself through setOnClick().
        if (auto handler = onClick_) handler();
    });
}

bool ToolButton::setPicture(const QString& bitmapResource, std::optional<ColourRef> mask) {
    // The parameter hides the function of the same name, hence the full qualification.
    const QImage bitmap = ::cf::ui::bitmapResource(bitmapResource);
    // A null bitmap is passed on too, so a failed load clears the earlier picture.
    setPicture(bitmap, mask);
    return !bitmap.isNull();
}

void ToolButton::setPicture(const QImage& picture, std::optional<ColourRef> mask) {
    picture_ = mask && !picture.isNull() ? withMaskColour(picture, *mask) : picture;
    setIcon(QIcon(QPixmap::fromImage(picture_)));
    setIconSize(picture_.size());
    // The size hint follows the picture, so the buttons to the right may have to move.
    if (auto* bar = qobject_cast<ToolBar*>(parentWidget())) bar->layoutButtons();
}

QSize ToolButton::sizeHint() const {
    if (style_ == kToolButtonStyleSeparator) return QSize(kSeparatorWidth, kDefaultButtonHeight);
    if (picture_.isNull()) return QSize(kDefaultButtonWidth, kDefaultButtonHeight);
    // The defaults are a minimum: a 12 by 12 picture keeps 23 by 22, a 16 by 16 one gives 24 by
    // 24.
    return QSize(std::max(kDefaultButtonWidth, picture_.width() + kButtonMargin),
                 std::max(kDefaultButtonHeight, picture_.height() + kButtonMargin));
}

void ToolButton::paintEvent(QPaintEvent* event) {
    if (style_ == kToolButtonStyleSeparator) {
        QPainter painter(this);
        // The dark and light lines lie side by side about the middle: a width of 8 puts them at 3
        // and 4.
        const int x = width() / 2 - 1;
        painter.setPen(QColor(128, 128, 128));
        painter.drawLine(x, 2, x, height() - 3);
        painter.setPen(QColor(255, 255, 255));
        painter.drawLine(x + 1, 2, x + 1, height() - 3);
        return;
    }
    // On a bar that is not flat Qt paints the button, from the icon set in setPicture().
    if (!autoRaise()) {
        QToolButton::paintEvent(event);
        return;
    }
    // A flat button keeps the bar's own colour behind its picture in every state, so that a
    // picture made for the bar reads as well under the pointer and pressed: the pointer raises
    // the button's edge, pressing sinks it and moves the picture down and right by a pixel.
    QPainter painter(this);
    const QRect r = rect();
    const bool down = isDown() || isChecked();
    const bool raised = !down && isEnabled() && underMouse();
    if (down || raised) {
        const int style = down ? kEdgeLowered : kEdgeRaised;
        // The order settles the corners: right and bottom come last and cover the ends of the left
        // and top lines.
        for (int edge : {kEdgeLeft, kEdgeTop, kEdgeRight, kEdgeBottom})
            drawEdgeLine(painter, r, edge, style);
    }
    if (!picture_.isNull()) {
        QRect area(QPoint(0, 0), picture_.size());
        area.moveCenter(r.center());
        if (down) area.translate(1, 1);
        if (!isEnabled()) painter.setOpacity(0.45);
        painter.drawImage(area.topLeft(), picture_);
        painter.setOpacity(1.0);
    }
}

ToolBar::ToolBar(QWidget* parent) : Control<QWidget>(parent) {
    resize(this->parentWidget() ? this->parentWidget()->width() : 0, 29);
    setAlign(Align::Top);
}

void ToolBar::setHeight(int height) {
    resize(width(), height);
    // The bar's new height can shift what is aligned beside it, so the parent's children are
    // aligned again.
    if (parentWidget()) alignChildren(parentWidget());
}

void ToolBar::setColour(ColourRef colour) {
    colour_ = colour;
    update();
}

void ToolBar::setEdgeBorders(int edges) {
    edges_ = edges;
    layoutButtons();
    update();
}

void ToolBar::setEdgeInner(int style) {
    edgeInner_ = style;
    layoutButtons();
    update();
}

void ToolBar::setEdgeOuter(int style) {
    edgeOuter_ = style;
    layoutButtons();
    update();
}

void ToolBar::setFlat(bool flat) {
    flat_ = flat;
    // autoRaise is what a button's paintEvent() tests; buttons added later read flat() in their
    // constructor.
    for (ToolButton* button : buttons_)
        button->setAutoRaise(flat);
}

void ToolBar::setIndent(int indent) {
    indent_ = indent;
    layoutButtons();
}

ToolButton* ToolBar::addButton(int style) {
    auto* button = new ToolButton(this, style);
    buttons_.push_back(button);
    // Qt does not show a child added to a parent that is already visible.
    button->show();
    layoutButtons();
    return button;
}

// Takes a single edge bit and gives 0 to 2 pixels, one for each style in use. With the default
// members the top is 2 and the other sides are 0.
int ToolBar::edgeWidth(int edge) const {
    if (!(edges_ & edge)) return 0;
    return (edgeInner_ != kEdgeNone ? 1 : 0) + (edgeOuter_ != kEdgeNone ? 1 : 0);
}

// Centres each button in the height left between the edges. At a height of 29 with a top edge of
// 2, inner is 27, so a button 22 high stands at 2 + 5 / 2 = 4. A separator there stretches to 23,
// two pixels short of the room at top and bottom. Buttons that run past the bar's right end are
// not wrapped.
void ToolBar::layoutButtons() {
    const int top = edgeWidth(kEdgeTop);
    const int inner = height() - top - edgeWidth(kEdgeBottom);
    int x = edgeWidth(kEdgeLeft) + indent_;
    for (ToolButton* button : buttons_) {
        const QSize size = button->sizeHint();
        const int h = button->style() == kToolButtonStyleSeparator
                          ? std::max(size.height(), inner - 4)
                          : size.height();
        button->setGeometry(x, top + (inner - h) / 2, size.width(), h);
        x += size.width();
    }
}

void ToolBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), colourFromRef(colour_));
    QRect outer = rect();
    // The outer frame is drawn first, then the rectangle shrinks by a pixel on the sides that have
    // an edge, so the inner frame falls just within it. A style of none neither draws nor shrinks,
    // as edgeWidth() counts it.
    for (int style : {edgeOuter_, edgeInner_}) {
        if (style == kEdgeNone) continue;
        for (int edge : {kEdgeLeft, kEdgeTop, kEdgeRight, kEdgeBottom})
            if (edges_ & edge) drawEdgeLine(painter, outer, edge, style);
        outer.adjust(edges_ & kEdgeLeft ? 1 : 0, edges_ & kEdgeTop ? 1 : 0,
                     edges_ & kEdgeRight ? -1 : 0, edges_ & kEdgeBottom ? -1 : 0);
    }
}

void ToolBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Vertical places depend on the bar's height. The layout never resizes the bar itself, so this
    // does not recur.
    layoutButtons();
}

}  // namespace cf::ui
