// A status bar, docked along the bottom of its window's client area, with panels of text.
// Panels stand from the left edge, each with its width, the last one taking what is left. In
// the reversed layout widths count from the right edge instead: the last panel lies against
// the right edge with its own width, and the first takes all the space to the left of the
// others.
#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QWidget>

#include "ui/control.h"

namespace cf::ui {

class StatusBar;

class StatusPanel {
public:
    explicit StatusPanel(StatusBar* bar) : bar_(bar) {}

    void setWidth(int width);
    int width() const { return width_; }
    void setText(const QString& text);
    QString text() const { return text_; }

private:
    StatusBar* bar_;
    int width_ = 50;
    QString text_;
};

class StatusBar : public Control<QWidget> {
    Q_OBJECT

public:
    explicit StatusBar(QWidget* parent);

    void setReversed(bool reversed);
    bool reversed() const { return reversed_; }
    StatusPanel* addPanel();
    StatusPanel* panel(int index) const { return panels_.at(static_cast<size_t>(index)).get(); }
    int panelCount() const { return static_cast<int>(panels_.size()); }
    // Where a panel lies in the bar.
    QRect panelRect(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool reversed_ = false;
    std::vector<std::unique_ptr<StatusPanel>> panels_;
};

}  // namespace cf::ui
