/*
 * Prepares and inspects the data of the memo tests without going through the driver under test.
 * Byte strings and big-endian helpers feed MemoImage, which lays out a whole memo file in memory,
 * while patch changes single bytes on disk. The pointer of a field is read from the current area's
 * record buffer, so it shows an assignment before it is committed. SetUp installs a hook that
 * counts pending events in the fixture, and TearDown has to remove it because it captures the
 * fixture.
 */
#include "tests/drivers/fpt_fixture.h"

#include <cstring>
#include <fstream>

#include "drivers/dbf/fields.h"
#include "engine/events.h"
#include "engine/names.h"
#include "engine/workareas.h"

namespace cf::test {

std::string everyByte(size_t length, uint8_t seed) {
    // An odd step meets each of the 256 values once per 256 bytes.
    std::string out(length, '\0');
    // Adding i / 256 shifts each run of 256 bytes by one, so that exchanged or repeated runs show
    // up in a comparison.
    for (size_t i = 0; i < length; ++i)
        out[i] = static_cast<char>(static_cast<uint8_t>(i * 0x4B + i / 256 + seed));
    const char start[] = {seed % 2 ? '\0' : '\x1A', seed % 2 ? '\x1A' : '\0'};
    for (size_t i = 0; i < length && i < sizeof start; ++i)
        out[i] = start[i];
    return out;
}

uint32_t be32At(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<uint8_t>(b.at(at + i));
    return v;
}

void putBe32(std::string& b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

std::string MemoImage::bytes() const {
    std::string out(headerSize, '\0');
    putBe32(out, 0, nextFree);
    putBe32(out, 4, blockSizeField);
    // Only the low 16 bits count as the block size, though the whole field is written: 0x12340040
    // places values by 64 bytes.
    const uint32_t blockSize = blockSizeField & 0xFFFF;
    for (const Entry& e : values) {
        const size_t at = size_t{e.block} * blockSize;
        std::string value(8, '\0');
        putBe32(value, 0, e.type);
        // A length of zero or more is written as given, even if it contradicts the data, which is
        // how tests build damaged headers.
        putBe32(
            value, 4,
            e.length < 0 ? static_cast<uint32_t>(e.data.size()) : static_cast<uint32_t>(e.length));
        value += e.data;
        // Growing fills the gap before a value with zeros; an entry over earlier bytes replaces
        // them.
        if (out.size() < at + value.size()) out.resize(at + value.size(), '\0');
        out.replace(at, value.size(), value);
    }
    return out;
}

int64_t QuietEnv::read(platform::Handle h, uint64_t offset, void* buffer, size_t length) {
    // Recorded before forwarding, so a read that fails is listed too, with the length asked for.
    reads.push_back({h, offset, length});
    return FaultEnv::read(h, offset, buffer, length);
}

void FptTest::SetUp() {
    DbfTest::SetUp();
    driver_ = "FXDBF";
    setPendingEventsHook([this] { ++events_; });
}

void FptTest::TearDown() {
    setPendingEventsHook(nullptr);
    DbfTest::TearDown();
}

uint64_t FptTest::pointer(const char* field) const {
    DBFAREA* a = current();
    EXPECT_TRUE(a->bufferValid);
    // An unknown field is a test failure and answers 0.
    for (uint16_t i = 0; i < a->uiFieldCount; ++i) {
        if (a->lpFields[i].name->name != field) continue;
        return dbf::decodeMemoBlock({a->recordBuffer + a->fieldOffsets[i], a->lpFields[i].length});
    }
    ADD_FAILURE() << "no field " << field;
    return 0;
}

void FptTest::patch(const std::string& name, size_t offset, const std::string& bytes) const {
    std::fstream f(path(name), std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(f.good()) << name;
}

}  // namespace cf::test
