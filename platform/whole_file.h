// Whole files read and written in pieces through the environment in force: the pictures that
// the catalogue stores whole and shows through temporary files.
#pragma once

#include <string>
#include <string_view>

namespace cf::platform {

// The size of the pieces in which files are read and written.
inline constexpr size_t kWholeFilePiece = 4096;

// Appends the file's bytes to *bytes, reading pieces until a read returns none. False (with
// lastError() set) when the file cannot be opened or a read fails; *bytes then holds what was
// read before the failure.
bool readWholeFile(const std::string& path, std::string* bytes);

// Writes the bytes over an existing file (a temporary file just made) from its start and cuts
// it to their length. False (with lastError() set) when it cannot be opened or written.
bool writeWholeFile(const std::string& path, std::string_view bytes);

}  // namespace cf::platform
