// Changing tables: appending, deleting, recalling, packing, emptying, writing back, and
// evaluating over a scope.
#include "engine/command_support.h"
#include "engine/commands.h"
#include "engine/error_launch.h"

namespace cf {
namespace {

// Runs an operation without arguments on the current table.
template <Slot S>
bool onCurrent(const char* command) {
    Area* area = tableOrRaise(command);
    // Without a table the failure is already raised, and the short circuit keeps call from reading
    // a method table through a null area.
    return area && call<S>(area) == kSuccess;
}

}  // namespace

bool DBAPPEND(const Value& releaseLocks) {
    CF_COMMAND("DBAPPEND");
    // Comes before the table check, so it takes effect even when no table is open.
    NETERR(false);
    Area* area = tableOrRaise("DBAPPEND");
    // Only a logical false turns lock release off; nil or a value of another type counts as true.
    return area && call<Slot::Append>(area, releaseLocks.isLogical() ? releaseLocks.asLogical()
                                                                     : true) == kSuccess;
}

bool DBDELETE() {
    CF_COMMAND("DBDELETE");
    return onCurrent<Slot::Delete>("DBDELETE");
}

bool DBRECALL() {
    CF_COMMAND("DBRECALL");
    return onCurrent<Slot::RecAll>("DBRECALL");
}

bool __DBPACK() {
    CF_COMMAND("__DBPACK");
    return onCurrent<Slot::Pack>("__DBPACK");
}

bool __DBZAP() {
    CF_COMMAND("__DBZAP");
    return onCurrent<Slot::Zap>("__DBZAP");
}

bool DBCOMMIT() {
    CF_COMMAND("DBCOMMIT");
    return onCurrent<Slot::Flush>("DBCOMMIT");
}

void DBCOMMITALL() {
    CF_COMMAND("DBCOMMITALL");
    // Goes by area number, so the current selection is neither used nor changed and empty areas
    // raise nothing. The status of each flush is dropped, so one failure does not keep later areas
    // from being flushed.
    for (uint16_t n = 1; n <= kMaxAreas; ++n)
        if (Area* area = areaByNumber(n)) call<Slot::Flush>(area);
}

bool DBEVAL(const Value& evaluator, const Value& forCondition, const Value& whileCondition,
            const Value& nextCount, const Value& record, const Value& rest) {
    CF_COMMAND("DBEVAL");
    Area* area = tableOrRaise("DBEVAL");
    if (!area) return false;
    // The evaluator is the one argument checked here; the scope values go to the driver as given.
    if (!evaluator.isEvaluator()) {
        raiseArgumentError(2019, "DBEVAL",
                           {evaluator, forCondition, whileCondition, nextCount, record, rest});
        return false;
    }
    // Lives only for the duration of the call. The scope's forText and whileText stay nil, as this
    // command takes no condition texts.
    EvalInfo info;
    info.evaluator = evaluator;
    info.scope.forCondition = forCondition;
    info.scope.whileCondition = whileCondition;
    info.scope.nextCount = nextCount;
    info.scope.recordNo = record;
    info.scope.rest = rest;
    return call<Slot::DbEval>(area, &info) == kSuccess;
}

}  // namespace cf
