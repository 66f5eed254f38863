/*
 * Keeps one process-wide set of table events between the call that sets them and the table that
 * takes them, and evaluates single events on request.
 */
#include "engine/table_events.h"

namespace cf {
namespace {

std::array<Value, kTableEventCount>& pending() {
    static std::array<Value, kTableEventCount> events;
    return events;
}

}  // namespace

void DBSETEVENTS(const std::array<Value, kTableEventCount>& events) {
    for (int i = 0; i < kTableEventCount; ++i)
        pending()[static_cast<size_t>(i)] =
            events[static_cast<size_t>(i)].isEvaluator() ? events[static_cast<size_t>(i)] : Value();
}

std::array<Value, kTableEventCount> takePendingTableEvents() {
    // Copied before the clear, because pending() returns a reference to the very array that is
    // emptied next.
    std::array<Value, kTableEventCount> taken = pending();
    clearPendingTableEvents();
    return taken;
}

void clearPendingTableEvents() {
    pending().fill(Value());
}

void fireTableEvent(const Value* events, TableEvent which) {
    if (!tableEventSet(events, which)) return;
    Value ignored;
    events[which - 1].asEvaluator()->evaluate(&ignored);
}

}  // namespace cf
