/*
 * Finds the files that belong to a table and reads the start of its header without the engine.
 * Table names get their default extension first, and the header's version and flags then tell
 * which memo file and production bag to expect. readHead() does the one open that the header
 * readers share, and each of them decides what a failure means. The bag functions build on
 * productionBag(), which looks on disk, and a bag named in the options goes before it.
 */
#include "tools/dbfutil/file_names.h"

#include "drivers/dbf/file_names.h"
#include "drivers/dbf/table_format.h"
#include "platform/env.h"

namespace cf::dbfutil {

std::string tableFileName(const std::string& table) {
    return files::resolveFileName(table, ".dbf");
}

namespace {

// The first bytes of the table's header, with one open; answers the open's failure code
// (0 when it opened).
uint16_t readHead(const std::string& path, TableHead* head) {
    platform::Env& env = platform::env();
    const platform::Handle h = env.open(path, platform::Access::ReadOnly, platform::Share::Shared);
    if (h == platform::kInvalidHandle) return env.lastError();
    uint8_t bytes[dbf::kTableFlagsOffset + 1] = {};
    const int64_t n = env.read(h, 0, bytes, sizeof bytes);
    env.close(h);
    // A file too short for the flags still gives its version; a failed or empty read leaves both
    // at -1.
    if (n >= 1) head->version = bytes[0];
    if (n > static_cast<int64_t>(dbf::kTableFlagsOffset))
        head->flags = bytes[dbf::kTableFlagsOffset];
    return 0;
}

}  // namespace

int versionByte(const std::string& path) {
    TableHead head;
    // The failure code is dropped, so a file that cannot be opened shows as version -1.
    readHead(path, &head);
    return head.version;
}

TableHead readTableHead(const std::string& path) {
    TableHead head;
    // Other open failures do not end the program: the caller gets a head with both members at -1.
    if (readHead(path, &head) == platform::kOsNotRegularFile)
        fail(path + " is a directory or a special file (a FIFO, socket or device), not a table");
    return head;
}

std::string memoFileName(const std::string& tablePath, int version) {
    const std::string extension = version == 0x83 ? ".dbt" : version == 0xF5 ? ".fpt" : "";
    return extension.empty() ? "-" : files::replaceExtension(tablePath, extension);
}

std::string productionBag(const std::string& table) {
    const std::string path = tableFileName(table);
    // Every spelling of the extension, the lower-case one first.
    for (unsigned capitals = 0; capitals < 8; ++capitals) {
        // The bits of capitals pick the letters to raise: 0 gives .cdx, 1 gives .Cdx, 3 gives .CDx
        // and 7 gives .CDX. Taking 0x20 from a lower-case ASCII letter makes it a capital.
        std::string extension = ".cdx";
        for (unsigned i = 0; i < 3; ++i)
            if (capitals & (1u << i)) extension[i + 1] = static_cast<char>(extension[i + 1] - 0x20);
        const std::string bag = files::replaceExtension(path, extension);
        if (platform::env().exists(bag)) return bag;
    }
    return {};
}

std::string missingProductionBag(const std::string& table) {
    TableHead head;
    readHead(tableFileName(table), &head);
    return missingProductionBag(table, head);
}

std::string missingProductionBag(const std::string& table, const TableHead& head) {
    const std::string path = tableFileName(table);
    platform::Env& env = platform::env();
    // -1 has every bit set, so without the sign test an unreadable header would seem to announce a
    // bag.
    if (head.flags < 0 || (head.flags & dbf::kProductionBagFlag) == 0) return {};
    const std::string bag = productionBag(table);
    if (bag.empty())
        return "its header announces the production bag " + files::replaceExtension(path, ".cdx") +
               ", which is missing";
    const platform::Handle b = env.open(bag, platform::Access::ReadOnly, platform::Share::Shared);
    // The size stays 1 when the bag cannot be opened or measured, so only a size known to be 0 is
    // reported as empty.
    uint64_t size = 1;
    if (b != platform::kInvalidHandle) {
        if (!env.size(b, &size)) size = 1;
        env.close(b);
    }
    return size == 0 ? "its header announces the production bag " + bag + ", which is empty"
                     : std::string();
}

std::string bagOf(const std::string& table, const Options& options) {
    // A bag named in the options is returned without a look at whether it exists.
    return options.bag.empty() ? productionBag(table) : options.bag;
}

std::string requiredBagOf(const std::string& table, const Options& options) {
    std::string bag = bagOf(table, options);
    if (bag.empty())
        fail("no order bag: " + table + " has no production bag, and --bag names none");
    return bag;
}

std::string bagFileName(const std::string& bag) {
    return files::resolveFileName(bag, ".cdx");
}

}  // namespace cf::dbfutil
