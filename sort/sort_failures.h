// The unrecoverable internal errors with which callers of the sort engine end the program
// when a step fails.
#pragma once

#include <cstdint>

#include "engine/status.h"

namespace cf {

enum class SortStep : uint32_t {
    Start = 4110,         // __sortInit, __sortSetField
    FirstAdvance = 4412,  // the __sortAdvance right after the start
    Sort = 4413,          // __sortSort
    Advance = 4414,       // every later __sortAdvance
    Complete = 4414,      // __sortComplete, a callback that stopped it included
    End = 4415,           // __sortEnd
    ReadRecord = 1280,    // a table record that the table sort cannot read to feed it
};

// Unrecoverable internal error of the step when status is not 0.
void checkSortStep(Status status, SortStep step);

}  // namespace cf
