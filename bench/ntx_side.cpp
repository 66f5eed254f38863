// The DBFNTX side of the index benchmark: every order in a ".ntx" file of its own beside the
// table (bench_films_NU.ntx and so on), all of them opened and kept up to date.
#include "bench/engine_side.h"
#include "drivers/ntx/ntx_check.h"
#include "engine/commands.h"

namespace cf::bench {
namespace {

Value orderFile(const BenchPlan& plan, const std::string& order) {
    return Value::string(ntxOrderPath(plan, order));
}

bool addOrderFiles(const BenchPlan& plan) {
    for (const std::string& order : plan.orders)
        if (!ORDLISTADD(orderFile(plan, order))) return false;
    return true;
}

void checkOrderFiles(const BenchPlan& plan, Outcome& o) {
    for (size_t i = 0; i < plan.orders.size(); ++i) {
        const ntx::CheckResult r = ntx::checkOrderFile(ntxOrderPath(plan, plan.orders[i]));
        for (const std::string& f : r.faults)
            o.fault({"checker: ", plan.orders[i], ": ", f});
        if (r.ok() && r.keyCount != plan.records)
            o.fault({"checker: ", plan.orders[i], " holds ", std::to_string(r.keyCount)});
        o.levels[i] = r.depth;
    }
}

const EngineDriver kNtx{"DBFNTX", &orderFile, &addOrderFiles, &checkOrderFiles};

}  // namespace

std::string ntxOrderPath(const BenchPlan& plan, const std::string& order) {
    return plan.tablePath() + "_" + order + ".ntx";
}

Outcome ntxPhase(Phase phase, const BenchPlan& plan) {
    return enginePhase(phase, plan, kNtx);
}

}  // namespace cf::bench
