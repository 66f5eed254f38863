// Reading values: their length and their data, checked against the end of the file.
#include <algorithm>

#include "drivers/fxdbf/fpt_format.h"
#include "drivers/fxdbf/memo_file.h"

namespace cf::fpt {
namespace {

using platform::env;

// Whether `length` data bytes after the value header at `offset` lie inside the file.
Result checkInside(const MemoFile& memo, uint64_t offset, uint64_t length) {
    uint64_t size = 0;
    if (!env().size(memo.handle, &size)) return Result::ReadFailed;
    return offset + kValueHeaderSize + length <= size ? Result::Ok : Result::Corrupt;
}

}  // namespace

Result readValueHeader(const MemoFile& memo, uint64_t pointer, ValueHeader* header,
                       uint64_t* offset, bool* found) {
    *offset = blockOffset(pointer, memo.blockSize);
    *found = false;
    uint8_t bytes[kValueHeaderSize];
    env().setLastError(0);
    const int64_t n = env().read(memo.handle, *offset, bytes, sizeof bytes);
    if (n < 0) return Result::ReadFailed;
    if (n < static_cast<int64_t>(sizeof bytes)) return Result::Ok;
    *header = parseValueHeader(bytes);
    *found = true;
    return Result::Ok;
}

Result valueLength(const MemoFile& memo, uint64_t pointer, uint32_t* length) {
    *length = 0;
    if (pointer == 0) return Result::Ok;
    ValueHeader header;
    uint64_t offset = 0;
    bool found = false;
    Result r = readValueHeader(memo, pointer, &header, &offset, &found);
    if (r != Result::Ok || !found) return r;
    if (header.type != kTextType) {
        *length = 1;
        return Result::Ok;
    }
    // A length beyond the file's end is a damaged file, not an amount of memory to take.
    r = checkInside(memo, offset, header.length);
    if (r == Result::Ok) *length = header.length;
    return r;
}

Result readValue(const MemoFile& memo, uint64_t pointer, std::span<char> buffer) {
    if (pointer == 0 || buffer.empty()) return Result::Ok;
    // The header comes with the first piece of the data: a small value costs one read.
    const uint64_t offset = blockOffset(pointer, memo.blockSize);
    uint8_t first[kTransferPiece];
    const size_t asked =
        kValueHeaderSize + std::min(buffer.size(), kTransferPiece - kValueHeaderSize);
    env().setLastError(0);
    const int64_t n = env().read(memo.handle, offset, first, asked);
    if (n < 0) return Result::ReadFailed;
    if (n < static_cast<int64_t>(kValueHeaderSize)) return Result::Ok;
    const ValueHeader header =
        parseValueHeader(std::span<const uint8_t, kValueHeaderSize>(first, kValueHeaderSize));
    const size_t wanted = std::min<uint64_t>(buffer.size(), header.length);
    const size_t head = std::min(wanted, asked - kValueHeaderSize);
    if (static_cast<size_t>(n) < kValueHeaderSize + head) return Result::Corrupt;
    std::copy_n(first + kValueHeaderSize, head, buffer.data());
    // The rest goes straight into the buffer, in one read: the buffer has room for all of it,
    // and a read of a file region is the same whatever pieces it is asked in.
    if (head == wanted) return Result::Ok;
    const size_t rest = wanted - head;
    const int64_t got =
        env().read(memo.handle, offset + kValueHeaderSize + head, buffer.data() + head, rest);
    if (got < 0) return Result::ReadFailed;
    return got == static_cast<int64_t>(rest) ? Result::Ok : Result::Corrupt;
}

}  // namespace cf::fpt
