// create and info.
#include <cstdio>
#include <string>

#include "engine/commands.h"
#include "engine/date.h"
#include "platform/env.h"
#include "tools/dbfutil/file_names.h"
#include "tools/dbfutil/subcommands.h"

namespace cf::dbfutil {
namespace {

// Cuts at each separator and keeps empty parts, so a text without the separator comes back as one
// part.
std::vector<std::string> split(const std::string& s, char by) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Going on to i == s.size() pushes the last part, which has no separator after it.
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == by) {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// The limit of six digits keeps std::stol within range, and the digit test keeps it from throwing
// on other text. A caller's value stays as it was when this returns false.
bool parseCount(const std::string& s, long* out) {
    if (s.empty() || s.size() > 6) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    *out = std::stol(s);
    return true;
}

// A byte is 0 to 255, so -1 cannot be mistaken for a version. It stands both for a file that does
// not open and for one with no first byte; the handle is closed before either result of the read
// is returned.
int versionByte(const std::string& path) {
    platform::Env& env = platform::env();
    const platform::Handle h = env.open(path, platform::Access::ReadOnly, platform::Share::Shared);
    if (h == platform::kInvalidHandle) return -1;
    unsigned char b = 0;
    const int64_t n = env.read(h, 0, &b, 1);
    env.close(h);
    return n == 1 ? b : -1;
}

}  // namespace

// Checks only the form of each argument: three or four parts, a name, a type of one character and
// numbers made of digits. The type letter and the widths go on to DBCREATE as typed.
int runCreate(const Options& options) {
    if (options.positional.size() < 2) fail("create needs a table and at least one field");
    Array structure;
    for (size_t i = 1; i < options.positional.size(); ++i) {
        const auto parts = split(options.positional[i], ':');
        // Declared inside the loop so that decimals is 0 again for each field that gives no fourth
        // part.
        long length = 0, decimals = 0;
        if (parts.size() < 3 || parts.size() > 4 || parts[0].empty() || parts[1].size() != 1 ||
            !parseCount(parts[2], &length) ||
            (parts.size() == 4 && !parseCount(parts[3], &decimals)))
            fail("a field is NAME:TYPE:LEN[:DEC], not " + options.positional[i]);
        structure.push_back(Value::array({Value::string(parts[0]), Value::string(parts[1]),
                                          Value::integer(length), Value::integer(decimals)}));
    }
    const Value driver = options.driver.empty() ? Value() : Value::string(options.driver);
    if (!DBCREATE(Value::string(options.positional[0]), Value::array(structure), driver))
        fail("cannot create " + options.positional[0]);
    return 0;
}

// Works in two stages: everything the engine knows is gathered while the session is open, then the
// version byte is read from the file itself and the report is printed. The results are declared
// before the inner block because they must outlive the session.
int runInfo(const Options& options) {
    if (options.positional.size() != 1) fail("info needs a table");
    const std::string table = options.positional[0];
    std::string driver, updated;
    long records = 0, header = 0, record = 0;
    std::vector<FieldShape> fields;
    {
        TableSession session(table, options);
        driver = RDDNAME().asString();
        records = static_cast<long>(__LASTREC().asInteger());
        header = static_cast<long>(DBINFO(Value::integer(3)).asInteger());
        record = static_cast<long>(DBINFO(Value::integer(7)).asInteger());
        const Value date = DBINFO(Value::integer(4));
        // Day number 0 is the empty date; it leaves updated empty, and the report then shows "-".
        if (date.isDate() && date.asDate() > 0) {
            const CivilDate c = civilFromJulian(date.asDate());
            char text[16];
            // A date such as 2024-03-05 takes ten characters and the closing zero, well within the
            // 16.
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", c.year, c.month, c.day);
            updated = text;
        }
        // A copy, since the last loop prints the fields after the session is gone.
        fields = session.fields();
    }
    // Read once the table is closed again: an exclusive open admits no other reader.
    const std::string path = tableFileName(table);
    const int version = versionByte(path);
    std::printf("driver: %s\n", driver.c_str());
    // An unreadable version shows as 0x00; -1 printed with %X would come out as FFFFFFFF.
    std::printf("version: 0x%02X\n", version < 0 ? 0 : version);
    std::printf("records: %ld\n", records);
    std::printf("header length: %ld\n", header);
    std::printf("record length: %ld\n", record);
    std::printf("last update: %s\n", updated.empty() ? "-" : updated.c_str());
    // The name follows from the version alone, without a look at whether the file exists; a
    // version of -1 gives "-".
    std::printf("memo file: %s\n", memoFileName(path, version).c_str());
    for (const FieldShape& f : fields)
        std::printf("%s %c %d %d\n", f.name.c_str(), f.type, f.length, f.decimals);
    return 0;
}

}  // namespace cf::dbfutil
