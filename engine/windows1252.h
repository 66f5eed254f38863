// The Windows-1252 character set of the table files, our own table rather than a codec: the
// one conversion between the files' bytes and Unicode text (UTF-8 on the terminal, UTF-16 in
// the graphical layer, which builds on these functions).
#pragma once

#include <string>
#include <string_view>

namespace cf {

// Every byte has a character. The five bytes that the code page leaves unassigned (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same number, so that they
// come back unchanged.
char32_t unicodeFromWindows1252(unsigned char byte);
// A character that Windows-1252 cannot hold becomes "?" (never 0x1A, which ends a ".dbt"
// memo).
char windows1252FromUnicode(char32_t c);
// Whether the code page holds the character, so that it comes back from the files unchanged.
bool heldInWindows1252(char32_t c);

std::string utf8FromWindows1252(std::string_view bytes);
// Malformed UTF-8 sequences become "?" one byte at a time.
std::string windows1252FromUtf8(std::string_view utf8);
// The same into *out; answers the offset in the UTF-8 text of the first character (or
// malformed byte) that became "?", npos when every character was held exactly.
size_t windows1252FromUtf8Exactly(std::string_view utf8, std::string* out);

}  // namespace cf
