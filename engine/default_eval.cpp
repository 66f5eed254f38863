// Default evaluation methods: compiling texts, evaluating conditions with the work area
// selected, evaluating over a scope of records and transferring records.
#include <functional>

#include "engine/default_methods.h"
#include "engine/error_launch.h"
#include "engine/events.h"
#include "engine/expression.h"
#include "engine/field_access.h"
#include "engine/termination.h"
#include "engine/workareas.h"

namespace cf {
namespace {

// A width already set is kept. Without one, a whole number gets 0 decimals, while another number
// keeps the decimals it carries.
void giveDefaultWidth(Value* v) {
    if (v->isNumber() && v->width() == 0)
        v->setWidth(defaultNumberWidth(*v), v->isInteger() ? 0 : v->decimals());
}

bool isTrue(const Value& v) {
    return v.isLogical() && v.asLogical();
}

// Walks a scope as DbEval and Trans do, calling handle for each qualifying record.
Status walkScope(Area* area, const ScopeInfo& scope, const std::function<Status()>& handle) {
    bool single = false;
    int64_t remaining = -1;
    Status s = kSuccess;
    // The first setting present decides the start: a record number beats a count, and a count
    // beats WHILE and rest. GoTop runs only when none of the four applies; a count, a WHILE
    // condition or a true rest starts at the current record.
    if (scope.recordNo.isNumber()) {
        single = true;
        s = call<Slot::Goto>(area, static_cast<uint32_t>(scope.recordNo.asInteger()));
    } else if (scope.nextCount.isNumber()) {
        remaining = scope.nextCount.asInteger();
        if (remaining <= 0) return kSuccess;
    } else if (!scope.whileCondition.isEvaluator() && !isTrue(scope.rest)) {
        s = call<Slot::GoTop>(area);
    }
    while (s == kSuccess && !area->fEof) {
        if (scope.whileCondition.isEvaluator()) {
            s = call<Slot::EvalBlock>(area, scope.whileCondition);
            // A WHILE condition that is not true ends the walk with s still kSuccess, so the
            // caller sees a normal end; a failed evaluation leaves its status in s.
            if (s != kSuccess || !isTrue(*area->valResult)) break;
        }
        bool qualifies = true;
        if (scope.forCondition.isEvaluator()) {
            s = call<Slot::EvalBlock>(area, scope.forCondition);
            if (s != kSuccess) break;
            qualifies = isTrue(*area->valResult);
        }
        if (qualifies) {
            s = handle();
            if (s != kSuccess) break;
        }
        // The count falls for each record visited, whether or not it passed the FOR condition.
        // With a count of 3, remaining goes 3, 2, 1, 0 and the loop ends before another Skip, so
        // the work area stays on the third record. A remaining of -1 means no limit.
        if (single || (remaining > 0 && --remaining == 0)) break;
        runPendingEvents();
        s = call<Slot::Skip>(area, 1);
    }
    return s;
}

}  // namespace

// The evaluator is handed over in valResult; a text that does not compile leaves nil there, not
// the result of an earlier call.
Status _waCompile(Area* area, const std::string* text) {
    if (!text) internalError(1254);
    Value evaluator;
    const Status s = compileExpression(*text, &evaluator);
    *area->valResult = s == kSuccess ? evaluator : Value();
    return s;
}

Status _waEvalBlock(Area* area, const Value& evaluator) {
    if (!evaluator.isEvaluator()) {
        *area->valResult = Value();
        return kFailure;
    }
    // Plain field names in the expression read this work area's current record.
    const uint16_t previous = area->uiArea ? __xselect(area->uiArea) : currentAreaNumber();
    Value result;
    Status s = evaluator.asEvaluator()->evaluate(&result);
    // The selection is put back before the status is looked at, so a failed evaluation restores it
    // too. A work area without a number yet is evaluated under whatever selection is current.
    if (area->uiArea) __xselect(previous);
    // A pending break counts as failure even when the expression itself succeeded; this is what
    // stops walkScope from going on to the next record.
    if (s == kSuccess && breakPending()) s = kFailure;
    if (s != kSuccess) {
        *area->valResult = Value();
        return s;
    }
    giveDefaultWidth(&result);
    *area->valResult = std::move(result);
    return kSuccess;
}

// The evaluator's value is not looked at: an answer of false does not end the walk, only a failed
// evaluation does.
Status _waDbEval(Area* area, const EvalInfo* info) {
    return walkScope(area, info->scope,
                     [&] { return call<Slot::EvalBlock>(area, info->evaluator); });
}

Status _waTrans(Area* area, const TransInfo* info) {
    return walkScope(area, info->scope, [&] { return call<Slot::TransRec>(area, info); });
}

Status _waTransRec(Area* area, const TransInfo* info) {
    Area* destination = info->destination;
    Status s = call<Slot::Append>(destination, true);
    for (uint16_t i = 0; s == kSuccess && i < info->fieldCount; ++i) {
        Value v;
        s = readFieldValue(area, info->fields[i].source, &v);
        if (s == kSuccess) s = call<Slot::PutValue>(destination, info->fields[i].destination, v);
    }
    // The deletion mark is carried over last, once the fields have been written to the appended
    // record.
    bool deleted = false;
    if (s == kSuccess) s = call<Slot::Deleted>(area, &deleted);
    if (s == kSuccess && deleted) s = call<Slot::Delete>(destination);
    return s;
}

}  // namespace cf
