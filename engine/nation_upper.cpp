#include "engine/nation_upper.h"

namespace cf {

uint8_t nationUpper(uint8_t b) {
    if (b >= 'a' && b <= 'z') return static_cast<uint8_t>(b - 0x20);
    // 0xF0 (eth), 0xF7 (division sign) and 0xFF (y with diaeresis) have no capital here.
    if ((b >= 0xE0 && b <= 0xEF) || (b >= 0xF1 && b <= 0xF6) || (b >= 0xF8 && b <= 0xFE))
        return static_cast<uint8_t>(b - 0x20);
    return b;
}

std::string nationUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(nationUpper(static_cast<uint8_t>(c)));
    return out;
}

std::string asciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
    return out;
}

}  // namespace cf
