// SQLite as the reference of the index benchmarks, in its two configurations.
#pragma once

#include "bench/index_bench.h"
#include "bench/side_files.h"

namespace cf::bench {

// The journal off: SQLite's fastest, less durable than the drivers.
inline BenchSide sqliteSide() {
    return {"SQLite",
            "sql",
            "",
            &sqlitePhase,
            &sqliteFiles,
            true,
            4096,
            "runs with journal_mode=OFF and synchronous=OFF: it never syncs, and a process "
            "killed in the middle of a change can leave its file damaged (less durable than "
            "the drivers)"};
}

// A write-ahead log: safe against a killed process, not against a power cut, as the drivers'
// undo journals are.
inline BenchSide sqliteWalSide() {
    return {"SQLite WAL",
            "wal",
            "",
            &sqliteWalPhase,
            &sqliteWalFiles,
            true,
            4096,
            "runs with journal_mode=WAL and synchronous=OFF: it never syncs; a process killed "
            "at any moment loses no finished change and damages nothing, a power cut may (the "
            "durability of the drivers: this is the configuration that matches them)"};
}

}  // namespace cf::bench
