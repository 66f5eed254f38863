// A whole file (an index order being built) written beside the place it is to take and put
// there in one step once it is complete and committed. A build that fails, or a program killed
// during it, leaves the place as it was: the file that was there, or no file where there was
// none, never a part of a file; at worst a stray file beside it, named after it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/area.h"
#include "platform/env.h"

namespace cf::dbf {

class ReplacementFile {
public:
    ReplacementFile() = default;
    // Closes the new file, and removes it unless it was put in its place.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Resolves the name with the default extension, holds a file already in that place
    // exclusively until the new one replaces it (so that no other program works on it
    // meanwhile), and makes the new file beside it. Raises GENCODE 20 with the sub-code while
    // the handler answers retry; false when it gave up.
    bool create(Area* area, std::string_view name, std::string_view extension, uint16_t subCode);

    // The new file, and the place it is to take.
    platform::Handle file() const { return file_; }
    const std::string& path() const { return path_; }

    // Commits the new file and renames it into its place, then commits the directory. False
    // (the system's error left for the report) when any of that fails.
    bool install();
    // Hands the new file's handle to the caller once it is in its place (kInvalidHandle
    // before).
    platform::Handle take();

private:
    platform::Handle file_ = platform::kInvalidHandle;
    platform::Handle old_ = platform::kInvalidHandle;  // the file in the place, held
    std::string path_;
    std::string tempPath_;
    bool installed_ = false;
};

}  // namespace cf::dbf
