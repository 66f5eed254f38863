// Positioning on records by number, and the positioning flags. A positioning only marks the
// buffer not valid: the record is read when a value is first needed.
#include <algorithm>

#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/dbf_module.h"
#include "engine/error_codes.h"
#include "engine/settings.h"
#include "engine/table_events.h"

namespace cf {

using namespace dbf;

namespace {

// Brings a computed number into the range of a record number: from record 3 a skip of -5 gives -2
// and so 0, which Goto answers with the empty record.
uint32_t clampRecord(int64_t n) {
    return static_cast<uint32_t>(std::clamp<int64_t>(n, 0, UINT32_MAX));
}

// The flag is read after catchUp, so it shows the position that call leaves, and it is filled in
// even when the call fails.
Status flagAfterCatchUp(Area* area, bool* flag, bool Area::*member) {
    const Status s = catchUp(dbfArea(area));
    *flag = area->*member;
    return s;
}

}  // namespace

Status __dbfGoto(Area* area, uint32_t recNo) {
    DBFAREA* a = dbfArea(area);
    const Status cold = call<Slot::GoCold>(area);
    if (cold != kSuccess) return cold;
    a->pendingRelation = nullptr;
    // Another process may have appended records, so a number beyond the known count is checked
    // against the file before it is refused.
    if (a->shared && recNo > a->recordCount) recountFromFile(a);
    a->fFound = false;
    if (recNo >= 1 && recNo <= a->recordCount) {
        a->currentRecord = recNo;
        a->positioned = true;
        a->fBof = a->fEof = false;
        a->bufferValid = false;
    } else {
        setEmptyRecord(a);
    }
    // Fired for the empty record too, and before the child areas follow.
    fireTableEvent(a->events, kEventPositioned);
    return a->lpdbRelations ? call<Slot::SyncChildren>(area) : kSuccess;
}

Status __dbfGotoId(Area* area, const Value& id) {
    if (!id.isNumber()) {
        raiseSimple(area, EG_DATATYPE, kSubDataType);
        return kFailure;
    }
    return call<Slot::Goto>(area, clampRecord(id.asInteger()));
}

Status __dbfGoTop(Area* area) {
    area->fTop = true;
    area->fBottom = false;
    const Status s = call<Slot::Goto>(area, uint32_t{1});
    return s != kSuccess ? s : call<Slot::SkipFilter>(area, int32_t{1});
}

Status __dbfGoBottom(Area* area) {
    DBFAREA* a = dbfArea(area);
    const Status cold = call<Slot::GoCold>(area);
    if (cold != kSuccess) return cold;
    // Goto recounts only for a number beyond the known count, which this one never is: with 10
    // known and 12 in the file it would stop at 10.
    if (a->shared) recountFromFile(a);
    a->fBottom = true;
    a->fTop = false;
    const Status s = call<Slot::Goto>(area, a->recordCount);
    return s != kSuccess ? s : call<Slot::SkipFilter>(area, int32_t{-1});
}

Status __dbfSkipRaw(Area* area, int32_t count) {
    DBFAREA* a = dbfArea(area);
    if (count != 0) return call<Slot::Goto>(area, clampRecord(int64_t{a->currentRecord} + count));
    // Going to the same record again refreshes the buffer; the flags stay as they were.
    const bool bof = a->fBof, eof = a->fEof;
    const Status s = call<Slot::Goto>(area, a->currentRecord);
    a->fBof = bof;
    a->fEof = eof;
    return s;
}

Status __dbfSkip(Area* area, int32_t count) {
    DBFAREA* a = dbfArea(area);
    // Comes first because the step is counted from currentRecord.
    Status s = catchUp(a);
    if (s != kSuccess) return s;
    a->fTop = a->fBottom = false;
    const bool filtered = a->dbfiCondition && a->dbfiCondition->isEvaluator();
    if (count == 0 || settings().deleted || filtered)
        return __dbfSuper.get<Slot::Skip>()(area, count);
    // Nothing can be hidden: the whole count in one step.
    s = call<Slot::SkipRaw>(area, count);
    if (s != kSuccess) return s;
    // A skip back past the first record ends on the first one with fBof set. GoTop goes through
    // Goto, which clears fBof on reaching record 1, so it is set again afterwards.
    if (a->fBof && count < 0) {
        s = call<Slot::GoTop>(area);
        a->fBof = true;
    }
    if (count < 0)
        a->fEof = false;
    else
        a->fBof = false;
    return s;
}

Status __dbfBof(Area* area, bool* flag) {
    return flagAfterCatchUp(area, flag, &Area::fBof);
}

Status __dbfEof(Area* area, bool* flag) {
    return flagAfterCatchUp(area, flag, &Area::fEof);
}

Status __dbfFound(Area* area, bool* flag) {
    return flagAfterCatchUp(area, flag, &Area::fFound);
}

Status __dbfRecNo(Area* area, Value* recNo) {
    DBFAREA* a = dbfArea(area);
    const Status s = catchUp(a);
    // The caller's value is replaced only when it already holds a number; the status is returned
    // either way.
    if (recNo->isNumber()) *recNo = Value::integer(a->currentRecord);
    return s;
}

Status __dbfRecCount(Area* area, uint32_t* count) {
    DBFAREA* a = dbfArea(area);
    // Taken from the file at each call in shared use, as other processes may append.
    if (a->shared) recountFromFile(a);
    *count = a->recordCount;
    return kSuccess;
}

Status __dbfDeleted(Area* area, bool* flag) {
    DBFAREA* a = dbfArea(area);
    Status s = catchUp(a);
    // Goto leaves the buffer unread, so the record is read before its deleted mark is answered.
    if (s == kSuccess) s = readCurrent(a);
    *flag = a->deleted;
    return s;
}

}  // namespace cf
