// Upper-casing of tag and bag names in the national character set (Windows-1252): a to z,
// and the small letters with marks to their capitals. Driver, alias and field names use
// asciiUpper, which changes a to z only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cf {

uint8_t nationUpper(uint8_t byte);
std::string nationUpper(std::string_view text);
std::string asciiUpper(std::string_view text);

}  // namespace cf
