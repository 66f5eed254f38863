// repair: mends what check finds and can be mended without losing data, and says what it
// changed. With --recount the header's record count becomes the number of whole records the
// file holds (records written after a count that a crash kept from being updated); a bag
// whose check fails is rebuilt from the table. Nothing is ever deleted: damage that repair
// cannot mend is reported and left as it is.
#include <cstdio>

#include "drivers/dbf/table_format.h"
#include "drivers/fxdbf/fpt_format.h"
#include "engine/commands.h"
#include "platform/env.h"
#include "tools/dbfutil/file_names.h"
#include "tools/dbfutil/subcommands.h"

namespace cf::dbfutil {
namespace {

// Writes four bytes at `offset` of the file, exclusively, and makes them durable; `what` names
// them in the failure.
void writeDurably(const std::string& path, uint64_t offset, const uint8_t (&bytes)[4],
                  const std::string& what) {
    platform::Env& env = platform::env();
    const platform::Handle h =
        env.open(path, platform::Access::ReadWrite, platform::Share::Exclusive);
    if (h == platform::kInvalidHandle) fail("cannot open " + path + " to write its " + what);
    const bool written = env.write(h, offset, bytes, sizeof bytes) == 4 && env.commit(h);
    env.close(h);
    if (!written) fail("cannot write the " + what + " of " + path);
}

// The record count into the table's header.
void writeRecordCount(const std::string& path, uint32_t count) {
    uint8_t bytes[4];
    dbf::writeU32(bytes, count);
    writeDurably(path, dbf::kRecordCountOffset, bytes, "record count");
}

// The table flags without the production bag's bit.
void dropProductionBag(const std::string& path) {
    platform::Env& env = platform::env();
    const platform::Handle h =
        env.open(path, platform::Access::ReadWrite, platform::Share::Exclusive);
    if (h == platform::kInvalidHandle) fail("cannot open " + path + " to write its table flags");
    uint8_t flags = 0;
    bool written = env.read(h, dbf::kTableFlagsOffset, &flags, 1) == 1;
    flags = static_cast<uint8_t>(flags & ~dbf::kProductionBagFlag);
    written = written && env.write(h, dbf::kTableFlagsOffset, &flags, 1) == 1 && env.commit(h);
    env.close(h);
    if (!written) fail("cannot write the table flags of " + path);
}

// A memo file's next free block (big-endian, bytes 0 to 3).
void writeMemoNextFree(const std::string& path, uint32_t block) {
    uint8_t bytes[4];
    fpt::writeU32(bytes, block);
    writeDurably(path, fpt::kNextFreeOffset, bytes, "next free block");
}

}  // namespace

int runRepair(const Options& options) {
    if (options.positional.size() != 1) fail("repair needs a table");
    const std::string& table = options.positional[0];
    const std::string path = tableFileName(table);
    TableFindings findings = checkTableFiles(path);
    if (findings.headerReadable && findings.wholeRecords != findings.headerCount) {
        if (!findings.headerAgrees) {
            // The records' place comes from the header's length: a count taken from the
            // file's size over a wrong length would be wrong too.
            reportTableFindings(path, findings);
            std::fprintf(stderr,
                         "dbfutil: %s: the header is damaged (its length does not agree with "
                         "its field descriptors); the record count is left as it is\n",
                         path.c_str());
            return 1;
        }
        if (!options.recount) {
            std::fprintf(stderr,
                         "dbfutil: %s: the header counts %u records, the file holds %llu whole "
                         "ones; --recount takes the count from the file\n",
                         path.c_str(), findings.headerCount,
                         static_cast<unsigned long long>(findings.wholeRecords));
        } else if (findings.wholeRecords > UINT32_MAX) {
            fail(path + ": more whole records than a header can count");
        } else {
            writeRecordCount(path, static_cast<uint32_t>(findings.wholeRecords));
            std::printf("%s: record count %u -> %llu\n", path.c_str(), findings.headerCount,
                        static_cast<unsigned long long>(findings.wholeRecords));
            findings = checkTableFiles(path);
        }
    }
    if (findings.memoNextFreeMended != 0) {
        writeMemoNextFree(findings.memoPath, findings.memoNextFreeMended);
        std::printf("%s: next free block %u -> %u\n", findings.memoPath.c_str(),
                    findings.memoNextFree, findings.memoNextFreeMended);
        findings = checkTableFiles(path);
    }
    if (!reportTableFindings(path, findings)) {
        std::fprintf(stderr, "dbfutil: %s: left as it is; repair mends only the record count\n",
                     path.c_str());
        return 1;
    }
    if (singleOrderFiles(options)) return repairOrderFiles(table, options);
    if (const std::string missing = missingProductionBag(table); !missing.empty()) {
        // Nothing can rebuild a bag whose tags are gone: it is given up only when asked.
        if (!options.dropBag) {
            std::fprintf(stderr, "dbfutil: %s: %s; repair --drop-bag gives it up\n", path.c_str(),
                         missing.c_str());
            return 1;
        }
        dropProductionBag(path);
        std::printf("%s: the production bag is given up; the header no longer announces it\n",
                    path.c_str());
        return 0;
    }
    const std::string bag = bagOf(table, options);
    if (bag.empty()) return 0;
    const cdx::CheckResult before = checkBagOf(table, bag, options);
    if (before.ok()) {
        std::printf("%s: no damage found\n", bagFileName(bag).c_str());
        return 0;
    }
    // A rebuild takes each tag's key and condition from its header, found through the tag
    // directory.
    if (before.tags.empty()) {
        reportBagFindings(bag, before);
        fail(bagFileName(bag) + ": its tag directory is damaged, so its tags cannot be told; " +
             "left as it is (move it away and create the tags again with index)");
    }
    {
        TableSession session(table, options, Orders::Needed);
        if (!ORDLISTREBUILD()) fail("cannot rebuild " + session.bag());
    }
    const cdx::CheckResult after = checkBagOf(table, bag, options);
    if (!reportBagFindings(bag, after)) {
        std::fprintf(stderr, "dbfutil: %s: still damaged after the rebuild\n",
                     bagFileName(bag).c_str());
        return 1;
    }
    std::printf("%s: rebuilt %zu tag%s from the table\n", bagFileName(bag).c_str(),
                after.tags.size(), after.tags.size() == 1 ? "" : "s");
    return 0;
}

}  // namespace cf::dbfutil
