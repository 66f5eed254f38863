// A text label. A carriage return, a line feed or both end a line; spaces are kept as they
// are. With automatic sizing on (the default) the label takes the size of its text; its
// background is opaque unless it is transparent, and it may have a single-line border. An inner
// margin (none by default) keeps the text that many pixels away from the border on every side.
#pragma once

#include <optional>

#include <QStringList>
#include <QWidget>

#include "ui/colour.h"
#include "ui/control.h"

namespace cf::ui {

inline constexpr int kAlignLeft = 0;
inline constexpr int kAlignRight = 1;
inline constexpr int kAlignCentre = 2;

class Label : public Control<QWidget> {
    Q_OBJECT

public:
    explicit Label(QWidget* parent);

    void setCaption(const QString& caption);
    QString caption() const { return caption_; }
    // The caption's lines as they are shown.
    QStringList lines() const;

    void setAutoSize(bool on);
    bool autoSize() const { return autoSize_; }
    // 0 none, 1 a single line.
    void setBorderStyle(int style);
    int borderStyle() const { return borderStyle_; }
    void setMargin(int pixels);
    int margin() const { return margin_; }
    void setTransparent(bool on);
    bool transparent() const { return transparent_; }
    // kAlignLeft, kAlignRight, anything else centred.
    void setAlignment(int alignment);
    int alignment() const { return alignment_; }
    // The background; without one the parent's colour shows.
    void setColour(ColourRef colour);
    std::optional<ColourRef> colour() const { return colour_; }
    void setFontColour(ColourRef colour);
    ColourRef fontColour() const { return fontColour_; }
    // An empty face keeps the default face, no size the default height.
    void setFontFace(const QString& face, std::optional<int> points);

    // The size the text needs, border and margin included.
    QSize textSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void adjustToText();

    QString caption_;
    bool autoSize_ = true;
    int borderStyle_ = 0;
    int margin_ = 0;
    bool transparent_ = false;
    int alignment_ = kAlignLeft;
    std::optional<ColourRef> colour_;
    ColourRef fontColour_ = kBlack;
};

// Splits a text at CR LF, CR and LF.
QStringList splitLines(const QString& text);

}  // namespace cf::ui
