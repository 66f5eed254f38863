// What the FXDBF driver's tests share: the DBF fixture with the FXDBF driver, memo values
// that hold every byte value, the memo pointer of a field, memo files written byte by byte
// from the format's layout (independently of the driver), and an environment that counts
// what reaches the memo file instead of sleeping between lock attempts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drivers/fxdbf/fpt_area.h"
#include "engine/workareas.h"
#include "platform/fault_env.h"
#include "tests/drivers/dbf_fixture.h"

namespace cf::test {

// `length` bytes running through every byte value; 0x1A and 0x00 come first (in an order that
// the seed's parity chooses), so that even a value of one or two bytes holds them. `seed`
// shifts the run, so that values of one length differ.
std::string everyByte(size_t length, uint8_t seed = 0);

uint32_t be32At(const std::string& bytes, size_t offset);
void putBe32(std::string& bytes, size_t offset, uint32_t v);

// A memo file built from the layout: the 8 header fields, zeros up to headerSize, and each
// value's 8-byte header and data at block * blockSize (the file ends after the last data).
struct MemoImage {
    uint32_t nextFree = 8;
    uint32_t blockSizeField = 64;
    size_t headerSize = 512;
    struct Entry {
        uint32_t block;
        std::string data;
        uint32_t type = 1;
        int64_t length = -1;  // -1: the data's length
    };
    std::vector<Entry> values;

    std::string bytes() const;
};

// Forwards everything to the real system (through FaultEnv, so that faults can be armed) but
// sleeps no time: it counts the pauses, and the bytes read from each offset.
class QuietEnv : public platform::FaultEnv {
public:
    void sleepMilliseconds(uint32_t ms) override { sleeps.push_back(ms); }
    int64_t read(platform::Handle h, uint64_t offset, void* buffer, size_t length) override;

    std::vector<uint32_t> sleeps;
    struct Read {
        platform::Handle handle;
        uint64_t offset;
        size_t length;
    };
    std::vector<Read> reads;
};

class FptTest : public DbfTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The memo pointer that the current record's field holds.
    uint64_t pointer(const char* field) const;
    std::string memoBytes(const std::string& table) const { return bytesOf(table + ".fpt"); }
    // Replaces bytes of a closed file.
    void patch(const std::string& name, size_t offset, const std::string& bytes) const;

    // Pending events that ran while the engine waited.
    int events_ = 0;
};

}  // namespace cf::test
