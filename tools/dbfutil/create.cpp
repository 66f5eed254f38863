// create: a new table from NAME:TYPE:LEN[:DEC] arguments, each checked before anything is
// written, so that the table made is one that every reader can open. An existing table is
// replaced only when --replace asks for it, and then with its memo file and production bag.
#include <string>
#include <vector>

#include "engine/commands.h"
#include "engine/nation_upper.h"
#include "engine/windows1252.h"
#include "platform/env.h"
#include "tools/dbfutil/driver_choice.h"
#include "tools/dbfutil/file_names.h"
#include "tools/dbfutil/subcommands.h"

namespace cf::dbfutil {
namespace {

// Empty parts are kept, so "A::5" gives three parts and an empty text gives one. That lets the
// caller tell a missing part from an empty one.
std::vector<std::string> split(const std::string& s, char by) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The loop runs one step past the last character to push the final part; the size test comes
    // first, so s[i] is not read there.
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == by) {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// Accepts one to six digits and nothing else, no sign or blank. Six digits fit any long, so
// std::stol cannot overflow, and out is left alone on failure.
bool parseCount(const std::string& s, long* out) {
    if (s.empty() || s.size() > 6) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    *out = std::stol(s);
    return true;
}

// The widest record: the record length is a 16-bit number.
constexpr long kMaxRecordLength = 65535;
// Counted in the table's bytes. A DBF field descriptor has 11 bytes for the name, the last one for
// a closing zero.
constexpr size_t kMaxNameLength = 10;

struct NewField {
    std::string name;  // in the table's bytes, upper case
    char type;
    long length, decimals;
};

// One NAME:TYPE:LEN[:DEC] argument, or the end of the program with the reason.
NewField newField(const std::string& argument) {
    const auto parts = split(argument, ':');
    NewField f{};
    if (parts.size() < 3 || parts.size() > 4 || parts[1].size() != 1 ||
        !parseCount(parts[2], &f.length) ||
        (parts.size() == 4 && !parseCount(parts[3], &f.decimals)))
        fail("a field is NAME:TYPE:LEN[:DEC], not " + argument);
    const std::string& shown = parts[0];
    if (shown.empty()) fail("a field needs a name: " + argument);
    if (windows1252FromUtf8Exactly(shown, &f.name) != std::string::npos)
        fail("the field name " + shown + " holds a character that Windows-1252 cannot hold");
    for (char c : f.name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            fail("the field name " + shown + " holds a control character");
    // The engine takes a name up to its first blank: "A B" would quietly become "A".
    if (f.name.find(' ') != std::string::npos)
        fail("the field name \"" + shown + "\" holds a blank, which a field name cannot");
    if (f.name.size() > kMaxNameLength)
        fail("the field name " + shown + " is longer than 10 characters");
    f.name = asciiUpper(f.name);
    f.type = asciiUpper(parts[1])[0];
    const std::string what = "the field " + shown + ": ";
    switch (f.type) {
        case 'N':
            if (f.length < 1 || f.length > 255) fail(what + "a numeric field is 1 to 255 wide");
            if (f.decimals > 0 && f.decimals + 2 > f.length)
                fail(what + std::to_string(f.decimals) + " decimals leave no room for the point " +
                     "and a digit in a width of " + std::to_string(f.length));
            break;
        case 'C':
            if (f.length < 1 || f.length > kMaxRecordLength - 1)
                fail(what + "a character field is 1 to 65534 long");
            break;
        case 'D':
        case 'L':
        case 'M': {
            const long width = f.type == 'D' ? 8 : f.type == 'L' ? 1 : 10;
            if (f.length != width)
                fail(what + "a field of type " + std::string(1, f.type) + " is " +
                     std::to_string(width) + " wide");
            break;
        }
        default:
            fail(what + "unknown type " + parts[1] + " (C, N, D, L or M)");
    }
    if (f.type != 'N' && f.decimals != 0) fail(what + "only numeric fields have decimals");
    return f;
}

}  // namespace

int runCreate(const Options& options) {
    if (options.positional.size() < 2) fail("create needs a table and at least one field");
    std::vector<NewField> fields;
    long recordLength = 1;
    for (size_t i = 1; i < options.positional.size(); ++i) {
        const NewField f = newField(options.positional[i]);
        for (const NewField& before : fields)
            if (before.name == f.name) fail("two fields are named " + utf8FromWindows1252(f.name));
        recordLength += f.length;
        fields.push_back(f);
    }
    if (recordLength > kMaxRecordLength)
        fail("the record would be " + std::to_string(recordLength) +
             " bytes long, more than 65535");
    Array structure;
    for (const NewField& f : fields)
        structure.push_back(
            Value::array({Value::string(f.name), Value::string(std::string(1, f.type)),
                          Value::integer(f.length), Value::integer(f.decimals)}));
    // The files of a table already there: the creation would empty it and leave its memo
    // file and production bag beside a table they no longer belong to.
    const std::string path = tableFileName(options.positional[0]);
    platform::Env& env = platform::env();
    std::string oldMemo, oldBag;
    if (env.exists(path)) {
        if (!options.replace)
            fail(utf8FromWindows1252(path) +
                 " exists; --replace replaces it, its memo file and its production bag");
        oldMemo = memoFileName(path, versionByte(path));
        oldBag = productionBag(options.positional[0]);
    }
    const Value driver =
        options.driver.empty() ? Value() : Value::string(knownDriverName(options.driver));
    if (!DBCREATE(Value::string(options.positional[0]), Value::array(structure), driver))
        fail("cannot create " + options.positional[0]);
    // Removed once the new table stands, so that a creation that fails leaves the old table
    // whole. A memo file of the same name as the new table's is the new table's own.
    const std::string newMemo = memoFileName(path, versionByte(path));
    for (const std::string& old : {oldMemo, oldBag})
        if (!old.empty() && old != "-" && old != newMemo && env.exists(old) && !env.remove(old))
            fail("the table is created, but " + utf8FromWindows1252(old) +
                 " of the table it replaces cannot be removed (DOS Error " +
                 std::to_string(env.lastError()) + ")");
    return 0;
}

}  // namespace cf::dbfutil
