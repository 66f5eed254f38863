// The fixed texts and the look of the timed message windows.
#pragma once

#include <cstdint>
#include <optional>

#include <QString>

#include "ui/colour.h"

namespace cf::app {

// The text of a message number; a line ends with a carriage return. Empty for numbers that
// have no text.
QString messageText(int number);

// How a timed message window shows its message.
struct TimedMessage {
    const char16_t* caption;
    int labelLeft;
    int labelTop;
    ui::ColourRef labelColour;
    ui::ColourRef textColour;
    int textNumber;
};

// Messages 1 to 5 and the two warnings below; none for other numbers.
std::optional<TimedMessage> timedMessage(int message);

// Another program holds the catalogue; the card to store or delete is no longer the one shown;
// a card without its national title, which no search could find again.
inline constexpr int kMessageInUse = 9;
inline constexpr int kMessageNotTheCard = 10;
inline constexpr int kMessageNoTitle = 11;

// The text of message 3 for a new card that got another number than its window showed (another
// program stored a card meanwhile): it names the number the card got.
QString storedUnderNumberText(int64_t number);

inline constexpr int kTimedMessageMilliseconds = 3000;
// Room between a message label's border and its text, so that the letters never touch it.
inline constexpr int kMessageTextMargin = 6;

}  // namespace cf::app
