/*
 * Passes clicks to one replaceable handler.
 */
#include "ui/push_button.h"

#include "ui/font.h"

namespace cf::ui {

PushButton::PushButton(QWidget* parent) : Control<QPushButton>(parent) {
    connect(this, &QPushButton::clicked, this, [this] {
        // The copy keeps a running handler alive if it calls setOnClick().
        if (auto handler = onClick_) handler();
    });
}

void PushButton::setFontSize(std::optional<int> points) {
    QFont f = font();
    if (points && *points > 0) f.setPixelSize(pointsToPixels(*points));
    setFont(f);
}

}  // namespace cf::ui
