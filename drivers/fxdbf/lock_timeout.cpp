/*
 * Polls for a one-byte lock in bounded rounds and, between rounds, lets the error handler decide
 * whether to go on.
 */
#include "drivers/fxdbf/lock_timeout.h"

#include "engine/error_codes.h"
#include "engine/error_launch.h"
#include "engine/events.h"
#include "engine/net_locks.h"

namespace cf::fpt {
namespace {

using platform::env;

constexpr uint64_t kOneByte = 1;

bool oneRound(platform::Handle h, uint64_t offset) {
    for (uint16_t attempt = 1;; ++attempt) {
        if (env().lock(h, offset, kOneByte)) return true;
        // Tested before the pause, so the last failure returns at once: 1000 attempts make 999
        // pauses.
        if (attempt == kLockAttempts) return false;
        runPendingEvents();
        env().sleepMilliseconds(kLockPauseMs);
    }
}

}  // namespace

int lockWithTimeout(platform::Handle h, uint64_t offset) {
    for (uint16_t round = 1;; ++round) {
        if (oneRound(h, offset)) return 1;
        ErrorReport report;
        report.severity = ES_ERROR;
        report.genCode = EG_LOCK_TIMEOUT;
        report.subCode = EG_LOCK_TIMEOUT;
        report.flags = EF_CANRETRY;
        // Counts rounds, not attempts: the first report carries 1.
        report.tries = round;
        report.description = kLockTimeoutText;
        // Any answer but E_RETRY ends here with nothing held, so there is nothing to unlock.
        if (__errLaunch(&report) != E_RETRY) return 0;
    }
}

int unlockByte(platform::Handle h, uint64_t offset) {
    return env().unlock(h, offset, kOneByte) ? 1 : 0;
}

// On 1 the byte stays held until it is unlocked at kAppendLockOffset.
int lockTableHeader(platform::Handle table) {
    return lockWithTimeout(table, kAppendLockOffset);
}

}  // namespace cf::fpt
