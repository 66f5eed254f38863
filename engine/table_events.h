// Table events: up to eight conditions set by DBSETEVENTS, waiting for the next table that
// is opened, which takes them over. Their results are ignored.
#pragma once

#include <array>

#include "engine/value.h"

namespace cf {

inline constexpr int kTableEventCount = 8;

enum TableEvent : int {
    kEventOpened = 1,
    kEventClosed = 2,
    kEventAppended = 3,
    kEventChanged = 4,
    kEventDeleted = 5,
    kEventRead = 6,
    kEventWritten = 7,
    kEventPositioned = 8,
};

// Each position: an evaluator becomes the pending event of that number; anything else clears
// it.
void DBSETEVENTS(const std::array<Value, kTableEventCount>& events);
// Hands the pending events over to the table being opened and clears them.
std::array<Value, kTableEventCount> takePendingTableEvents();
void clearPendingTableEvents();

// Runs an event if it is set (its result ignored). events may be null.
void fireTableEvent(const Value* events, TableEvent which);
// Whether firing the event would run anything.
inline bool tableEventSet(const Value* events, TableEvent which) {
    return events != nullptr && events[which - 1].isEvaluator();
}

}  // namespace cf
