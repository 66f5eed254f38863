/*
 * Moves whole files between memory and disk through env(), one piece at a time, at offsets it
 * tracks itself. Once a file is open, success and failure alike end in closeKeepingFailure, so the
 * handle is closed on each path.
 */
#include "platform/whole_file.h"

#include <algorithm>

#include "platform/env.h"

namespace cf::platform {
namespace {

// Closes the handle and answers ok, keeping the code of the first failure for lastError().
bool closeKeepingFailure(Env& e, Handle h, bool ok) {
    // Read before the close, which may set a code of its own. After a success, a failing close
    // still turns the answer to false.
    const uint16_t code = e.lastError();
    const bool closed = e.close(h);
    if (!ok) e.setLastError(code);
    return ok && closed;
}

}  // namespace

bool readWholeFile(const std::string& path, std::string* bytes) {
    Env& e = env();
    const Handle h = e.open(path, Access::ReadOnly, Share::Shared);
    if (h == kInvalidHandle) return false;
    char piece[kWholeFilePiece];
    uint64_t offset = 0;
    for (;;) {
        const int64_t n = e.read(h, offset, piece, sizeof piece);
        if (n < 0) return closeKeepingFailure(e, h, false);
        if (n == 0) break;
        bytes->append(piece, static_cast<size_t>(n));
        offset += static_cast<uint64_t>(n);
    }
    return closeKeepingFailure(e, h, true);
}

bool writeWholeFile(const std::string& path, std::string_view bytes) {
    Env& e = env();
    const Handle h = e.open(path, Access::ReadWrite, Share::Exclusive);
    if (h == kInvalidHandle) return false;
    uint64_t offset = 0;
    while (offset < bytes.size()) {
        // 10000 bytes go out as 4096, 4096 and 1808; a shorter write only moves the offset less.
        const size_t length = std::min<uint64_t>(kWholeFilePiece, bytes.size() - offset);
        const int64_t n = e.write(h, offset, bytes.data() + offset, length);
        if (n <= 0) return closeKeepingFailure(e, h, false);
        offset += static_cast<uint64_t>(n);
    }
    // The truncation runs while the handle is still open, as arguments are evaluated before the
    // call.
    return closeKeepingFailure(e, h, e.truncate(h, bytes.size()));
}

}  // namespace cf::platform
