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

// Messages 1 to 5 and the warnings below; none for other numbers.
std::optional<TimedMessage> timedMessage(int message);

// Another program holds the catalogue; the card to store or delete is no longer the one shown;
// a card without its national title, which no search could find again.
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
// A card without its national title, which no search could find again.
inline constexpr int kMessageNoTitle = 17;

// The text of message 3 for a new card that got another number than its window showed (another
// program stored a card meanwhile): it names the number the card got.
QString storedUnderNumberText(int64_t number);

// A chosen file that is no picture the card can show and keep; a stored picture that cannot
// be shown.
inline constexpr int kMessagePictureUnusable = 21;
inline constexpr int kMessagePictureNotShown = 22;

inline constexpr int kTimedMessageMilliseconds = 3000;
// Room between a message label's border and its text, so that the letters never touch it.
inline constexpr int kMessageTextMargin = 6;

}  // namespace cf::app
