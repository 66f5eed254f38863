#include "engine/number_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace cf {
namespace {

// Rounds to `decimals` places with halves away from zero. Values near a half in binary
// (2.675 is 2.67499999...) are taken as the half that their decimal text shows.
std::string roundedDigits(double value, int decimals) {
    char buffer[512];
    // 17 significant digits show the decimal value that the double stands for.
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals + 3, std::fabs(value));
    std::string text(buffer);
    const size_t point = text.find('.');
    std::string digits = text.substr(0, point) + text.substr(point + 1);
    const size_t keep = point + static_cast<size_t>(decimals);
    const bool roundUp = digits[keep] >= '5';
    digits.resize(keep);
    if (roundUp) {
        size_t i = digits.size();
        while (i > 0) {
            --i;
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                break;
            }
            if (i == 0) digits.insert(digits.begin(), '1');
        }
        if (digits.empty()) digits.assign(1, '1');
    }
    const size_t intDigits = digits.size() - static_cast<size_t>(decimals);
    std::string out = intDigits == 0 ? "0" : digits.substr(0, intDigits);
    // Drop leading zeros of the integer part but keep one.
    size_t nz = 0;
    while (nz + 1 < out.size() && out[nz] == '0')
        ++nz;
    out.erase(0, nz);
    if (decimals > 0) {
        out += '.';
        out += digits.substr(intDigits);
    }
    return out;
}

}  // namespace

namespace {

using u128 = unsigned __int128;

constexpr uint64_t kPowersOfTen[] = {1ULL,
                                     10ULL,
                                     100ULL,
                                     1000ULL,
                                     10000ULL,
                                     100000ULL,
                                     1000000ULL,
                                     10000000ULL,
                                     100000000ULL,
                                     1000000000ULL,
                                     10000000000ULL,
                                     100000000000ULL,
                                     1000000000000ULL,
                                     10000000000000ULL,
                                     100000000000000ULL,
                                     1000000000000000ULL,
                                     10000000000000000ULL,
                                     100000000000000000ULL,
                                     1000000000000000000ULL,
                                     10000000000000000000ULL};

// |value| x 10^places as the nearest integer, ties to even, computed exactly from the
// double's bits: the decimal digits a correctly rounding "%.*f" shows, without the point.
// False when the product needs more than 128 bits or places is above 19.
bool scaledDigits(double value, int places, u128* out) {
    if (places < 0 || places > 19) return false;
    const double magnitude = std::fabs(value);
    // Whole numbers below 2^53 (record numbers, counts, years) need no rounding at all.
    if (magnitude < 9007199254740992.0 && magnitude == std::floor(magnitude)) {
        *out = u128{static_cast<uint64_t>(magnitude)} * kPowersOfTen[places];
        return true;
    }
    int exponent = 0;
    const double fraction = std::frexp(magnitude, &exponent);  // [0.5, 1) x 2^exponent
    if (fraction == 0.0) {
        *out = 0;
        return true;
    }
    // value = mantissa x 2^shift with a 53-bit integer mantissa.
    const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
    const int shift = exponent - 53;
    const u128 scaled = u128{mantissa} * kPowersOfTen[places];  // below 2^117
    if (shift >= 0) {
        if (shift > 10) return false;  // 117 + shift bits must stay within 128
        *out = scaled << shift;
        return true;
    }
    const int down = -shift;
    // The product is below 2^117: from 2^118 on the quotient rounds to 0.
    if (down >= 118) {
        *out = 0;
        return true;
    }
    u128 q = scaled >> down;
    const u128 rest = scaled - (q << down);
    const u128 half = u128{1} << (down - 1);
    if (rest > half || (rest == half && (q & 1) != 0)) ++q;
    *out = q;
    return true;
}

// The decimal digits of n, at least `minimum` of them (leading zeros), written backwards
// from end; answers where they start.
char* putDigits(u128 n, size_t minimum, char* end) {
    char* p = end;
    if (n <= UINT64_MAX) {
        for (auto v = static_cast<uint64_t>(n); v != 0; v /= 10)
            *--p = static_cast<char>('0' + v % 10);
        while (static_cast<size_t>(end - p) < minimum)
            *--p = '0';
        return p;
    }
    while (n >= 10000000000000000000ULL) {
        // Nineteen digits at a time through a 64-bit remainder.
        const uint64_t low = static_cast<uint64_t>(n % 10000000000000000000ULL);
        n /= 10000000000000000000ULL;
        uint64_t v = low;
        for (int i = 0; i < 19; ++i, v /= 10)
            *--p = static_cast<char>('0' + v % 10);
    }
    for (uint64_t v = static_cast<uint64_t>(n); v != 0; v /= 10)
        *--p = static_cast<char>('0' + v % 10);
    while (static_cast<size_t>(end - p) < minimum)
        *--p = '0';
    return p;
}

// The text, sign included, from the C library's output, for numbers beyond what the exact
// integer path holds.
std::string textByPrintf(double value, int decimals) {
    std::string text = roundedDigits(value, decimals);
    bool zero = true;
    for (char c : text)
        if (c >= '1' && c <= '9') zero = false;
    if (value < 0 && !zero) text.insert(0, 1, '-');
    return text;
}

}  // namespace

