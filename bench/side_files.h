// The files each side of the index benchmark makes, for removing and copying them.
#pragma once

#include <string>
#include <vector>

#include "bench/index_phases.h"

namespace cf::bench {

// The one ".cdx" holds all the orders, so plan.orders does not matter here.
inline std::vector<std::string> cdxFiles(const BenchPlan& plan) {
    return {plan.tablePath() + ".dbf", plan.tablePath() + ".fpt", plan.tablePath() + ".cdx"};
}

inline std::vector<std::string> ntxFiles(const BenchPlan& plan) {
    std::vector<std::string> files = {plan.tablePath() + ".dbf", plan.tablePath() + ".dbt"};
    for (const std::string& order : plan.orders)
        files.push_back(ntxOrderPath(plan, order));
    return files;
}

inline std::vector<std::string> sqliteFiles(const BenchPlan& plan) {
    return {plan.sqlitePath()};
}

inline std::vector<std::string> sqliteWalFiles(const BenchPlan& plan) {
    // Works on a copy because sqlitePath depends on the flag, which the caller's plan may have
    // off.
    BenchPlan p = plan;
    p.sqliteWal = true;
    // SQLite appends these suffixes to the database's path. Under exclusive locking "-shm" is not
    // made, so a listed file may not exist.
    return {p.sqlitePath(), p.sqlitePath() + "-wal", p.sqlitePath() + "-shm"};
}

}  // namespace cf::bench
