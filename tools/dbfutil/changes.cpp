// append, import, put, delete, recall, pack and zap. Each opens the order bag beside the
// table (or the one of --bag), so that its keys follow the changes. Values are checked before
// anything is written (checked_values.h).
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>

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

// Appends a record and writes checked values into it. Checked values fail only on the files
// (a full disk): the failure's message is answered, the program goes on. The record is taken
// back, so that the table keeps the records it had (in shared use while it is still the last
// one: the table's journal took back its values with the failed write); a record that other
// programs appended after is marked deleted instead, and no half-written record stays live. A
// table locked by another program ends the program.
std::optional<std::string> appendRecord(const TableSession& session,
                                        const std::vector<CheckedValue>& values) {
    // Ended before the program ends, as in put.
    CaughtFailures caught;
    const bool appended = DBAPPEND();
    if (appended && caught.message().empty() && writeValues(values)) return std::nullopt;
    if (caught.message().empty()) fail("cannot append: the table is locked by another program");
    if (!appended) return caught.message();
    const int64_t appendedNo = __RECNO().asInteger();
    const std::string recNo = std::to_string(appendedNo);
    // The table's journal took the record back with the values whose write failed when it is
    // no longer in the file.
    const bool takenBack = session.takeBackAppended() || __LASTREC().asInteger() < appendedNo;
    if (!takenBack) DBDELETE();
    return caught.message() + "; the appended record " + recNo +
           (takenBack ? " is taken back" : " is marked deleted");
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

// Ends an import that a failed write stopped, with one message: the failure and how many rows
// the table holds. A failed write takes its change back at once, so the rows are counted
// before the closing, which a full disk may fail too (quietly: the failure is told once).
[[noreturn]] void importFailed(TableSession& session, const std::string& failure, long before,
                               long rows) {
    long stored = 0;
    {
        CaughtFailures counting;
        // A row whose change failed and is still held (the failure came from its commit, or
        // from the next append that wrote it) is given up now, as the closing would give it
        // up: it is no row stored, and going to the records to count them must not try it
        // again.
        session.takeBackFailedAppend();
        // A record marked deleted in shared use is a row taken back, not one stored.
        for (long n = before + 1; n <= __LASTREC().asInteger(); ++n) {
            DBGOTO(Value::integer(n));
            if (!__DELETED()) ++stored;
        }
    }
    session.closeAfterFailure();
    fail(failure + "; " + std::to_string(stored) + " of " + std::to_string(rows) +
         " rows were stored");
}

// The start of a message about a cell of the CSV file (column from 0).
std::string csvCell(long line, size_t column) {
    return "the CSV file, " + csvPlace(line, column + 1) + ": ";
}

}  // namespace

int runAppend(const Options& options) {
    if (options.positional.empty()) fail("append needs a table");
    TableSession session(options.positional[0], options, Orders::Keep);
    std::vector<CheckedValue> values;
    for (size_t i = 1; i < options.positional.size(); ++i)
        values.push_back(checkedAssignment(session, options.positional[i], true, options));
    if (const auto failure = appendRecord(session, values)) fail(*failure);
    DBCOMMIT();
    std::printf("%lld\n", static_cast<long long>(__RECNO().asInteger()));
    return 0;
}

int runImport(const Options& options) {
    if (options.positional.size() != 2) fail("import needs a table and a CSV file");
    std::ifstream in(options.positional[1], std::ios::binary);
    if (!in) fail("cannot read " + options.positional[1]);
    TableSession session(options.positional[0], options, Orders::Keep);
    CsvReader reader(in);
    // A malformed row stops the import before anything is written, at the place it names.
    const auto nextRow = [&reader] {
        auto row = reader.next();
        if (!reader.fault().empty()) fail("the CSV file, " + reader.fault());
        return row;
    };
    auto header = nextRow();
    if (!header) fail("the CSV file is empty");
    std::vector<const FieldShape*> columns;
    for (std::string name : *header) {
        if (columns.empty() && name.rfind("\xEF\xBB\xBF", 0) == 0) name = name.substr(3);
        const std::string place = csvCell(reader.line(), columns.size());
        const FieldShape* f = session.field(name);
        if (!f) fail(place + "no field " + name);
        // Two cells of a row for one field: one of them would be dropped without a word.
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i] == f)
                fail(place + "the field " + f->label + " is named again (column " +
                     std::to_string(i + 1) + ")");
        columns.push_back(f);
    }
    const CsvReader::Mark firstRow = reader.mark();
    // The values of one row, or the end of the program naming the line, the column and the
    // reason.
    const auto rowValues = [&](const CsvRow& row) {
        if (row.size() > columns.size())
            fail(csvCell(reader.line(), columns.size()) + "a cell beyond the header's " +
                 std::to_string(columns.size()) + " columns");
        std::vector<CheckedValue> values;
        for (size_t i = 0; i < row.size(); ++i) {
            std::string reason;
            auto value = checkedText(session, *columns[i], row[i], true, options, &reason);
            if (!value) fail(csvCell(reader.line(), i) + reason);
            values.push_back(*value);
        }
        return values;
    };
    const auto isBlankLine = [](const CsvRow& row) { return row.size() == 1 && row[0].empty(); };
    // Every row is checked before the first is appended, so that a bad row changes nothing.
    long rows = 0;
    while (auto row = nextRow()) {
        if (isBlankLine(*row)) continue;
        rowValues(*row);
        ++rows;
    }
    reader.goBack(firstRow);
    const auto started = std::chrono::steady_clock::now();
    auto lastReport = started;
    const long before = __LASTREC().asInteger();
    long count = 0;
    while (auto row = nextRow()) {
        if (isBlankLine(*row)) continue;
        const std::vector<CheckedValue> values = rowValues(*row);
        if (const auto failure = appendRecord(session, values)) {
            if (lastReport != started) std::fputc('\n', stderr);
            importFailed(session, *failure, before, rows);
        }
        ++count;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastReport >= std::chrono::seconds(1)) {
            std::fprintf(stderr, "\r%ld of %ld records...", count, rows);
            lastReport = now;
        }
    }
    if (lastReport != started) std::fprintf(stderr, "\r%ld records.          \n", count);
    // The rows still held for writing reach the files here, and a full disk may stop them.
    std::string failure;
    {
        CaughtFailures caught;
        DBCOMMIT();
        failure = caught.message();
    }
    if (!failure.empty()) importFailed(session, failure, before, rows);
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
