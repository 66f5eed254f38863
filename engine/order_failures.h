// The failures that both index drivers report alike for their order files: the same failure
// gives the same sub-code (SUBCODE) whichever driver raises it.
#pragma once

#include <cstdint>

namespace cf {

inline constexpr uint16_t kSubOrderOpen = 1003;
inline constexpr uint16_t kSubOrderCreate = 1006;
inline constexpr uint16_t kSubOrderCorrupt = 1012;
inline constexpr uint16_t kSubNoOrder = 1020;
inline constexpr uint16_t kSubKeyLength = 1026;
inline constexpr uint16_t kSubTooManyOrderFiles = 1027;  // more than 15 open at once
inline constexpr uint16_t kSubLockFailed = 1031;         // with the operating-system code
inline constexpr uint16_t kSubUnlockFailed = 1034;
inline constexpr uint16_t kSubLockTimedOut = 1035;  // without one
inline constexpr uint16_t kSubUnlockNoCode = 1038;
// A changed record's old key is not in the order.
inline constexpr uint16_t kSubOldKeyMissing = 1210;

// Unrecoverable internal error of a key that cannot be built for a record.
inline constexpr uint32_t kKeyEvaluationFailed = 1240;

}  // namespace cf
