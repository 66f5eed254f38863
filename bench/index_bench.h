// The index benchmark's run: every phase of every side in a child process of its own, the
// sides side by side, each index driver's time against the reference side's (SQLite, the
// last side), the peak memory of each, and the checksums of the phases where all sides must
// reach the same records in the same order compared.
#pragma once

#include <string>
#include <vector>

#include "bench/index_phases.h"

namespace cf::bench {

struct BenchSide {
    const char* name;    // the column's title
    const char* prefix;  // of its child processes' names ("cdx" gives "cdx-build")
    const char* table;   // its table's name in the directory
    Outcome (*phase)(Phase, const BenchPlan&);
    // Its files besides the table and memo file ("" for a side without a table).
    std::vector<std::string> (*files)(const BenchPlan& plan);
    // Equal keys stay in record order through changes. A single-order file puts a changed
    // record's key after the keys equal to it, so after the changes its walk reaches equal
    // titles in another order: there only the count is compared.
    bool equalKeysInRecordOrder = true;
    // The size of the largest writes it makes its files with; the copies the benchmark makes
    // of its files are written in pieces of this size.
    size_t writeBytes = 64 * 1024;
    // A reference side: what it syncs and how safe its files are, for the head of the report.
    const char* syncing = "";
};

struct BenchSetup {
    const char* program;  // for the usage line
    const char* title;    // the first line of the report
    std::vector<std::string> orders;
    std::vector<BenchSide> sides;  // the index drivers, then the reference sides last
    // How many of the sides are reference sides: each driver's time is set against each.
    size_t references = 1;
};

// Reads [RECORDS] [DIRECTORY] [--keep] [--repeat N] [--only PHASE] and runs; answers the
// program's exit code.
int runIndexBench(int argc, char** argv, const BenchSetup& setup);

}  // namespace cf::bench
