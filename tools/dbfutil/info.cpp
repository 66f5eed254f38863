// info: the table header and the fields.
#include <cstdio>
#include <string>

#include "engine/commands.h"
#include "engine/date.h"
#include "tools/dbfutil/file_names.h"
#include "tools/dbfutil/subcommands.h"

namespace cf::dbfutil {
// Every value is gathered into locals inside the session's scope and printed after it, so a
// failure while the table is open leaves no half listing on standard output.
int runInfo(const Options& options) {
    if (options.positional.size() != 1) fail("info needs a table");
    const std::string table = options.positional[0];
    std::string driver, updated;
    long records = 0, header = 0, record = 0;
    std::vector<FieldShape> fields;
    {
        TableSession session(table, options, Orders::None, Use::Read);
        driver = RDDNAME().asString();
        records = static_cast<long>(__LASTREC().asInteger());
        // The DBINFO selectors used here are 3 for the header length, 7 for the record length and
        // 4 for the date of the last update.
        header = static_cast<long>(DBINFO(Value::integer(3)).asInteger());
        record = static_cast<long>(DBINFO(Value::integer(7)).asInteger());
        const Value date = DBINFO(Value::integer(4));
        // A value that is no date, or a date of day number 0, leaves the text empty, and an empty
        // text prints as "-".
        if (date.isDate() && date.asDate() > 0) {
            const CivilDate c = civilFromJulian(date.asDate());
            char text[16];
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", c.year, c.month, c.day);
            updated = text;
        }
        fields = session.fields();
    }
    // Read once the table is closed again: an exclusive open admits no other reader.
    const std::string path = tableFileName(table);
    const int version = versionByte(path);
    std::printf("driver: %s\n", driver.c_str());
    // A negative version prints as 0x00, while memoFileName below still gets the negative value.
    std::printf("version: 0x%02X\n", version < 0 ? 0 : version);
    std::printf("records: %ld\n", records);
    std::printf("header length: %ld\n", header);
    std::printf("record length: %ld\n", record);
    std::printf("last update: %s\n", updated.empty() ? "-" : updated.c_str());
    std::printf("memo file: %s\n", memoFileName(path, version).c_str());
    for (const FieldShape& f : fields)
        std::printf("%s %c %d %d\n", f.label.c_str(), f.type, f.length, f.decimals);
    return 0;
}

}  // namespace cf::dbfutil
