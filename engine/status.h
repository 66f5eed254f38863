// The answer of every driver operation and table command: 0 for success, non-zero (as a
// rule 1) for failure. Values come back through output arguments.
#pragma once

#include <cstdint>

namespace cf {

using Status = uint16_t;

inline constexpr Status kSuccess = 0;
inline constexpr Status kFailure = 1;

}  // namespace cf
