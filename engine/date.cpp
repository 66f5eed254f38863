/*
 * Converts dates between day numbers, calendar parts and texts. The readers collect year, month
 * and day as digits and pass them to julianFromCivil, which refuses dates that do not exist, so
 * bad input ends as 0, the empty date. The writers go the other way through civilFromJulian and
 * put blanks for an empty date. The functions share no state, and only today depends on the clock.
 */
#include "engine/date.h"

#include <cstring>
#include <ctime>

namespace cf {
namespace {

bool isLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is used as an index, so it must be 1 to 12; julianFromCivil tests it before
    // calling.
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

int digitsAt(std::string_view s, size_t pos, size_t count) {
    // Both a text that is too short and a character that is no digit give -1, which no valid
    // reading can produce.
    if (pos + count > s.size()) return -1;
    int n = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        n = n * 10 + (s[i] - '0');
    }
    return n;
}

void put(std::string& out, int value, int width) {
    std::string digits = std::to_string(value);
    // Pads with zeros on the left or keeps only the last digits: 5 in width 2 gives "05", 2024 in
    // width 2 gives "24".
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    out += digits.substr(digits.size() - static_cast<size_t>(width));
}

}  // namespace

int32_t julianFromCivil(int y, int m, int d) {
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return 0;
    // Gregorian calendar to Julian day number (Fliegel and Van Flandern).
    const int a = (14 - m) / 12;
    // The year is counted from March, so January and February become months 10 and 11 of the year
    // before and the leap day falls at its end. For 1 January 2000, a is 1, yy 6799 and mm 10, and
    // the result is 2451545.
    const int yy = y + 4800 - a;
    const int mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

CivilDate civilFromJulian(int32_t j) {
    if (j <= 0) return {0, 0, 0};
    const int64_t a = j + 32044;
    // Undoes julianFromCivil by taking off centuries (b), years (d) and months from March (m) in
    // turn. For 2451545 they are 67, 99 and 10 with e at 306, which gives 1 January 2000.
    const int64_t b = (4 * a + 3) / 146097;
    const int64_t c = a - 146097 * b / 4;
    const int64_t d = (4 * c + 3) / 1461;
    const int64_t e = c - 1461 * d / 4;
    const int64_t m = (5 * e + 2) / 153;
    CivilDate out;
    out.day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    out.month = static_cast<int>(m + 3 - 12 * (m / 10));
    out.year = static_cast<int>(100 * b + d - 4800 + m / 10);
    return out;
}

int32_t today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Local time decides the day. tm_year counts from 1900 and tm_mon from 0, hence the additions.
    return julianFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

void dateToDigits(int32_t julian, char* out) {
    const CivilDate c = julian > 0 ? civilFromJulian(julian) : CivilDate{0, 0, 0};
    if (c.year < 1 || c.year > 9999) {
        std::memset(out, ' ', kDateDigits);
        return;
    }
    const int parts[] = {c.year, c.month, c.day};
    const int widths[] = {4, 2, 2};
    char* end = out;
    for (int i = 0; i < 3; ++i) {
        // Each part is filled backwards from its right end, so short values get leading zeros:
        // month 3 writes '3', then '0'. Exactly eight characters are written, with no closing
        // zero.
        end += widths[i];
        int v = parts[i];
        for (char* p = end; p != end - widths[i]; v /= 10)
            *--p = static_cast<char>('0' + v % 10);
    }
}

std::string dateToDigits(int32_t julian) {
    std::string out(kDateDigits, ' ');
    dateToDigits(julian, out.data());
    return out;
}

int32_t dateFromDigits(std::string_view s) {
    const int y = digitsAt(s, 0, 4), m = digitsAt(s, 4, 2), d = digitsAt(s, 6, 2);
    // Blanks stop here, while "00000000" reads as digits and is refused by julianFromCivil for its
    // year 0.
    if (y < 0 || m < 0 || d < 0) return 0;
    return julianFromCivil(y, m, d);
}

std::string dateToText(int32_t julian, std::string_view format) {
    const CivilDate c = julian > 0 ? civilFromJulian(julian) : CivilDate{0, 0, 0};
    std::string out;
    for (size_t i = 0; i < format.size();) {
        // Setting this bit makes letters lower case, so "DD" and "dd" are treated alike. It serves
        // only for comparing; separators are copied from the picture itself.
        const char f = static_cast<char>(format[i] | 0x20);
        size_t run = 1;
        while (i + run < format.size() && static_cast<char>(format[i + run] | 0x20) == f)
            ++run;
        if (f == 'd' || f == 'm' || f == 'y') {
            if (julian <= 0) {
                // Only the digits become blank; separators stay, so "dd/mm/yy" gives "  /  /  "
                // for the empty date.
                out.append(run, ' ');
            } else {
                const int value = f == 'd' ? c.day : f == 'm' ? c.month : c.year;
                put(out, value, static_cast<int>(run));
            }
        } else {
            out.append(format.substr(i, run));
        }
        i += run;
    }
    return out;
}

int32_t dateFromText(std::string_view text, std::string_view format) {
    int day = 0, month = 0, year = 0, yearDigits = 0;
    size_t pos = 0;
    for (size_t i = 0; i < format.size();) {
        const char f = static_cast<char>(format[i] | 0x20);
        size_t run = 1;
        while (i + run < format.size() && static_cast<char>(format[i + run] | 0x20) == f)
            ++run;
        if (f == 'd' || f == 'm' || f == 'y') {
            // Text and picture advance together by position, and separators in the text are not
            // compared. Parts need their full width: "5/3/2024" against "dd/mm/yyyy" fails on the
            // '/' in the first two characters.
            const int v = digitsAt(text, pos, run);
            if (v < 0) return 0;
            if (f == 'd') day = v;
            if (f == 'm') month = v;
            if (f == 'y') year = v, yearDigits = static_cast<int>(run);
        }
        pos += run;
        i += run;
    }
    // Two-digit years belong to the 20th century, as the date format "yy" has always read.
    if (yearDigits <= 2) year += 1900;
    // A day or month that the picture lacks is still 0, so the result is the empty date.
    return julianFromCivil(year, month, day);
}

}  // namespace cf
