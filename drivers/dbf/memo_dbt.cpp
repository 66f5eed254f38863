/*
 * Stores and fetches variable-length values in a file of fixed-size blocks, keeping no state of
 * its own between calls. A caller turns a block number into a length with valueLength, then passes
 * both to readValue. writeValue measures the old value the same way before overwriting it, and
 * otherwise appends at a position worked out from the physical file size, not from the next-free
 * field in the header.
 */
#include "drivers/dbf/memo_dbt.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace cf::dbt {
namespace {

using platform::env;

bool writeAll(platform::Handle h, uint64_t offset, const void* data, size_t length) {
    env().setLastError(0);
    return env().write(h, offset, data, length) == static_cast<int64_t>(length);
}

// Stores the lowest byte first whatever the host's byte order: 513 becomes 01 02 00 00.
void putU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

Result writeNewHeader(platform::Handle memo) {
    uint8_t header[kBlockSize] = {};
    putU32(header + kNextFreeOffset, 1);
    return writeAll(memo, 0, header, sizeof header) ? Result::Ok : Result::WriteFailed;
}

Result valueLength(platform::Handle memo, uint64_t block, uint32_t* length) {
    *length = 0;
    uint64_t size = 0;
    env().setLastError(0);
    if (!env().size(memo, &size)) return Result::ReadFailed;
    // The range test comes before the multiplication, so block * kBlockSize cannot overflow.
    if (block == 0 || block > kMaxBlock || block * kBlockSize >= size) return Result::BadBlock;
    uint8_t chunk[kBlockSize];
    for (uint64_t at = block * kBlockSize, total = 0;; at += kBlockSize) {
        const int64_t n = env().read(memo, at, chunk, sizeof chunk);
        if (n < 0) return Result::ReadFailed;
        const auto* end = std::find(chunk, chunk + n, kValueEnd);
        total += static_cast<uint64_t>(end - chunk);
        if (total > UINT32_MAX) return Result::BadBlock;
        // A short read means the file ended, which ends a value that has no end byte. If the file
        // ends exactly on a block boundary, the next read returns 0 bytes and stops the loop here.
        if (end != chunk + n || n < static_cast<int64_t>(sizeof chunk)) {
            *length = static_cast<uint32_t>(total);
            return Result::Ok;
        }
    }
}

Result readValue(platform::Handle memo, uint64_t block, uint32_t length, std::string* out) {
    out->assign(length, '\0');
    if (length == 0) return Result::Ok;
    if (block == 0 || block > kMaxBlock) return Result::BadBlock;
    env().setLastError(0);
    const int64_t n = env().read(memo, block * kBlockSize, out->data(), length);
    // A length reaching past the end of the file fails as a whole; no partial value is handed
    // back.
    if (n != static_cast<int64_t>(length)) {
        out->clear();
        return Result::ReadFailed;
    }
    return Result::Ok;
}

Result writeValue(platform::Handle memo, uint64_t oldBlock, std::string_view value,
                  uint64_t* block) {
    uint64_t end = 0;
    env().setLastError(0);
    if (!env().size(memo, &end)) return Result::WriteFailed;
    // A block beyond the end held no value: the new one is appended instead.
    if (oldBlock > 0 && oldBlock <= kMaxBlock && value.size() <= kInPlaceLimit &&
        oldBlock * kBlockSize < end) {
        // What is left of a longer old value becomes end bytes too: nothing of it stays
        // behind the new one, for readers that look past the first 0x1A (some end a value
        // at two of them).
        uint32_t oldLength = 0;
        const Result r = valueLength(memo, oldBlock, &oldLength);
        if (r != Result::Ok) return r;
        // An old value without its 0x1A ran to the end of the file, which stays where it is.
        const uint64_t oldExtent =
            std::min<uint64_t>(uint64_t{oldLength} + 1, end - oldBlock * kBlockSize);
        std::vector<uint8_t> bytes(value.begin(), value.end());
        // With an old value of 700 bytes and a new one of 10, 701 bytes are written, the last 691
        // of them end bytes.
        bytes.resize(std::max<size_t>(value.size() + 1, oldExtent), kValueEnd);
        if (!writeAll(memo, oldBlock * kBlockSize, bytes.data(), bytes.size()))
            return Result::WriteFailed;
        *block = oldBlock;
        return Result::Ok;
    }
    const uint64_t filler = kBlockSize - end % kBlockSize;
    const uint64_t start = end + filler;
    const uint64_t after = start + value.size() + 1;
    // With end 1027 and a value of 600 bytes, filler is 509, start 1536 (block 3), after 2137 and
    // nextFree 5. The next append computes block 5 too, even when after falls on a boundary,
    // because a whole block of filler is then added.
    const uint64_t nextFree = after / kBlockSize + 1;
    // Checked before anything is written, so a refused value leaves the file unchanged.
    if (start / kBlockSize > kMaxBlock || nextFree > UINT32_MAX) return Result::BadBlock;
    std::vector<uint8_t> bytes(filler, 0);
    bytes.insert(bytes.end(), value.begin(), value.end());
    bytes.push_back(kValueEnd);
    if (!writeAll(memo, end, bytes.data(), bytes.size())) return Result::WriteFailed;
    uint8_t next[4];
    putU32(next, static_cast<uint32_t>(nextFree));
    if (!writeAll(memo, kNextFreeOffset, next, sizeof next)) return Result::WriteFailed;
    *block = start / kBlockSize;
    return Result::Ok;
}

}  // namespace cf::dbt
