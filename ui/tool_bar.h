// A tool bar, docked along the top of its window's client area, and its buttons. Buttons stand
// in a row after the indent, each as wide as its picture needs; a separator (style 3) is a
// narrow gap with an etched line. A button's hint gives its tooltip (the part before "|") and,
// while the pointer rests on it, the application's hint (the part after it). On a flat bar the
// buttons show the bar's colour behind their pictures in every state: the pointer raises a
// button's edge, pressing sinks it.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QImage>
#include <QToolButton>
#include <QWidget>

#include "ui/colour.h"
#include "ui/control.h"

namespace cf::ui {

inline constexpr int kToolButtonStyleButton = 0;
inline constexpr int kToolButtonStyleSeparator = 3;

// Edge borders, as a set of bits.
inline constexpr int kEdgeLeft = 1;
inline constexpr int kEdgeTop = 2;
inline constexpr int kEdgeRight = 4;
inline constexpr int kEdgeBottom = 8;
// Edge styles.
inline constexpr int kEdgeNone = 0;
inline constexpr int kEdgeRaised = 1;
inline constexpr int kEdgeLowered = 2;

inline constexpr int kSeparatorWidth = 8;
// Room around a button's picture.
inline constexpr int kButtonMargin = 8;

class ToolBar;

class ToolButton : public Control<QToolButton> {
    Q_OBJECT

public:
    ToolButton(ToolBar* bar, int style);

    int style() const { return style_; }
    // A bitmap of the program's resources; false when there is none of that name.
    bool setPicture(const QString& bitmapResource, std::optional<ColourRef> mask);
    void setPicture(const QImage& picture, std::optional<ColourRef> mask);
    // The picture as painted, mask colour transparent.
    const QImage& picture() const { return picture_; }
    void setOnClick(std::function<void()> handler) { onClick_ = std::move(handler); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int style_;
    QImage picture_;
    std::function<void()> onClick_;
};

class ToolBar : public Control<QWidget> {
    Q_OBJECT

public:
    explicit ToolBar(QWidget* parent);

    void setHeight(int height);
    void setColour(ColourRef colour);
    ColourRef colour() const { return colour_; }
    void setEdgeBorders(int edges);
    int edgeBorders() const { return edges_; }
    void setEdgeInner(int style);
    void setEdgeOuter(int style);
    int edgeInner() const { return edgeInner_; }
    int edgeOuter() const { return edgeOuter_; }
    void setFlat(bool flat);
    bool flat() const { return flat_; }
    void setIndent(int indent);
    int indent() const { return indent_; }

    ToolButton* addButton(int style = kToolButtonStyleButton);
    const std::vector<ToolButton*>& buttons() const { return buttons_; }

    // Puts the buttons in their places; done whenever a button or the bar changes.
    void layoutButtons();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int edgeWidth(int edge) const;

    ColourRef colour_ = 0xC0C0C0;
    int edges_ = kEdgeTop;
    int edgeInner_ = kEdgeRaised;
    int edgeOuter_ = kEdgeLowered;
    bool flat_ = false;
    int indent_ = 0;
    std::vector<ToolButton*> buttons_;
};

}  // namespace cf::ui
