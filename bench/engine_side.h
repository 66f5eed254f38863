// What a table engine side of the index benchmark needs to know about its driver: where the
// orders of the film table live, how they are opened, and how their files are checked.
#pragma once

#include <string>

#include "bench/index_phases.h"
#include "engine/value.h"

namespace cf::bench {

struct EngineDriver {
    const char* name;
    // The bag argument of ORDCREATE for an order.
    Value (*bagFor)(const BenchPlan& plan, const std::string& order);
    // ORDLISTADD of every order of the plan on the work area just opened.
    bool (*addOrders)(const BenchPlan& plan);
    // After the changes, with the table closed: the order files read by the driver's
    // checker, each fault counted; each order's tree depth into o.levels.
    void (*checkFiles)(const BenchPlan& plan, Outcome& o);
};

Outcome enginePhase(Phase phase, const BenchPlan& plan, const EngineDriver& driver);

}  // namespace cf::bench
