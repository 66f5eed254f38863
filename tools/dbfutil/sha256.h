// SHA-256 of a byte string, as lowercase hexadecimal, for comparing memo values that are too
// large to print.
#pragma once

#include <string>
#include <string_view>

namespace cf::dbfutil {

std::string sha256Hex(std::string_view bytes);

}  // namespace cf::dbfutil
