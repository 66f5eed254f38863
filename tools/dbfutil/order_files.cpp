// tags and check over DBFNTX order files: each --bag names one ".ntx" file, whose header
// tells its key, condition and flags, and which the checker walks page by page.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "drivers/dbf/file_names.h"
#include "drivers/ntx/ntx_check.h"
#include "engine/commands.h"
#include "engine/windows1252.h"
#include "engine/workareas.h"
#include "tools/dbfutil/steady_look.h"
#include "tools/dbfutil/subcommands.h"

namespace cf::dbfutil {
namespace {

std::string orderFileName(const std::string& bag) {
    return files::resolveFileName(bag, ".ntx");
}

std::string printable(const std::string& text) {
    return utf8FromWindows1252(text);
}

// Each order file of --bag checked against the table's records; the files stay closed in the
// work area, the checker reads them itself.
std::vector<ntx::CheckResult> checkOrderFiles(const std::string& table, const Options& options) {
    if (options.bags.empty()) fail("no order file: DBFNTX needs --bag FILE.ntx");
    Options tableOnly = options;
    tableOnly.bags.clear();
    tableOnly.bag.clear();
    TableSession session(table, tableOnly, Orders::None, Use::Read);
    Area* area = currentArea();
    std::vector<ntx::CheckResult> results;
    for (const std::string& bag : options.bags) {
        // Beside shared writers each file is read under its order lock, as the bag is under
        // the bag lock.
        results.push_back(ntx::checkOrderFile(
            orderFileName(bag),
            [area](const ntx::Header& header, auto* keys) {
                return ntx::tableKeysOf(area, header, keys);
            },
            options.shared));
    }
    return results;
}

// The faults of each order file that has some, on standard error; whether there were none.
bool reportOrderFaults(const Options& options, const std::vector<ntx::CheckResult>& results) {
    bool ok = true;
    for (size_t i = 0; i < results.size(); ++i) {
        if (results[i].ok()) continue;
        std::fprintf(stderr, "dbfutil: %s: %s\n", orderFileName(options.bags[i]).c_str(),
                     printable(results[i].faults.front()).c_str());
        ok = false;
    }
    return ok;
}

}  // namespace

int runOrderFileTags(const Options& options) {
    if (options.positional.size() != 1) fail("tags needs a table");
    // The headers are read before the table opens the files for itself alone.
    std::vector<ntx::Header> headers;
    for (const std::string& bag : options.bags)
        headers.push_back(ntx::checkOrderFile(orderFileName(bag)).header);
    TableSession session(options.positional[0], options, Orders::Needed);
    for (size_t n = 1; n <= options.bags.size(); ++n) {
        const ntx::Header& header = headers[n - 1];
        const Value order = Value::integer(static_cast<int64_t>(n));
        ORDSETFOCUS(order);
        std::printf("%s\t%s\t%s\t%s\t%s\t%lld\n", printable(ORDNAME(order).asString()).c_str(),
                    printable(header.keyText).c_str(), printable(header.forText).c_str(),
                    header.unique ? "T" : "F", header.descending ? "T" : "F",
                    static_cast<long long>(ORDKEYCOUNT().asInteger()));
    }
    return 0;
}

int runOrderFileCheck(const Options& options) {
    if (options.positional.size() != 1) fail("check needs a table");
    const std::vector<ntx::CheckResult> results = steadyLook(
        options.shared, [&] { return checkOrderFiles(options.positional[0], options); },
        [](const std::vector<ntx::CheckResult>& all) {
            return std::all_of(all.begin(), all.end(),
                               [](const ntx::CheckResult& r) { return r.ok(); });
        });
    const bool ok = reportOrderFaults(options, results);
    for (size_t i = 0; i < results.size(); ++i) {
        if (!results[i].ok()) continue;
        const std::string path = orderFileName(options.bags[i]);
        const ntx::Header& header = results[i].header;
        const std::string name =
            header.orderName.empty() ? files::splitFileName(path).base : header.orderName;
        std::printf("%s\t%llu\n", printable(name).c_str(),
                    static_cast<unsigned long long>(results[i].keyCount));
    }
    return ok ? 0 : 1;
}

int repairOrderFiles(const std::string& table, const Options& options) {
    const std::vector<ntx::CheckResult> before = checkOrderFiles(table, options);
    bool damaged = false;
    for (size_t i = 0; i < before.size(); ++i) {
        const std::string path = orderFileName(options.bags[i]);
        if (before[i].ok()) continue;
        damaged = true;
        // A rebuild takes the order's key and condition from its header.
        if (!before[i].headerRead) {
            reportOrderFaults(options, before);
            fail(path + ": its header is damaged, so its key cannot be told; left as it is " +
                 "(move it away and create the order again with index)");
        }
    }
    if (!damaged) {
        for (const std::string& bag : options.bags)
            std::printf("%s: no damage found\n", orderFileName(bag).c_str());
        return 0;
    }
    {
        // Each damaged order is made anew from its header's key, condition and flags (a new
        // file renamed over the old one once whole), whatever the driver makes of its tree.
        Options tableOnly = options;
        tableOnly.bags.clear();
        tableOnly.bag.clear();
        TableSession session(table, tableOnly, Orders::None);
        for (size_t i = 0; i < before.size(); ++i) {
            if (before[i].ok()) continue;
            const ntx::Header& h = before[i].header;
            if (!h.forText.empty() || h.descending) {
                // The order-condition arguments by position: 1 FOR text, 11 descending.
                Array conditions(11);
                if (!h.forText.empty()) conditions[0] = Value::string(h.forText);
                conditions[10] = Value::logical(h.descending);
                ORDCONDSET(conditions);
            }
            if (!ORDCREATE(Value::string(orderFileName(options.bags[i])),
                           Value::string(h.orderName), Value::string(h.keyText), Value(),
                           Value::logical(h.unique)))
                fail("cannot rebuild " + orderFileName(options.bags[i]));
        }
    }
    if (!reportOrderFaults(options, checkOrderFiles(table, options))) {
        std::fprintf(stderr, "dbfutil: still damaged after the rebuild\n");
        return 1;
    }
    for (size_t i = 0; i < before.size(); ++i) {
        if (!before[i].ok())
            std::printf("%s: rebuilt from the table\n", orderFileName(options.bags[i]).c_str());
    }
    return 0;
}

}  // namespace cf::dbfutil
