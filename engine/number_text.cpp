#include "engine/number_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

std::optional<std::string> numberToText(double value, int width, int decimals) {
    if (width <= 0 || decimals < 0 || !std::isfinite(value)) return std::nullopt;
    if (decimals > 250 || std::fabs(value) >= 1e300) return std::nullopt;
    std::string text = roundedDigits(value, decimals);
    bool zero = true;
    for (char c : text)
        if (c >= '1' && c <= '9') zero = false;
    if (value < 0 && !zero) text.insert(0, 1, '-');
    if (static_cast<int>(text.size()) > width) return std::nullopt;
    return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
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
