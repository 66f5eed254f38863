// A push button.
#pragma once

#include <functional>
#include <optional>

#include <QPushButton>

#include "ui/control.h"

namespace cf::ui {

class PushButton : public Control<QPushButton> {
    Q_OBJECT

public:
    explicit PushButton(QWidget* parent);

    void setCaption(const QString& caption) { setText(caption); }
    QString caption() const { return text(); }
    // No size keeps the button's default font height.
    void setFontSize(std::optional<int> points);
    void setOnClick(std::function<void()> handler) { onClick_ = std::move(handler); }

private:
    std::function<void()> onClick_;
};

}  // namespace cf::ui
