// The memo driver's lock routine, for the memo file while a value is placed and for the table
// header while it is rewritten in shared use. Unlike the append lock of the table driver,
// which waits until it is granted, it gives up after a round of attempts and reports:
//
//   1. up to 1000 attempts to lock the byte; between two of them pending events run and the
//      program sleeps 1 ms;
//   2. after a round without success, the "Lock timeout!" report (SEVERITY 2, GENCODE and
//      SUBCODE 680, CANRETRY, TRIES the rounds so far, no SUBSYSTEM) is launched directly, not
//      through a work area; while the handler answers retry another round follows.
//
// A caller that was not given the lock goes on without it never: it abandons its write.
#pragma once

#include <cstdint>

#include "platform/env.h"

namespace cf::fpt {

inline constexpr uint16_t kLockAttempts = 1000;
inline constexpr uint32_t kLockPauseMs = 1;
inline constexpr const char* kLockTimeoutText = "Lock timeout!";

// 1 when the byte at `offset` is held, 0 when the handler gave up.
int lockWithTimeout(platform::Handle h, uint64_t offset);
int unlockByte(platform::Handle h, uint64_t offset);

// The table file's append lock, taken for a header rewrite in shared use.
int lockTableHeader(platform::Handle table);

}  // namespace cf::fpt
