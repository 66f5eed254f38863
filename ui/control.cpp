/*
 * Gives plain widgets hints, edge alignment and a stacking rule, all stored as dynamic properties
 * so that no special widget class is needed. setAlign() records the alignment and lays out the
 * parent's children again through alignChildren(). A hint holds a short and a long part divided by
 * a bar, and a widget without one takes its nearest ancestor's.
 */
#include "ui/control.h"

#include <algorithm>

#include "ui/form.h"

namespace cf::ui {
namespace {

constexpr char kHintProperty[] = "cfHint";
constexpr char kAlignProperty[] = "cfAlign";
constexpr char kGraphicProperty[] = "cfGraphic";
constexpr char kAlignOrderProperty[] = "cfAlignOrder";

bool isGraphic(const QWidget* widget) {
    return widget->property(kGraphicProperty).toBool();
}

}  // namespace

QWidget* clientOf(QWidget* parent) {
    if (auto* form = qobject_cast<Form*>(parent)) return form->client();
    return parent;
}

QString shortHint(const QString& hint) {
    const auto bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.left(bar);
}

// "Open|Opens a file" gives "Opens a file" here and "Open" from shortHint(); without a bar both
// give the whole text.
QString longHint(const QString& hint) {
    const auto bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.mid(bar + 1);
}

void setHint(QWidget* widget, const QString& hint) {
    widget->setProperty(kHintProperty, hint);
}

QString hintOf(const QWidget* widget) {
    return widget->property(kHintProperty).toString();
}

QString inheritedHint(const QWidget* widget) {
    for (; widget; widget = widget->parentWidget()) {
        const QString hint = hintOf(widget);
        if (!hint.isEmpty()) return hint;
    }
    return {};
}

void setAlign(QWidget* widget, Align align) {
    // One counter serves all widgets. A widget gets its number once, so changing its alignment
    // later keeps its place in the order.
    static qlonglong order = 0;
    if (!widget->property(kAlignOrderProperty).isValid())
        widget->setProperty(kAlignOrderProperty, ++order);
    widget->setProperty(kAlignProperty, static_cast<int>(align));
    if (widget->parentWidget()) alignChildren(widget->parentWidget());
}

Align alignOf(const QWidget* widget) {
    return static_cast<Align>(widget->property(kAlignProperty).toInt());
}

// In a parent of 400 by 300, a Top child 30 high takes y 0 to 29 and a Bottom child 20 high takes
// 280 to 299, leaving the Client child 400 by 250 at y 30. Hidden children take space as well.
void alignChildren(QWidget* parent) {
    QRect free = parent->rect();
    auto children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    std::stable_sort(children.begin(), children.end(), [](const QWidget* a, const QWidget* b) {
        return a->property(kAlignOrderProperty).toLongLong() <
               b->property(kAlignOrderProperty).toLongLong();
    });
    for (QWidget* child : children) {
        if (child->isWindow()) continue;
        switch (alignOf(child)) {
            case Align::Top:
                child->setGeometry(free.left(), free.top(), free.width(), child->height());
                free.setTop(free.top() + child->height());
                break;
            case Align::Bottom:
                // QRect's bottom() is the last row inside, hence the + 1.
                child->setGeometry(free.left(), free.bottom() + 1 - child->height(), free.width(),
                                   child->height());
                free.setBottom(free.bottom() - child->height());
                break;
            case Align::Client:
            case Align::None:
                break;
        }
    }
    // Client children wait for a second pass, since they take what all the edges leave, whatever
    // their order. Several of them get the same rectangle.
    for (QWidget* child : children)
        if (!child->isWindow() && alignOf(child) == Align::Client) child->setGeometry(free);
}

void stackAsGraphic(QWidget* widget) {
    widget->setProperty(kGraphicProperty, true);
    QWidget* parent = widget->parentWidget();
    if (!parent) return;
    // A parent's children are listed from the bottom of the stack up, so going under the first
    // non-graphic one puts the widget beneath all of those, yet above the graphics before it.
    for (QObject* sibling : parent->children()) {
        auto* w = qobject_cast<QWidget*>(sibling);
        if (w && w != widget && !w->isWindow() && !isGraphic(w)) {
            // stackUnder() reorders the list being walked, so the loop must end here.
            widget->stackUnder(w);
            return;
        }
    }
}

}  // namespace cf::ui
