// The current record's buffer: reading and changing field values, hot and cold. A changed
// record is written once, when the work area goes cold (it leaves the record, is flushed or
// closed); memo values go to the ".dbt" file at once.
#include <cstring>
#include <span>

#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/dbf_module.h"
#include "drivers/dbf/fields.h"
#include "drivers/dbf/memo_dbt.h"
#include "drivers/dbf/table_journal.h"
#include "engine/error_codes.h"
#include "engine/net_locks.h"
#include "engine/table_events.h"

namespace cf {

using namespace dbf;

namespace {

// The span aliases the record buffer, so encoding into it changes the current record in place. The
// index is not checked here; callers pass one that prepareField has tested.
std::span<uint8_t> fieldBytes(DBFAREA* a, uint16_t index) {
    return {a->recordBuffer + a->fieldOffsets[index], a->lpFields[index].length};
}

bool hasMemoFile(const DBFAREA* a) {
    return a->hasMemo && a->memoFile != platform::kInvalidHandle;
}

std::string memoName(const DBFAREA* a) {
    return a->memoPath ? *a->memoPath : std::string();
}

// Raises the failure of a memo transfer that did not succeed.
void raiseMemoFailure(DBFAREA* a, dbt::Result r, bool writing) {
    if (r == dbt::Result::BadBlock) {
        raise(a, {EG_CORRUPTION, kSubCorrupt, 0, 0, memoName(a), 0});
    } else if (writing) {
        raiseWriteFailure(a, memoName(a));
    } else {
        raise(a, {EG_READ, kSubRead, 0, platform::env().lastError(), memoName(a), 0});
    }
}

// Catches up and reads the record; a field index beyond the fields is the data-type failure.
Status prepareField(DBFAREA* a, uint16_t index) {
    if (index >= a->uiFieldCount) {
        raiseSimple(a, EG_DATATYPE, kSubDataType);
        return kFailure;
    }
    // Catching up comes first because a pending relation may move the work area; readCurrent then
    // loads the record it ended on. With nothing pending and a valid buffer, neither step reads
    // the file.
    const Status s = catchUp(a);
    return s != kSuccess ? s : readCurrent(a);
}

// Block number 0, or a table without an open memo file, counts as an empty memo: length 0 and
// success, not a failure. getMemo treats both cases the same way.
Status memoLength(DBFAREA* a, uint16_t index, uint32_t* length) {
    *length = 0;
    const uint64_t block = decodeMemoBlock(fieldBytes(a, index));
    if (!hasMemoFile(a) || block == 0) return kSuccess;
    const dbt::Result r = dbt::valueLength(a->memoFile, block, length);
    if (r == dbt::Result::Ok) return kSuccess;
    raiseMemoFailure(a, r, false);
    return kFailure;
}

Status getMemo(DBFAREA* a, uint16_t index, Value* value) {
    const uint64_t block = decodeMemoBlock(fieldBytes(a, index));
    if (!hasMemoFile(a) || block == 0) {
        *value = Value::memo("");
        return kSuccess;
    }
    // The caller prepared a value of the length that GetVarLen gave.
    uint32_t length = 0;
    // A value that is already a string sets the length to ask for by its own size; any other value
    // costs a lookup in the memo file first.
    if (value->isString())
        length = static_cast<uint32_t>(value->asString().size());
    else if (memoLength(a, index, &length) != kSuccess)
        return kFailure;
    std::string text;
    const dbt::Result r = dbt::readValue(a->memoFile, block, length, &text);
    if (r != dbt::Result::Ok) {
        raiseMemoFailure(a, r, false);
        return kFailure;
    }
    *value = Value::memo(text);
    return kSuccess;
}

// A value that the memo file cannot give back whole is refused before anything changes.
bool memoRefused(DBFAREA* a, const std::string& text) {
    // Empty text passes even without a memo file, since putMemo stores it as block number 0 and
    // writes nothing there.
    if (text.empty()) return false;
    if (text.find(static_cast<char>(dbt::kValueEnd)) != std::string::npos) {
        raiseSimple(a, EG_DATATYPE, kSubDataType);
        return true;
    }
    if (!hasMemoFile(a)) {
        raise(a, {EG_WRITE, kSubWrite, 0, 0, memoName(a), 0});
        return true;
    }
    return false;
}

// The field itself holds only a block number. writeValue gets the old number and hands back the
// one to store, which is encoded only after the write succeeded, so a failure leaves the field's
// old number in place.
Status putMemo(DBFAREA* a, std::span<uint8_t> bytes, const std::string& text) {
    if (text.empty()) {
        encodeMemoBlock(bytes, 0);
        return kSuccess;
    }
    // Only a shared table asks for the lock. It is released before the result is looked at, so the
    // failure return does not keep it.
    const bool locked = a->shared && __netalck(a->memoFile) != 0;
    uint64_t block = 0;
    const dbt::Result r = dbt::writeValue(a->memoFile, decodeMemoBlock(bytes), text, &block);
    if (locked) __netaunl(a->memoFile);
    if (r != dbt::Result::Ok) {
        raiseMemoFailure(a, r, true);
        return kFailure;
    }
    a->memoCommit = true;
    encodeMemoBlock(bytes, block);
    return kSuccess;
}

}  // namespace

// Only sets the mark; the record is written by GoCold. In shared use the file or the current
// record must be locked, and this is tested before the read-only mark, so a table that fails both
// tests reports EG_UNLOCKED.
Status __dbfGoHot(Area* area) {
    DBFAREA* a = dbfArea(area);
    if (a->shared && !a->fileLocked && !holdsRecordLock(a, a->currentRecord)) {
        raiseSimple(area, EG_UNLOCKED, kSubUnlocked);
        return kFailure;
    }
    if (a->readOnly) {
        raiseSimple(area, EG_READONLY, kSubReadOnly);
        return kFailure;
    }
    a->hot = true;
    return kSuccess;
}

Status __dbfGoCold(Area* area) {
    DBFAREA* a = dbfArea(area);
    if (!a->hot) return kSuccess;
    ChangeScope change(area);
    // The empty record never reaches the file.
    if (!a->positioned) {
        a->hot = a->appended = false;
        return change.end(kSuccess);
    }
    // A record appended in shared use is the last of the file, which keeps its closing 0x1A.
    const Status s = writeCurrent(a, a->shared && a->appended);
    if (s != kSuccess) return change.end(s);  // still hot: a later GoCold tries again
    a->hot = a->hotTakenBack = false;
    a->headerUpdate = true;
    if (!a->appended && !a->deleted) fireTableEvent(a->events, kEventChanged);
    a->appended = false;
    return change.end(kSuccess);
}

// Hands out the work area's own buffer, not a copy, so the next record read into it replaces what
// the caller sees.
Status __dbfGetRec(Area* area, uint8_t** buffer) {
    DBFAREA* a = dbfArea(area);
    Status s = catchUp(a);
    if (s == kSuccess) s = readCurrent(a);
    *buffer = s == kSuccess ? a->recordBuffer : nullptr;
    return s;
}

Status __dbfPutRec(Area* area, const uint8_t* record) {
    DBFAREA* a = dbfArea(area);
    const Status s = catchUp(a);
    // The empty record never reaches the file.
    if (s != kSuccess || !a->positioned) return s;
    if (!a->hot) {
        const Status hot = call<Slot::GoHot>(area);
        if (hot != kSuccess) return hot;
    }
    std::memcpy(a->recordBuffer, record, a->recordLength);
    a->hotTakenBack = false;
    a->bufferValid = true;
    a->deleted = a->recordBuffer[0] == kDeletedFlag;
    return kSuccess;
}

Status __dbfGetValue(Area* area, uint16_t fieldIndex, Value* value) {
    DBFAREA* a = dbfArea(area);
    const Status s = prepareField(a, fieldIndex);
    if (s != kSuccess) return s;
    const FieldDesc& field = a->lpFields[fieldIndex];
    switch (field.type) {
        case FieldType::Memo:
            return getMemo(a, fieldIndex, value);
        case FieldType::Unknown:
            raiseSimple(area, EG_DATATYPE, kSubDataType);
            return kFailure;
        default:
            decodeFieldInto(field, fieldBytes(a, fieldIndex), value);
            return kSuccess;
    }
}

Status __dbfGetVarLen(Area* area, uint16_t fieldIndex, uint32_t* length) {
    DBFAREA* a = dbfArea(area);
    *length = 0;
    const Status s = prepareField(a, fieldIndex);
    if (s != kSuccess || a->lpFields[fieldIndex].type != FieldType::Memo) return s;
    return memoLength(a, fieldIndex, length);
}

Status __dbfPutValue(Area* area, uint16_t fieldIndex, const Value& value) {
    DBFAREA* a = dbfArea(area);
    Status s = prepareField(a, fieldIndex);
    if (s != kSuccess || !a->positioned) return s;
    const FieldDesc& field = a->lpFields[fieldIndex];
    if (!acceptsValue(field.type, value)) {
        raiseSimple(area, EG_DATATYPE, kSubDataType);
        return kFailure;
    }
    if (field.type == FieldType::Memo && memoRefused(a, value.asString())) return kFailure;
    if (!a->hot && (s = call<Slot::GoHot>(area)) != kSuccess) return s;
    a->hotTakenBack = false;
    const std::span<uint8_t> bytes = fieldBytes(a, fieldIndex);
    switch (field.type) {
        case FieldType::Character:
            encodeCharacter(bytes, value.asString());
            return kSuccess;
        case FieldType::Date:
            encodeDate(bytes, value.asDate());
            return kSuccess;
        case FieldType::Logical:
            encodeLogical(bytes, value.asLogical());
            return kSuccess;
        case FieldType::Memo:
            return putMemo(a, bytes, value.asString());
        default:
            break;
    }
    if (encodeNumber(bytes, field.decimals, value.asDouble())) return kSuccess;
    // The field keeps its asterisks, as other programs show a number that does not fit.
    raiseSimple(area, EG_DATAWIDTH, kSubDataWidth, EF_CANDEFAULT);
    return kFailure;
}

}  // namespace cf
