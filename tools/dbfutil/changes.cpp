// append, import, put, delete, recall, pack and zap. Each opens the order bag beside the
// table (or the one of --bag), so that its keys follow the changes. Values are checked before
// anything is written (checked_values.h).
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>

#include "engine/commands.h"
#include "tools/dbfutil/checked_values.h"
#include "tools/dbfutil/csv.h"
#include "tools/dbfutil/subcommands.h"

namespace cf::dbfutil {
namespace {

const std::string& recordArgument(const Options& options, size_t index) {
    if (options.positional.size() <= index) fail("a record number is needed");
    return options.positional[index];
}

void appendRecord(const TableSession&) {
    if (!DBAPPEND()) fail("cannot append: the table is locked by another program");
}

// Writes checked values into the record just appended. Checked values fail only on the files
// (a full disk); the program then ends with the engine's message. The record is taken back,
// so that the table keeps the records it had (in shared use the table's journal takes it back
// with the failed write); a record that other programs may still see is marked deleted
// instead, and no half-written record stays live.
void writeAppended(const TableSession& session, const std::vector<CheckedValue>& values) {
    std::string message;
    {
        // Ended before the program ends, as in put.
        CaughtFailures caught;
        if (writeValues(values)) return;
        const int64_t appended = __RECNO().asInteger();
        const std::string recNo = std::to_string(appended);
        // In shared use the table's journal took the record back with the values whose write
        // failed when it is no longer in the file.
        const bool takenBack = session.takeBackAppended() || __LASTREC().asInteger() < appended;
        if (!takenBack) DBDELETE();
        message = caught.message() + "; the appended record " + recNo +
                  (takenBack ? " is taken back" : " is marked deleted");
    }
    fail(message);
}

// Changes one existing record under its lock.
int changeRecord(const Options& options, const std::function<void(TableSession&)>& change) {
    if (options.positional.empty()) fail("a table is needed");
    TableSession session(options.positional[0], options, Orders::Keep);
    session.gotoRecord(recordArgument(options, 1));
    session.lockCurrent();
    change(session);
    DBCOMMIT();
    return 0;
}

int wholeTable(const Options& options, bool (*operation)()) {
    if (options.positional.size() != 1) fail("a table is needed");
    TableSession session(options.positional[0], options, Orders::Keep);
    if (!operation()) fail("the operation failed");
    return 0;
}

}  // namespace

int runAppend(const Options& options) {
    if (options.positional.empty()) fail("append needs a table");
    TableSession session(options.positional[0], options, Orders::Keep);
    std::vector<CheckedValue> values;
    for (size_t i = 1; i < options.positional.size(); ++i)
        values.push_back(checkedAssignment(session, options.positional[i], true, options));
    appendRecord(session);
    writeAppended(session, values);
    DBCOMMIT();
    std::printf("%lld\n", static_cast<long long>(__RECNO().asInteger()));
    return 0;
}

int runImport(const Options& options) {
    if (options.positional.size() != 2) fail("import needs a table and a CSV file");
    std::ifstream in(options.positional[1], std::ios::binary);
    if (!in) fail("cannot read " + options.positional[1]);
    TableSession session(options.positional[0], options, Orders::Keep);
    auto header = readCsvRow(in);
    if (!header) fail("the CSV file is empty");
    std::vector<const FieldShape*> columns;
    for (std::string name : *header) {
        if (columns.empty() && name.rfind("\xEF\xBB\xBF", 0) == 0) name = name.substr(3);
        const FieldShape* f = session.field(name);
        if (!f) fail("no field " + name);
        columns.push_back(f);
    }
    const std::streampos firstRow = in.tellg();
    // The values of one row, or the end of the program naming the row and the reason.
    const auto rowValues = [&](const CsvRow& row, long number) {
        std::vector<CheckedValue> values;
        for (size_t i = 0; i < columns.size() && i < row.size(); ++i) {
            std::string reason;
            auto value = checkedText(session, *columns[i], row[i], true, options, &reason);
            if (!value) fail("row " + std::to_string(number) + ": " + reason);
            values.push_back(*value);
        }
        return values;
    };
    const auto isBlankLine = [](const CsvRow& row) { return row.size() == 1 && row[0].empty(); };
    // Every row is checked before the first is appended, so that a bad row changes nothing.
    long rows = 0;
    while (auto row = readCsvRow(in))
        if (!isBlankLine(*row)) rowValues(*row, ++rows);
    in.clear();
    in.seekg(firstRow);
    const auto started = std::chrono::steady_clock::now();
    auto lastReport = started;
    long count = 0;
    while (auto row = readCsvRow(in)) {
        if (isBlankLine(*row)) continue;
        const std::vector<CheckedValue> values = rowValues(*row, count + 1);
        appendRecord(session);
        writeAppended(session, values);
        ++count;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastReport >= std::chrono::seconds(1)) {
            std::fprintf(stderr, "\r%ld of %ld records...", count, rows);
            lastReport = now;
        }
    }
    if (lastReport != started) std::fprintf(stderr, "\r%ld records.          \n", count);
    DBCOMMIT();
    std::printf("%ld\n", count);
    return 0;
}

int runPut(const Options& options) {
    return changeRecord(options, [&](TableSession& session) {
        std::vector<CheckedValue> values;
        for (size_t i = 2; i < options.positional.size(); ++i)
            values.push_back(checkedAssignment(session, options.positional[i], false, options));
        // The record's bytes as they were, to put back when a write fails (a memo field then
        // points to its old value again).
        const std::string before = session.recordBytes();
        std::string message;
        {
            // Ended before the program ends: the closing writes must not run as caught ones
            // (a key taken then would find the caught failure's break still pending).
            CaughtFailures caught;
            if (writeValues(values)) return;
            const bool restored = session.putRecordBytes(before);
            message =
                caught.message() + (restored ? "; the record is left as it was"
                                             : "; the record could not be put back as it was");
        }
        fail(message);
    });
}

int runDelete(const Options& options) {
    return changeRecord(options, [](TableSession&) { DBDELETE(); });
}

int runRecall(const Options& options) {
    return changeRecord(options, [](TableSession&) { DBRECALL(); });
}

int runPack(const Options& options) {
    return wholeTable(options, &__DBPACK);
}
int runZap(const Options& options) {
    return wholeTable(options, &__DBZAP);
}

}  // namespace cf::dbfutil
