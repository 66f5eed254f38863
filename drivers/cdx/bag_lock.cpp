#include "drivers/cdx/bag_lock.h"

#include <string_view>

#include "drivers/cdx/cdx_layout.h"
#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/table_journal.h"
#include "engine/error_channel.h"
#include "engine/error_codes.h"
#include "engine/events.h"

namespace cf::cdx {
namespace {

[[noreturn]] void lockFault(std::string_view text) {
    showMessageBox(text, "szMsg", kMessageBoxTaskModal);
    platform::exitProcess(1);
}

bool tryLock(Bag& bag) {
    platform::Env& env = platform::env();
    for (uint16_t tries = 0; tries < kBagLockTries; ++tries) {
        if (tries > 0) {
            runPendingEvents();
            env.sleepMilliseconds(1);
        }
        if (env.lock(bag.file, kBagLockOffset, 1)) return true;
        // Only a range held by someone else is worth waiting for.
        if (env.lastError() != platform::kOsLockViolation) return false;
    }
    return false;
}

int16_t raiseLockFailure(Area* area, Bag& bag, uint16_t withCode, uint16_t withoutCode) {
    // E_DEFAULT is not E_RETRY, so the caller's loop ends after one round.
    if (area == nullptr) return E_DEFAULT;
    const uint16_t os = platform::env().lastError();
    return dbf::raise(area,
                      {EG_LOCK, os != 0 ? withCode : withoutCode, EF_CANRETRY, os, bag.path, 1});
}

}  // namespace

bool acquireBagLock(Area* area, Bag& bag) {
    if (!bag.shared) return true;
    if (bag.lockCount == 0) {
        if (bag.cache.level != 0) lockFault("Cach\xE9 inicializado prematuramente.");
        while (!tryLock(bag)) {
            if (raiseLockFailure(area, bag, kSubLockFailed, kSubLockTimedOut) != E_RETRY) {
                return false;
            }
        }
        // A writer that died holding the bag lock may have left pages half changed.
        dbf::playBackDeadWriters(area);
    }
    ++bag.lockCount;
    return true;
}

namespace {

bool unlockBag(Area* area, Bag& bag) {
    bag.lockCount = 0;
    while (!platform::env().unlock(bag.file, kBagLockOffset, 1)) {
        if (raiseLockFailure(area, bag, kSubUnlockFailed, kSubUnlockNoCode) != E_RETRY) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool releaseBagLock(Area* area, Bag& bag) {
    if (!bag.shared || bag.lockCount == 0) return true;
    if (--bag.lockCount > 0) return true;
    if (bag.cache.level != 0) lockFault("Cach\xE9 no finalizado.");
    // Inside a change the lock stays until the change is whole: another writer's pages must
    // not be written between this change's pages and its end (its rollback would put them
    // back).
    if (bag.lockHeldForChange) {
        bag.lockCount = 1;
        return true;
    }
    Bag* held = &bag;
    if (area != nullptr && dbf::releaseWhenWhole(area, bag.file, [area, held] {
            held->lockHeldForChange = false;
            if (held->lockCount == 1) unlockBag(area, *held);
        })) {
        bag.lockHeldForChange = true;
        bag.lockCount = 1;
        return true;
    }
    return unlockBag(area, bag);
}

}  // namespace cf::cdx
