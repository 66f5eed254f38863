#include "drivers/cdx/build_locks.h"

#include "drivers/cdx/bag_lock.h"
#include "drivers/dbf/dbf_internal.h"
#include "engine/error_codes.h"
#include "engine/events.h"
#include "engine/net_locks.h"

namespace cf::cdx {
namespace {

// How long a build waits for other programs to give up their record locks: a change of a
// card is a matter of moments.
constexpr int kFileLockTries = 30000;

bool waitForFileLock(platform::Handle table) {
    for (int tries = 0; tries < kFileLockTries; ++tries) {
        if (tries > 0) {
            runPendingEvents();
            platform::env().sleepMilliseconds(1);
        }
        if (__netflck(table) != 0) return true;
    }
    return false;
}

}  // namespace

SharedBuildLocks::SharedBuildLocks(Area* area) : area_(area) {
    DBFAREA* a = dbfArea(area);
    if (!a->shared) return;
    append_ = __netalck(a->tableFile) != 0;
    a->appendLockHeld = append_;
    // A work area that holds the file lock keeps it; one that holds record locks of its own
    // cannot take it over them (it changes those records itself, not concurrently).
    if (!a->fileLocked && a->lockedCount == 0) {
        while (!(file_ = waitForFileLock(a->tableFile))) {
            if (dbf::raise(area, {EG_LOCK, kSubLockTimedOut, EF_CANRETRY, 0, *a->tablePath, 1}) !=
                E_RETRY) {
                held_ = false;
                break;
            }
        }
    }
    dbf::recountFromFile(a);
}

SharedBuildLocks::~SharedBuildLocks() {
    DBFAREA* a = dbfArea(area_);
    if (file_) __netfunl(a->tableFile);
    if (append_) {
        a->appendLockHeld = false;
        __netaunl(a->tableFile);
    }
}

}  // namespace cf::cdx
