// Text crosses between the table files and message texts (Windows-1252 bytes) and Qt
// (Unicode) only through these two functions, which use our own table rather than a codec.
#pragma once

#include <string>
#include <string_view>

#include <QString>
#include <QStringView>

namespace cf::ui {

// Every byte has a character. The five bytes that Windows-1252 leaves unassigned (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) become the control characters of the same number, as Windows converts
// them, so that they come back unchanged.
QString fromWindows1252(std::string_view bytes);
// The same appended to a text, for callers that build long texts piece by piece.
void appendWindows1252(QString& text, std::string_view bytes);

// A character that Windows-1252 cannot hold becomes "?" (never 0x1A, which ends a ".dbt" memo).
// A character outside the basic plane counts once.
std::string toWindows1252(QStringView text);

// Whether Windows-1252 holds every character of the text, so that it comes back from the files
// as it was typed. A surrogate without its other half is not a character it holds.
bool heldInWindows1252(QStringView text);

}  // namespace cf::ui
