// Placing values: in the old value's blocks when they are enough, else at the next free block.
#include <algorithm>

#include "drivers/fxdbf/fpt_format.h"
#include "drivers/fxdbf/lock_timeout.h"
#include "drivers/fxdbf/memo_file.h"

namespace cf::fpt {
namespace {

using platform::env;

bool writeAll(platform::Handle h, uint64_t offset, const void* data, size_t length) {
    return env().write(h, offset, data, length) == static_cast<int64_t>(length);
}

// The value's header and data from `offset`, in pieces of at most kTransferPiece bytes; the
// first piece carries the header, so a small value costs one write.
Result writeAt(const MemoFile& memo, uint64_t offset, std::string_view value) {
    uint8_t first[kTransferPiece];
    buildValueHeader({kTextType, static_cast<uint32_t>(value.size())},
                     std::span<uint8_t, kValueHeaderSize>(first, kValueHeaderSize));
    const size_t head = std::min(value.size(), kTransferPiece - kValueHeaderSize);
    std::copy_n(value.data(), head, first + kValueHeaderSize);
    if (!writeAll(memo.handle, offset, first, kValueHeaderSize + head)) return Result::WriteFailed;
    for (size_t done = head; done < value.size();) {
        const size_t piece = std::min(kTransferPiece, value.size() - done);
        if (!writeAll(memo.handle, offset + kValueHeaderSize + done, value.data() + done, piece))
            return Result::WriteFailed;
        done += piece;
    }
    return Result::Ok;
}

// Whether the old value at `pointer` has room for `need` blocks. Its header is trusted only
// when it describes a value inside the file and clear of the file header's fields: a damaged
// pointer or length must not make a rewrite land on other data.
Result fitsInPlace(const MemoFile& memo, uint64_t pointer, uint64_t need, bool* fits,
                   uint64_t* offset) {
    *fits = false;
    ValueHeader old;
    bool found = false;
    const Result r = readValueHeader(memo, pointer, &old, offset, &found);
    if (r != Result::Ok || !found) return r;
    uint64_t size = 0;
    if (!env().size(memo.handle, &size)) return Result::ReadFailed;
    *fits = blocksFor(old.length, memo.blockSize) >= need && *offset >= kHeaderFieldsSize &&
            *offset + kValueHeaderSize + old.length <= size;
    return Result::Ok;
}

// Takes `need` blocks at the next free block, advancing it in the file header first.
Result reserveAtEnd(const MemoFile& memo, uint64_t need, uint32_t* pointer) {
    // The size first: right after the memo lock a shared file's size comes from its server,
    // and the read of the header then needs no refresh of its own. Under the lock nobody else
    // places a value, so the two agree either way round.
    uint64_t size = 0;
    if (!env().size(memo.handle, &size)) return Result::WriteFailed;
    uint8_t bytes[kHeaderFieldsSize];
    if (env().read(memo.handle, kNextFreeOffset, bytes, sizeof bytes) !=
        static_cast<int64_t>(sizeof bytes))
        return Result::WriteFailed;
    FileHeader header = parseFileHeader(bytes);
    // Checked at every placement: in shared use another program may have written it since.
    if (!nextFreeFits(header.nextFree, memo.blockSize, size)) return Result::Corrupt;
    const uint64_t next = uint64_t{header.nextFree} + need;
    if (next > UINT32_MAX) return Result::WriteFailed;
    *pointer = header.nextFree;
    header.nextFree = static_cast<uint32_t>(next);
    buildFileHeaderFields(header, bytes);
    return writeAll(memo.handle, kNextFreeOffset, bytes, sizeof bytes) ? Result::Ok
                                                                       : Result::WriteFailed;
}

Result place(const MemoFile& memo, uint64_t oldPointer, std::string_view value, uint32_t* pointer) {
    const uint64_t need = blocksFor(value.size(), memo.blockSize);
    if (oldPointer != 0 && oldPointer <= UINT32_MAX) {
        bool fits = false;
        uint64_t offset = 0;
        const Result r = fitsInPlace(memo, oldPointer, need, &fits, &offset);
        if (r != Result::Ok) return Result::WriteFailed;
        if (fits) {
            *pointer = static_cast<uint32_t>(oldPointer);
            return writeAt(memo, offset, value);
        }
    }
    uint32_t at = 0;
    Result r = reserveAtEnd(memo, need, &at);
    if (r == Result::Ok) r = writeAt(memo, blockOffset(at, memo.blockSize), value);
    if (r == Result::Ok) *pointer = at;
    return r;
}

}  // namespace

Result writeValue(const MemoFile& memo, uint64_t oldPointer, std::string_view value,
                  uint32_t* pointer) {
    // The length field is 32-bit: a longer value cannot be described at all.
    if (value.size() > UINT32_MAX) return Result::WriteFailed;
    if (memo.shared && !lockWithTimeout(memo.handle, kMemoLockOffset)) return Result::NotLocked;
    env().setLastError(0);
    uint32_t at = 0;
    const Result r = place(memo, oldPointer, value, &at);
    if (memo.shared) unlockByte(memo.handle, kMemoLockOffset);
    if (r == Result::Ok) *pointer = at;
    return r;
}

}  // namespace cf::fpt
