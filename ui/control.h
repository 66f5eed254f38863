// What every control shares: its parent's client area, bounds, hint, cursor code and
// alignment. Controls are Qt widgets; these properties are kept on the widget itself so that
// code that meets any widget (the application's hint tracking, a parent aligning its docked
// controls) can read them.
#pragma once

#include <QResizeEvent>
#include <QString>
#include <QWidget>

#include "ui/cursor.h"

namespace cf::ui {

// Docked controls: Top and Bottom take the parent's whole width at its top or bottom edge,
// Client the space that the docked controls leave.
enum class Align { None, Top, Bottom, Client };

// The widget that holds a window's controls: a form's client area, below its menu bar.
QWidget* clientOf(QWidget* parent);

// A hint is "short part|long part": the short part is the tooltip, the long part what the
// application's hint handler receives. A hint without "|" is both.
QString shortHint(const QString& hint);
QString longHint(const QString& hint);

void setHint(QWidget* widget, const QString& hint);
QString hintOf(const QWidget* widget);
// The hint of the widget or, when it has none, of its nearest parent that has one.
QString inheritedHint(const QWidget* widget);

void setAlign(QWidget* widget, Align align);
Align alignOf(const QWidget* widget);
// Places the docked children of a parent, in the order they were first docked.
void alignChildren(QWidget* parent);

// Labels and images paint on their parent beneath every windowed control (tool bars, edits,
// buttons), in the order they were made; a windowed control made later still stands above
// them.
void stackAsGraphic(QWidget* widget);

template <class Widget>
class Control : public Widget {
public:
    explicit Control(QWidget* parent) : Widget(clientOf(parent)) {}

    void setBounds(int left, int top, int width, int height) {
        this->setGeometry(left, top, width, height);
        // A hidden control gets its resize event only when shown.
        alignChildren(this);
    }
    void moveTo(int left, int top) { this->move(left, top); }
    void setCursorCode(int code) {
        cursorCode_ = code;
        applyCursor(this, code);
    }
    int cursorCode() const { return cursorCode_; }
    void setHint(const QString& hint) {
        ::cf::ui::setHint(this, hint);
        this->setToolTip(shortHint(hint));
    }
    QString hint() const { return hintOf(this); }
    void setAlign(Align align) { ::cf::ui::setAlign(this, align); }
    Align align() const { return alignOf(this); }

protected:
    // A control may hold docked controls of its own (a picture filling its frame).
    void resizeEvent(QResizeEvent* event) override {
        Widget::resizeEvent(event);
        alignChildren(this);
    }

private:
    int cursorCode_ = kCursorDefault;
};

}  // namespace cf::ui
