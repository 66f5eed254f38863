// What FXDBF writes differently in the table file and beside it; the DBF operations that it
// inherits (opening, creating, flushing, closing, emptying) follow this.
#include "drivers/dbf/dbf_internal.h"
#include "drivers/fxdbf/fpt_area.h"
#include "drivers/fxdbf/lock_timeout.h"
#include "engine/error_codes.h"

namespace cf::fpt {
namespace {

// A memo file whose header gives no usable block size cannot place or find any value: it is
// corruption, and the table does not open. One whose next free block does not fit the file
// would place the next value over others or far beyond the file, but its values read as
// well as ever: the table opens for reading only, and an opening for writing is refused as
// corruption.
Status memoOpened(DBFAREA* area) {
    FPTAREA* a = static_cast<FPTAREA*>(area);
    bool placesSafely = false;
    const Result r = readBlockSize(a->memoFile, &a->memoBlockSize, &placesSafely);
    if (r == Result::Ok && (placesSafely || a->readOnly)) return kSuccess;
    a->memoBlockSize = 0;
    const uint16_t genCode = r == Result::ReadFailed ? EG_READ : EG_CORRUPTION;
    const uint16_t subCode = r == Result::ReadFailed ? dbf::kSubRead : dbf::kSubCorrupt;
    dbf::raise(a, {genCode, subCode, 0, platform::env().lastError(),
                   a->memoPath ? *a->memoPath : std::string(), 0});
    return kFailure;
}

bool writeCreatedMemo(DBFAREA* area) {
    FPTAREA* a = static_cast<FPTAREA*>(area);
    if (!writeCreatedHeader(a->memoFile, kNewBlockSize)) return false;
    a->memoBlockSize = kNewBlockSize;
    return true;
}

bool emptyMemo(DBFAREA* area) {
    FPTAREA* a = static_cast<FPTAREA*>(area);
    return a->memoBlockSize != 0 && writeEmptiedHeader(a->memoFile, a->memoBlockSize);
}

}  // namespace

const dbf::TableDialect kFptDialect = {
    kVersionWithMemo, kExtension,        true,       &lockTableHeader,
    &memoOpened,      &writeCreatedMemo, &emptyMemo,
};

}  // namespace cf::fpt
