// The layout that both card windows share: the 18 rows of captions and values, the modes of
// the five card operations, and the parts every card window has (the window itself, the white
// card, the notes frame, the title and the picture in its frame).
#pragma once

#include <array>

#include <QRect>

#include "app/film_table.h"
#include "app/principal.h"

namespace cf::ui {
class Image;
}

namespace cf::app {

struct CardRow {
    const char16_t* caption;
    int captionTop;
    Value TPrincipal::*member;
    int editTop;
    int editWidth;
    int editAlignment;   // 0 left, 1 right
    int valueAlignment;  // of the read-only window's value label
};
extern const std::array<CardRow, kCardValues> kCardRows;

inline constexpr int kCaptionLeft = 312;
inline constexpr int kValueLeft = 430;

// Card operations 1 new, 2 correct (editable windows), 3 delete, 4 consult, 5 print.
struct CardMode {
    ui::ColourRef colour;
    const char16_t* caption;
    const char16_t* title;
    int titleLeft;
    const char16_t* leftButton;
    const char16_t* rightButton;
};
const CardMode& cardMode(int operation);
inline bool isEditable(int operation) {
    return operation <= 2;
}

// Builds the window of a card operation with the white card, the notes frame, the title and
// the picture frame; answers the picture control. The captions, values and buttons are the
// caller's.
ui::Image* buildCardWindow(TPrincipal& main, ui::Form& window, int operation);

// The two buttons of a card window, 170 x 30 at the foot of the card.
void addCardButtons(TPrincipal& main, ui::Form& window, int operation, std::function<void()> left,
                    std::function<void()> right);

}  // namespace cf::app
