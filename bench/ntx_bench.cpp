// The single-order index driver DBFNTX beside DBFCDX and SQLite on the film table: building
// the orders NU, TN and DI (each in a ".ntx" file of its own, tags of one ".cdx" bag, SQLite
// indexes), exact and prefix seeks on the title, a walk in title order reading the list
// window's columns, and changes of titles written back one by one, every order kept up to
// date. The sides work on the same made-up rows, each in a child process of its own per
// phase ("ntx-PHASE", "cdx-PHASE", "sql-PHASE"), check their answers, and where all must
// reach the same records in the same order, their checksums are compared.
//
// Usage: ntx_bench [RECORDS] [DIRECTORY] [--keep] [--repeat N] [--only PHASE]
//   (the options: bench/index_bench.cpp; --only runs a phase of the DBFNTX side)
#include "bench/index_bench.h"
#include "bench/sqlite_sides.h"

int main(int argc, char** argv) {
    using namespace cf::bench;
    const BenchSetup setup{"ntx_bench",
                           "DBFNTX and DBFCDX against SQLite",
                           {"NU", "TN", "DI"},
                           {{"DBFNTX", "ntx", "bench_ntx_films", &ntxPhase, &ntxFiles, false},
                            {"DBFCDX", "cdx", "bench_films", &cdxPhase, &cdxFiles},
                            sqliteSide()}};
    return runIndexBench(argc, argv, setup);
}
