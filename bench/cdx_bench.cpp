// The compound index driver DBFCDX against SQLite (with its journal off, and with a
// write-ahead log, which is as durable as the driver) on the film table: building the five
// orders, exact and prefix seeks on the title, a walk in title order reading the list
// window's columns, and changes of titles written back one by one. Both sides work on the
// same made-up rows; each phase of each side runs in a child process of its own (named
// "cdx-PHASE" or "sql-PHASE"), so that the peak memory shown is that phase's, and checks its
// answers; where both sides must reach the same records in the same order, their checksums
// are compared.
//
// Usage: cdx_bench [RECORDS] [DIRECTORY] [--keep] [--repeat N] [--only PHASE]
//   (the options: bench/index_bench.cpp; --only runs a phase of the DBFCDX side)
#include "bench/sqlite_sides.h"

int main(int argc, char** argv) {
    using namespace cf::bench;
    const BenchSetup setup{
        "cdx_bench",
        "DBFCDX against SQLite",
        {std::begin(kOrderNames), std::end(kOrderNames)},
        {{"DBFCDX", "cdx", "bench_films", &cdxPhase, &cdxFiles}, sqliteSide(), sqliteWalSide()},
        2};
    return runIndexBench(argc, argv, setup);
}
