// The memo file's header: written fresh at creation and emptying, its block size read at open.
#include "drivers/fxdbf/fpt_format.h"
#include "drivers/fxdbf/memo_file.h"

namespace cf::fpt {
namespace {

using platform::env;

bool writeFresh(platform::Handle memo, size_t headerSize, uint16_t blockSize) {
    uint8_t bytes[kCreatedHeaderSize];
    const std::span<uint8_t> header(bytes, headerSize);
    buildFreshHeader(header, blockSize);
    return env().write(memo, 0, header.data(), header.size()) ==
           static_cast<int64_t>(header.size());
}

}  // namespace

bool writeCreatedHeader(platform::Handle memo, uint16_t blockSize) {
    return writeFresh(memo, kCreatedHeaderSize, blockSize);
}

bool writeEmptiedHeader(platform::Handle memo, uint16_t blockSize) {
    // Cut first: between the two steps the old next free block lies beyond the end of the
    // file, which places nothing over anything; the other way round a fresh next free block
    // would point into the old values.
    return env().truncate(memo, kEmptiedHeaderSize) &&
           writeFresh(memo, kEmptiedHeaderSize, blockSize);
}

Result readBlockSize(platform::Handle memo, uint16_t* blockSize, bool* nextFreeFitsFile) {
    // The size before the header: in shared use another program may be placing a value
    // now, without the lock this opening does not take. It advances the next free block
    // before it writes the value, so a size taken first never lies beyond a next free block
    // read after it.
    uint64_t size = 0;
    env().setLastError(0);
    if (!env().size(memo, &size)) return Result::ReadFailed;
    uint8_t bytes[kHeaderFieldsSize];
    const int64_t n = env().read(memo, 0, bytes, sizeof bytes);
    if (n < 0) return Result::ReadFailed;
    if (n != static_cast<int64_t>(sizeof bytes)) return Result::Corrupt;
    const FileHeader header = parseFileHeader(bytes);
    *blockSize = blockSizeOf(header);
    if (*blockSize == 0 || *blockSize > kMaxBlockSize) return Result::Corrupt;
    *nextFreeFitsFile = nextFreeFits(header.nextFree, *blockSize, size);
    return Result::Ok;
}

}  // namespace cf::fpt
