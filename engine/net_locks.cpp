/*
 * Wraps the platform's byte-range locks in three waiting policies: record and file locks ask once,
 * the append lock waits while another holder has it, and index locks give up after a set number of
 * tries. Nothing here remembers what is held, so callers must pair a lock with its own unlock on
 * the same handle. Index locks take handle, position and number of tries from the caller's
 * IndexLock.
 */
#include "engine/net_locks.h"

#include "engine/events.h"

namespace cf {
namespace {

using platform::env;

constexpr uint64_t kOneByte = 1;
constexpr uint32_t kRetryPauseMs = 1;
constexpr size_t kNetNameWidth = 15;
constexpr size_t kUserNameLimit = 64;

int granted(bool ok) {
    return ok ? 1 : 0;
}

// The base is 64 bits wide, so the sum cannot wrap: record 4,294,967,295 locks byte 5,294,967,295.
uint64_t recordLockOffset(uint32_t recNo) {
    return kRecordLockBase + recNo;
}

// Tries up to lock->tries times; between tries the program's events may run, then a pause.
int tryIndexLock(IndexLock* lock, uint64_t offset, bool runEvents) {
    for (uint16_t attempt = 1; attempt <= lock->tries; ++attempt) {
        if (env().lock(lock->handle, offset, kOneByte)) return 1;
        // Leaving here spares a useless pause after the last failure, and with tries at 65,535 it
        // ends the loop before attempt wraps to 0.
        if (attempt == lock->tries) break;
        if (runEvents) runPendingEvents();
        env().sleepMilliseconds(kRetryPauseMs);
    }
    return 0;
}

}  // namespace

int __netrlck(platform::Handle h, uint32_t recNo) {
    return granted(env().lock(h, recordLockOffset(recNo), kOneByte));
}

int __netrunl(platform::Handle h, uint32_t recNo) {
    return granted(env().unlock(h, recordLockOffset(recNo), kOneByte));
}

int __netflck(platform::Handle h) {
    return granted(env().lock(h, kFileLockOffset, kFileLockLength));
}

int __netfunl(platform::Handle h) {
    return granted(env().unlock(h, kFileLockOffset, kFileLockLength));
}

int __netalck(platform::Handle h) {
    for (;;) {
        if (env().lock(h, kAppendLockOffset, kOneByte)) return 1;
        // Only another holder's lock goes away by waiting.
        if (env().lastError() != platform::kOsLockViolation) return 0;
        runPendingEvents();
        env().sleepMilliseconds(kRetryPauseMs);
    }
}

int __netaunl(platform::Handle h) {
    return granted(env().unlock(h, kAppendLockOffset, kOneByte));
}

IndexLock makeIndexLock(platform::Handle h, bool newLocks) {
    IndexLock lock;
    lock.handle = h;
    lock.offset = newLocks ? kIndexNewLockOffset : kIndexLockOffset;
    return lock;
}

// Lock number 1 gives 1 * 1025 + 1026 = 2051. Unlocking works the position out afresh, so lockNo
// must not change while the lock is held.
uint64_t indexWriteLockOffset(const IndexLock& lock) {
    return uint64_t{lock.lockNo} * kIndexWriteLockStep + kIndexWriteLockBase;
}

int __IndexExclLock(IndexLock* lock) {
    return tryIndexLock(lock, lock->offset, false);
}

int __IndexExclUnlock(IndexLock* lock) {
    return granted(env().unlock(lock->handle, lock->offset, kOneByte));
}

int __IndexWriteLock(IndexLock* lock) {
    return tryIndexLock(lock, indexWriteLockOffset(*lock), true);
}

int __IndexWriteUnlock(IndexLock* lock) {
    return granted(env().unlock(lock->handle, indexWriteLockOffset(*lock), kOneByte));
}

bool NEWLOCKS() {
    return false;
}

std::string NETNAME() {
    std::string name = env().machineName();
    if (name.size() < kNetNameWidth) name.resize(kNetNameWidth, ' ');
    return name;
}

std::string GETUSERNAME() {
    std::string name = env().userName();
    if (name.size() > kUserNameLimit) name.resize(kUserNameLimit);
    return name;
}

}  // namespace cf
