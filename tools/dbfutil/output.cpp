// dump and get. dump lists the records by record number, or in the order of --tag.
#include <cstdio>

#include "engine/commands.h"
#include "engine/windows1252.h"
#include "tools/dbfutil/csv.h"
#include "tools/dbfutil/sha256.h"
#include "tools/dbfutil/subcommands.h"

namespace cf::dbfutil {
namespace {

// Every byte of the line, zero bytes of binary values among them.
void writeLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
}

}  // namespace

int runDump(const Options& options) {
    if (options.positional.size() != 1) fail("dump needs a table");
    TableSession session(options.positional[0], options, Orders::Keep, Use::Read);
    CsvRow header{"_recno", "_deleted"};
    for (const FieldShape& f : session.fields())
        header.push_back(f.label);
    writeLine(csvLine(header));
    const auto printCurrent = [&] {
        const bool deleted = __DELETED();
        if (deleted && !options.deleted) return;
        CsvRow row{std::to_string(__RECNO().asInteger()), deleted ? "T" : "F"};
        for (const FieldShape& f : session.fields()) {
            const Value v = FIELDGET(Value::string(f.name));
            if (session.holdsNoValue(f))
                row.emplace_back();
            else if (f.type == 'M' && options.memo == "len")
                row.push_back(std::to_string(v.asString().size()));
            else if (f.type == 'M' && options.memo == "sha256")
                row.push_back(sha256Hex(v.asString()));
            else
                row.push_back(textOfValue(v, f));
        }
        writeLine(csvLine(row));
    };
    const int64_t count = __LASTREC().asInteger();
    if (options.tag.empty()) {
        for (int64_t n = 1; n <= count; ++n) {
            DBGOTO(Value::integer(n));
            printCurrent();
        }
        return 0;
    }
    session.focusTag(windows1252FromUtf8(options.tag));
    DBGOTOP();
    // A tag holds at most one key per record: more steps than that mean a damaged bag.
    for (int64_t n = 0; !__EOF(); ++n) {
        if (n >= count) fail("the tag " + options.tag + " does not end");
        printCurrent();
        DBSKIP();
    }
    return 0;
}

int runGet(const Options& options) {
    if (options.positional.size() != 3) fail("get needs a table, a record number and a field");
    TableSession session(options.positional[0], options, Orders::None, Use::Read);
    session.gotoRecord(options.positional[1]);
    const FieldShape* f = session.field(options.positional[2]);
    if (!f) fail("no field " + options.positional[2]);
    const Value v = FIELDGET(Value::string(f->name));
    // The field's bytes exactly: texts as stored, the other types as dump prints them.
    const std::string bytes = v.isString()               ? v.asString()
                              : session.holdsNoValue(*f) ? std::string()
                                                         : textOfValue(v, *f);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    return 0;
}

}  // namespace cf::dbfutil