bool numberToChars(double value, int width, int decimals, char* out) {
    if (width <= 0 || decimals < 0 || !std::isfinite(value)) return false;
    if (decimals > 250 || std::fabs(value) >= 1e300) return false;
    // Whole numbers below 2^53, what most numeric fields hold (numbers, years, counts), need
    // no scaling and no rounding: their digits, then as many zeros as there are decimals.
    if (std::fabs(value) < 9007199254740992.0 && value == std::trunc(value)) {
        const auto whole = static_cast<uint64_t>(std::fabs(value));
        char buffer[20];
        char* end = buffer + sizeof buffer;
        char* p = putDigits(whole, 1, end);
        const auto digits = static_cast<size_t>(end - p);
        const auto places = static_cast<size_t>(decimals);
        const bool minus = value < 0;  // -0.0 is not below 0: no sign for it
        const size_t length = (minus ? 1 : 0) + digits + (places > 0 ? 1 + places : 0);
        if (length > static_cast<size_t>(width)) return false;
        char* o = out + (static_cast<size_t>(width) - length);
        std::memset(out, ' ', static_cast<size_t>(o - out));
        if (minus) *o++ = '-';
        std::memcpy(o, p, digits);
        o += digits;
        if (places > 0) {
            *o++ = '.';
            std::memset(o, '0', places);
        }
        return true;
    }
    // Three places more than kept: the first of them decides the rounding, halves away from
    // zero, so that 2.675 (2.67499999... in binary, "2.67500" in three more places) gives
    // 2.68.
    u128 scaled = 0;
    if (!scaledDigits(value, decimals + 3, &scaled)) {
        const std::string text = textByPrintf(value, decimals);
        if (static_cast<int>(text.size()) > width) return false;
        const size_t blanks = static_cast<size_t>(width) - text.size();
        std::memset(out, ' ', blanks);
        std::memcpy(out + blanks, text.data(), text.size());
        return true;
    }
    u128 kept = 0;
    if (scaled <= UINT64_MAX) {
        // The usual case, in 64-bit arithmetic.
        const auto small = static_cast<uint64_t>(scaled);
        kept = small / 1000 + ((small / 100) % 10 >= 5 ? 1 : 0);
    } else {
        kept = scaled / 1000 + ((scaled / 100) % 10 >= 5 ? 1 : 0);
    }
    // Digits of a 128-bit number (39 at most) with the point and the sign.
    char buffer[48];
    char* end = buffer + sizeof buffer;
    char* p = putDigits(kept, static_cast<size_t>(decimals) + 1, end);
    const size_t digits = static_cast<size_t>(end - p);
    const size_t length = digits + (decimals > 0 ? 1 : 0) + (value < 0 && kept != 0 ? 1 : 0);
    if (length > static_cast<size_t>(width)) return false;
    char* o = out + (static_cast<size_t>(width) - length);
    std::memset(out, ' ', static_cast<size_t>(o - out));
    if (value < 0 && kept != 0) *o++ = '-';
    const size_t integerDigits = digits - static_cast<size_t>(decimals);
    std::memcpy(o, p, integerDigits);
    o += integerDigits;
    if (decimals > 0) {
        *o++ = '.';
        std::memcpy(o, p + integerDigits, static_cast<size_t>(decimals));
    }
    return true;
}

std::optional<std::string> numberToText(double value, int width, int decimals) {
    if (width <= 0) return std::nullopt;
    std::string text(static_cast<size_t>(width), ' ');
    if (!numberToChars(value, width, decimals, text.data())) return std::nullopt;
    return text;
}

std::string numberToTextOrStars(double value, int width, int decimals) {
    if (auto text = numberToText(value, width, decimals)) return *text;
    return std::string(static_cast<size_t>(width > 0 ? width : 0), '*');
}

namespace {

// Reads the number at the start of the text; with `exponent`, an exponent after the digits
// ("E" or "e", an optional sign, at least one digit) belongs to it.
double scanNumber(std::string_view s, bool* integral, bool exponent, size_t* end = nullptr) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && s[i] == '-') negative = true, ++i;
    const size_t first = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i;
    const size_t integerEnd = i;
    bool point = false;
    if (i < s.size() && s[i] == '.') {
        point = true;
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
    }
    const size_t decimals = point ? i - integerEnd - 1 : 0;
    const size_t digitCount = integerEnd - first + decimals;
    size_t exponentEnd = i;
    if (exponent && digitCount > 0 && i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        const size_t exponentDigits = j;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9')
            ++j;
        if (j > exponentDigits) exponentEnd = j;
    }
    if (integral) *integral = !point && exponentEnd == i;
    if (end) *end = digitCount == 0 ? 0 : exponentEnd;
    if (digitCount == 0) return 0.0;
    double v = 0;
    if (exponentEnd != i) {
        // strtod rounds the whole text, exponent included, correctly.
        const std::string text(s.substr(first, exponentEnd - first));
        v = std::strtod(text.c_str(), nullptr);
    } else if (digitCount <= 15) {
        // Up to 15 digits are an integer that a double holds exactly, and so is every power
        // of ten up to 10^15: one division gives the correctly rounded value, as strtod does.
        uint64_t m = 0;
        for (size_t k = first; k < i; ++k)
            if (s[k] != '.') m = m * 10 + static_cast<uint64_t>(s[k] - '0');
        static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        v = static_cast<double>(m) / kPowers[decimals];
    } else {
        const std::string digits(s.substr(first, i - first));
        v = std::strtod(digits.c_str(), nullptr);
    }
    return negative ? -v : v;
}

}  // namespace

double numberFromText(std::string_view s, bool* integral) {
    return scanNumber(s, integral, false);
}

double numberFromFieldText(std::string_view s, bool* integral) {
    return scanNumber(s, integral, true);
}

bool isWholeFieldNumber(std::string_view s) {
    size_t end = 0;
    scanNumber(s, nullptr, true, &end);
    return end > 0 && end == s.size();
}

}  // namespace cf
