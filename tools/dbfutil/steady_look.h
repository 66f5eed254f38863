// Beside shared writers a look at the files may fall between two writes of one change (a
// record's keys moved, the record not yet written): check takes a look that finds faults
// again, and reports damage (as the last look found it) only when every look finds some.
#pragma once

#include <cstdint>

#include "platform/env.h"

namespace cf::dbfutil {

inline constexpr int kSharedLooks = 20;
inline constexpr uint32_t kPauseBetweenLooks = 20;  // milliseconds, growing with each look

// look() once, and with `shared` again while faultless(result) is false.
template <class Look, class Faultless>
auto steadyLook(bool shared, Look look, Faultless faultless) {
    auto result = look();
    for (int n = 1; shared && !faultless(result) && n < kSharedLooks; ++n) {
        platform::env().sleepMilliseconds(kPauseBetweenLooks * static_cast<uint32_t>(n));
        result = look();
    }
    return result;
}

}  // namespace cf::dbfutil
