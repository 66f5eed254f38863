/*
 * Encodes and decodes the memo file's two kinds of header and does the block arithmetic for
 * placing values, all on memory and numbers passed in. freshNextFree serves two sides:
 * buildFreshHeader stores its result, and nextFreeFits recognises that result when it checks a
 * header.
 */
#include "drivers/fxdbf/fpt_format.h"

#include <algorithm>

namespace cf::fpt {

uint32_t readU32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

void writeU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

FileHeader parseFileHeader(std::span<const uint8_t, kHeaderFieldsSize> b) {
    return {readU32(&b[kNextFreeOffset]), readU32(&b[kBlockSizeOffset])};
}

void buildFileHeaderFields(const FileHeader& h, std::span<uint8_t, kHeaderFieldsSize> b) {
    writeU32(&b[kNextFreeOffset], h.nextFree);
    writeU32(&b[kBlockSizeOffset], h.blockSizeField);
}

uint16_t blockSizeOf(const FileHeader& h) {
    return static_cast<uint16_t>(h.blockSizeField & 0xFFFF);
}

ValueHeader parseValueHeader(std::span<const uint8_t, kValueHeaderSize> b) {
    return {readU32(&b[kValueTypeOffset]), readU32(&b[kValueLengthOffset])};
}

void buildValueHeader(const ValueHeader& h, std::span<uint8_t, kValueHeaderSize> b) {
    writeU32(&b[kValueTypeOffset], h.type);
    writeU32(&b[kValueLengthOffset], h.length);
}

uint64_t blocksFor(uint64_t length, uint16_t blockSize) {
    // Rounds up with the value header included: for 64-byte blocks, 56 data bytes give 127 / 64 =
    // 1 block and 57 give 2.
    return (length + kValueHeaderSize + blockSize - 1) / blockSize;
}

uint64_t blockOffset(uint64_t block, uint16_t blockSize) {
    return block * blockSize;
}

uint32_t freshNextFree(size_t headerSize, uint16_t blockSize) {
    return blockSize > headerSize ? 1 : static_cast<uint32_t>(headerSize / blockSize);
}

bool nextFreeFits(uint64_t nextFree, uint16_t blockSize, uint64_t fileSize) {
    // Comes first because the divisions by blockSize below need it to be nonzero.
    if (blockSize == 0 || blockSize > kMaxBlockSize) return false;
    const uint64_t at = blockOffset(nextFree, blockSize);
    if (at < kHeaderFieldsSize) return false;
    if (at < fileSize) {
        // With 1000-byte blocks a created header gives 1024 / 1000 = 1, so offset 1000 lies inside
        // the header, yet it is accepted while the file is no longer than 1024 bytes.
        const bool freshCreated = fileSize <= kCreatedHeaderSize &&
                                  nextFree == freshNextFree(kCreatedHeaderSize, blockSize);
        const bool freshEmptied = fileSize <= kEmptiedHeaderSize &&
                                  nextFree == freshNextFree(kEmptiedHeaderSize, blockSize);
        return freshCreated || freshEmptied;
    }
    const uint64_t reach = blockOffset(blocksFor(UINT32_MAX, blockSize), blockSize);
    // The subtraction cannot wrap, since at is not below fileSize here.
    return at - fileSize <= reach;
}

void buildFreshHeader(std::span<uint8_t> bytes, uint16_t blockSize) {
    std::fill(bytes.begin(), bytes.end(), uint8_t{0});
    const FileHeader h{freshNextFree(bytes.size(), blockSize), blockSize};
    buildFileHeaderFields(h, bytes.first<kHeaderFieldsSize>());
    // The shorter header ends where the signature would begin, so there is no room for it.
    if (bytes.size() >= kCreatedHeaderSize)
        std::copy(kSignature.begin(), kSignature.end(), bytes.begin() + kSignatureOffset);
}

}  // namespace cf::fpt
