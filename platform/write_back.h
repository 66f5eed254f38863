// Long runs of writes to a file that is committed once they are done (the build of an index
// order): every megabyte written is handed to the system to start writing to the disk, so
// that the commit at the end finds little left to wait for.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/env.h"

namespace cf::platform {

class WriteBack {
public:
    explicit WriteBack(Handle file) : file_(file) {}

    // Bytes from offset on, length of them, reached the file.
    void written(uint64_t offset, size_t length) {
        from_ = std::min(from_, offset);
        to_ = std::max(to_, offset + length);
        if (to_ - from_ < kRun) return;
        env().startWriteBack(file_, from_, to_ - from_);
        from_ = UINT64_MAX;
        to_ = 0;
    }

private:
    static constexpr uint64_t kRun = 1024 * 1024;
    Handle file_;
    uint64_t from_ = UINT64_MAX;  // the range written since the last hand-over
    uint64_t to_ = 0;
};

}  // namespace cf::platform
