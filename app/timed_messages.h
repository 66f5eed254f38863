// The fixed texts and the look of the timed message windows.
#pragma once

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

// Another program holds the catalogue; the card to store or delete is no longer the one shown.
inline constexpr int kMessageInUse = 9;
inline constexpr int kMessageNotTheCard = 10;
// The bag was damaged and is rebuilt; it is damaged and cannot be rebuilt (read-only); the
// table or its memo file is damaged; the catalogue can only be read; the folder of a missing
// catalogue can only be read.
inline constexpr int kMessageBagRebuilt = 11;
inline constexpr int kMessageBagNotRebuilt = 12;
inline constexpr int kMessageTableDamaged = 13;
inline constexpr int kMessageMemoDamaged = 14;
inline constexpr int kMessageReadOnly = 15;
inline constexpr int kMessageCannotCreate = 16;
// The windows of messages 11 to 16 are this wide; those of four lines (11 to 14) this high,
// those of two lines (15, 16) as high as the other messages of two lines.
inline constexpr int kLongMessageWidth = 600;
inline constexpr int kLongMessageHeight = 220;
inline constexpr int kShortMessageHeight = 170;

inline constexpr int kTimedMessageMilliseconds = 3000;
// Room between a message label's border and its text, so that the letters never touch it.
inline constexpr int kMessageTextMargin = 6;

}  // namespace cf::app
