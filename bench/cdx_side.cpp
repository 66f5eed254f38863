// The DBFCDX side of the index benchmark: every order a tag of the table's own ".cdx" bag.
#include "bench/engine_side.h"
#include "drivers/cdx/cdx_layout.h"
#include "drivers/cdx/checker.h"
#include "engine/commands.h"
#include "platform/env.h"

namespace cf::bench {
namespace {

// Gives an empty value instead of a file name, since the orders go into the table's own bag.
Value productionBag(const BenchPlan&, const std::string&) {
    return Value();
}

bool addBag(const BenchPlan& plan) {
    return ORDLISTADD(Value::string(plan.tablePath()));
}

// Reads the bag file directly, not through the table commands, so the structure on disk is what
// gets checked. Each fault found is added to the phase's outcome.
void checkBag(const BenchPlan& plan, Outcome& o) {
    cdx::Bag bag;
    bag.file = platform::env().open(plan.tablePath() + ".cdx", platform::Access::ReadOnly,
                                    platform::Share::Shared);
    cdx::CheckOptions options;
    // The checker has to be told how each tag's keys are padded: NU differs from all the others.
    options.padByte = [](const std::string& tag, const cdx::TagHeader&) {
        return tag == "NU" ? cdx::kPadZero : cdx::kPadSpace;
    };
    const cdx::CheckResult result = cdx::checkBag(bag, options);
    platform::env().close(bag.file);
    for (const cdx::CheckFault& f : result.faults)
        o.fault({"checker: ", cdx::describe(f)});
    // Tags are matched by name, so each depth lands at its order's place in the plan, whatever
    // sequence the bag lists them in.
    for (const cdx::TagSummary& tag : result.tags) {
        for (size_t i = 0; i < plan.orders.size(); ++i)
            if (tag.name == plan.orders[i]) o.levels[i] = tag.depth;
    }
    if (result.tags.size() != plan.orders.size())
        o.fault({"the bag holds ", std::to_string(result.tags.size()), " tags"});
}

// The steps particular to this driver, handed to the shared enginePhase.
const EngineDriver kCdx{"DBFCDX", &productionBag, &addBag, &checkBag};

}  // namespace

Outcome cdxPhase(Phase phase, const BenchPlan& plan) {
    return enginePhase(phase, plan, kCdx);
}

}  // namespace cf::bench
