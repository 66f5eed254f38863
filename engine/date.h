// Dates as day numbers (the Julian day number; 0 is the empty date), and their texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cf {

struct CivilDate {
    int year;   // 0 for the empty date
    int month;  // 1 to 12
    int day;    // 1 to 31
};

// 0 when the date does not exist (month 13, 30 February and the like).
int32_t julianFromCivil(int year, int month, int day);
CivilDate civilFromJulian(int32_t julian);
int32_t today();

// "YYYYMMDD", or 8 blanks for the empty date (and for a year outside 1 to 9999).
inline constexpr size_t kDateDigits = 8;
std::string dateToDigits(int32_t julian);
// The same into out[0 .. 8), without allocating.
void dateToDigits(int32_t julian, char* out);
// Reads "YYYYMMDD"; blanks, or a text that is not a date, give the empty date.
int32_t dateFromDigits(std::string_view digits);
// In a picture such as "dd/mm/yyyy" or "mm/dd/yy" (the date format setting).
std::string dateToText(int32_t julian, std::string_view format);
int32_t dateFromText(std::string_view text, std::string_view format);

}  // namespace cf
