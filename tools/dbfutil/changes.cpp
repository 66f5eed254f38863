// append, import, put, delete, recall, pack and zap. Each opens the order bag beside the
// table (or the one of --bag), so that its keys follow the changes.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/commands.h"
#include "tools/dbfutil/csv.h"
#include "tools/dbfutil/subcommands.h"

namespace cf::dbfutil {
namespace {

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Assigns NAME=VALUE (or NAME=@FILE) to the current record.
void assign(const TableSession& session, const std::string& assignment) {
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) fail("expected NAME=VALUE, not " + assignment);
    const std::string name = assignment.substr(0, eq);
    const std::string text = assignment.substr(eq + 1);
    const FieldShape* f = session.field(name);
    if (!f) fail("no field " + name);
    Value value;
    if (!text.empty() && text[0] == '@') {
        value = valueOfBytes(readWholeFile(text.substr(1)), *f);
    } else {
        auto parsed = valueOfText(text, *f);
        if (!parsed) fail("\"" + text + "\" is no value for " + f->name);
        value = *parsed;
    }
    FIELDPUT(Value::string(f->name), value);
}

// An empty value for a numeric, date or logical field of an appended record leaves the field
// blank, as it was appended: a missing value stays missing (dump prints it as an empty cell).
bool staysBlank(const std::string& text, const FieldShape& f) {
    return text.empty() && (f.type == 'N' || f.type == 'F' || f.type == 'D' || f.type == 'L');
}

long recordArgument(const Options& options, size_t index) {
    if (options.positional.size() <= index) fail("a record number is needed");
    const std::string& s = options.positional[index];
    char* end = nullptr;
    const long n = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0') fail("not a record number: " + s);
    return n;
}

void appendRecord(const TableSession&) {
    if (!DBAPPEND()) fail("cannot append: the table is locked by another program");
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
    appendRecord(session);
    for (size_t i = 1; i < options.positional.size(); ++i)
        assign(session, options.positional[i]);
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
    const auto started = std::chrono::steady_clock::now();
    auto lastReport = started;
    long count = 0;
    while (auto row = readCsvRow(in)) {
        if (row->size() == 1 && (*row)[0].empty()) continue;  // a blank line
        appendRecord(session);
        for (size_t i = 0; i < columns.size() && i < row->size(); ++i) {
            if (staysBlank((*row)[i], *columns[i])) continue;
            auto value = valueOfText((*row)[i], *columns[i]);
            if (!value)
                fail("row " + std::to_string(count + 1) + ": \"" + (*row)[i] +
                     "\" is no value for " + columns[i]->name);
            FIELDPUT(Value::string(columns[i]->name), *value);
        }
        ++count;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastReport >= std::chrono::seconds(1)) {
            std::fprintf(stderr, "\r%ld records...", count);
            lastReport = now;
        }
    }
    if (lastReport != started) std::fprintf(stderr, "\r%ld records.   \n", count);
    DBCOMMIT();
    std::printf("%ld\n", count);
    return 0;
}

int runPut(const Options& options) {
    return changeRecord(options, [&](TableSession& session) {
        for (size_t i = 2; i < options.positional.size(); ++i)
            assign(session, options.positional[i]);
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
