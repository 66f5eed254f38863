// Opens a table with the FXDBF driver beside each input taken as its ".fpt" memo file, with
// records whose memo pointers come from the input's first bytes and from the usual first
// blocks; reads every memo value, writes values in place, at the end and empty, and reads them
// back. Memo files come from other programs: no input may crash, hang or throw, no read may
// reach beyond the file, and a value that was stored must read back exactly.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "drivers/startup.h"
#include "engine/commands.h"
#include "engine/error_launch.h"
#include "fuzz/fuzz_support.h"

namespace {

using cf::fuzz::passingHandler;
using cf::fuzz::writeFile;

const std::string& directory() {
    return cf::fuzz::scratchDirectory();
}

constexpr int kRecords = 6;

void put16(std::string& s, size_t at, unsigned v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}

// Version 0xF5, fields NU N 4 and ME M 10; record i points at the i-th pointer.
std::string table(const std::string& input) {
    std::string pointers[kRecords] = {"         8", "        16"};
    for (int i = 2; i < kRecords; ++i) {
        const size_t at = static_cast<size_t>(i - 2) * 2;
        const unsigned block = at + 1 < input.size() ? static_cast<uint8_t>(input[at]) << 8 |
                                                           static_cast<uint8_t>(input[at + 1])
                                                     : 0;
        std::string digits = std::to_string(block);
        pointers[i] = std::string(10 - digits.size(), ' ') + digits;
    }
    std::string out(32, '\0');
    out[0] = '\xF5';
    out[4] = kRecords;
    put16(out, 8, 32 + 2 * 32 + 2);
    put16(out, 10, 1 + 4 + 10);
    for (const auto& [name, type, length] : {std::tuple{"NU", 'N', 4}, std::tuple{"ME", 'M', 10}}) {
        std::string d(32, '\0');
        d.replace(0, 2, name);
        d[11] = type;
        d[16] = static_cast<char>(length);
        out += d;
    }
    out += std::string("\x0D\x00", 2);
    for (int i = 0; i < kRecords; ++i)
        out += "    " + std::to_string(i) + pointers[i];
    return out + '\x1A';
}

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// Assigns a value and, when the assignment succeeded, demands it back.
void roundTrip(const cf::Value& value) {
    if (!cf::FIELDPUT(cf::Value::string("ME"), value)) return;
    check(cf::FIELDGET(cf::Value::string("ME")).asString() == value.asString());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        cf::startTableEngine();
        return true;
    }();
    (void)started;
    cf::ERRORBLOCK(passingHandler);
    const std::string input(reinterpret_cast<const char*>(data), size);
    writeFile(directory() + "/t.dbf", table(input));
    writeFile(directory() + "/t.fpt", input);
    if (cf::DBUSEAREA(cf::Value::logical(true), cf::Value::string("FXDBF"),
                      cf::Value::string(directory() + "/t.dbf"))) {
        for (int i = 1; i <= kRecords; ++i) {
            cf::DBGOTO(cf::Value::integer(i));
            cf::FIELDGET(cf::Value::string("ME"));
            cf::takePendingBreak();
        }
        const std::string small(3, '\x1A'), large(3000, '\0');
        for (int i = 1; i <= kRecords; ++i) {
            cf::DBGOTO(cf::Value::integer(i));
            roundTrip(cf::Value::memo(i % 2 ? small : large));
            roundTrip(cf::Value::memo(i % 2 ? large : small));
            roundTrip(cf::Value::memo(""));
            cf::takePendingBreak();
        }
        cf::__DBZAP();
        cf::takePendingBreak();
        cf::DBCLOSEAREA();
    }
    cf::takePendingBreak();
    return 0;
}
