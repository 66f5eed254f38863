/*
 * Converts text between Windows-1252 bytes and UTF-8, one Unicode code point at a time. Towards
 * UTF-8, each byte is mapped to its code point and encoded; the other way, each sequence is
 * decoded, checked and matched to a byte. Both directions share kHigh, indexed one way and
 * searched the other, so the position of an entry is its byte less 0x80.
 */
#include "engine/windows1252.h"

#include <array>

namespace cf {
namespace {

// Characters of the bytes 0x80 to 0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // The euro sign, 0x20AC, splits into 2, 0x02 and 0x2C here and comes out as E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 sequence at s[i]; answers its length, 0 when malformed.
size_t decodeUtf8(std::string_view s, size_t i, char32_t* c) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    size_t n;
    // The smallest code point that needs n bytes; a lower result is an overlong form, such as C0
    // 80 for zero, and is refused at the end.
    char32_t min;
    if (b0 < 0x80) {
        *c = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        n = 2, min = 0x80, *c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3, min = 0x800, *c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4, min = 0x10000, *c = b0 & 0x07;
    } else {
        return 0;
    }
    // Also keeps the reads of s[i + k] below inside the text.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        *c = (*c << 6) | (b & 0x3F);
    }
    if (*c < min || *c > 0x10FFFF || (*c >= 0xD800 && *c <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

char32_t unicodeFromWindows1252(unsigned char b) {
    return b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char32_t(b);
}

char windows1252FromUnicode(char32_t c) {
    // Code points 0x80 to 0x9F must go through the table: 0x81 is found at index 1 and keeps its
    // number, while 0x80 is not there and becomes "?".
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

bool heldInWindows1252(char32_t c) {
    // "?" stands for itself only where the text says "?".
    return windows1252FromUnicode(c) != '?' || c == U'?';
}

std::string utf8FromWindows1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char b : bytes)
        appendUtf8(out, unicodeFromWindows1252(static_cast<unsigned char>(b)));
    return out;
}

std::string windows1252FromUtf8(std::string_view utf8) {
    std::string out;
    windows1252FromUtf8Exactly(utf8, &out);
    return out;
}

size_t windows1252FromUtf8Exactly(std::string_view utf8, std::string* out) {
    out->clear();
    out->reserve(utf8.size());
    size_t first = std::string_view::npos;
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = 0;
        const size_t n = decodeUtf8(utf8, i, &c);
        const char b = n == 0 ? '?' : windows1252FromUnicode(c);
        // A failed decode can leave a partial value in c, so n is tested first.
        const bool exact = n != 0 && heldInWindows1252(c);
        if (!exact && first == std::string_view::npos) first = i;
        *out += b;
        // A text ending in the cut-off pair E2 82 gives two "?", and first stays at the E2.
        i += n == 0 ? 1 : n;
    }
    return first;
}

}  // namespace cf
