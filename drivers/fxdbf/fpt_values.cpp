// Memo fields of the current record: their values live in the ".fpt" file, the record holds
// the pointer (the number of the value's first block, 10 characters, fields.h). The other
// fields are DBF's.
//
// A memo value is written to the memo file at once, when it is assigned; the record with its
// new pointer reaches the table file when the work area goes cold. A value that cannot be
// stored is reported as a write failure (GENCODE 24, SUBCODE 1011, the memo file's name) and
// the field keeps its old pointer, so the old value stays readable.
#include <algorithm>
#include <span>
#include <string>

#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/fields.h"
#include "drivers/fxdbf/fpt_area.h"
#include "drivers/fxdbf/fpt_module.h"
#include "engine/error_codes.h"

namespace cf {

using namespace dbf;

namespace {

bool isMemoField(const FPTAREA* a, uint16_t index) {
    return index < a->uiFieldCount && a->lpFields[index].type == FieldType::Memo;
}

std::span<uint8_t> pointerBytes(FPTAREA* a, uint16_t index) {
    return {a->recordBuffer + a->fieldOffsets[index], a->lpFields[index].length};
}

std::string memoName(const FPTAREA* a) {
    return a->memoPath ? *a->memoPath : std::string();
}

void raiseMemoFailure(FPTAREA* a, fpt::Result r) {
    switch (r) {
        case fpt::Result::ReadFailed:
            raise(a, {EG_READ, kSubRead, 0, platform::env().lastError(), memoName(a), 0});
            break;
        case fpt::Result::Corrupt:
            raise(a, {EG_CORRUPTION, kSubCorrupt, 0, 0, memoName(a), 0});
            break;
        case fpt::Result::WriteFailed:
            raiseWriteFailure(a, memoName(a));
            break;
        case fpt::Result::Ok:
        case fpt::Result::NotLocked:  // the lock routine reported it
            break;
    }
}

Status reportUnlessOk(FPTAREA* a, fpt::Result r) {
    if (r == fpt::Result::Ok) return kSuccess;
    raiseMemoFailure(a, r);
    return kFailure;
}

Status readRecord(FPTAREA* a) {
    const Status s = catchUp(a);
    return s != kSuccess ? s : readCurrent(a);
}

// The memo file's pointer of the field, or 0 when the table has no memo file.
uint64_t pointerOf(FPTAREA* a, uint16_t index) {
    return fpt::hasMemoFile(a) ? decodeMemoBlock(pointerBytes(a, index)) : 0;
}

}  // namespace

Status __fptGetVarLen(Area* area, uint16_t fieldIndex, uint32_t* length) {
    FPTAREA* a = fptArea(area);
    if (!isMemoField(a, fieldIndex))
        return __fptSuper.get<Slot::GetVarLen>()(area, fieldIndex, length);
    *length = 0;
    const Status s = readRecord(a);
    if (s != kSuccess) return s;
    return reportUnlessOk(a,
                          fpt::valueLength(fpt::memoFileOf(a), pointerOf(a, fieldIndex), length));
}

Status __fptGetValue(Area* area, uint16_t fieldIndex, Value* value) {
    FPTAREA* a = fptArea(area);
    if (!isMemoField(a, fieldIndex))
        return __fptSuper.get<Slot::GetValue>()(area, fieldIndex, value);
    const Status s = readRecord(a);
    if (s != kSuccess) return s;
    const uint64_t pointer = pointerOf(a, fieldIndex);
    if (pointer == 0) {
        *value = Value::memo("");
        return kSuccess;
    }
    // The caller prepared a memo value of the length that GetVarLen gave, which the data is
    // read straight into; a value of another kind is prepared here.
    if (!value->isMemo()) {
        uint32_t length = 0;
        if (value->isString()) {
            length = static_cast<uint32_t>(value->asString().size());
        } else if (reportUnlessOk(a, fpt::valueLength(fpt::memoFileOf(a), pointer, &length)) !=
                   kSuccess) {
            return kFailure;
        }
        *value = Value::memo(length, ' ');
    }
    const std::span<char> bytes = value->bytesToFill();
    if (reportUnlessOk(a, fpt::readValue(fpt::memoFileOf(a), pointer, bytes)) != kSuccess) {
        // A value read only in part is not handed on: the prepared blanks come back.
        std::fill(bytes.begin(), bytes.end(), ' ');
        return kFailure;
    }
    return kSuccess;
}

Status __fptPutValue(Area* area, uint16_t fieldIndex, const Value& value) {
    FPTAREA* a = fptArea(area);
    if (!isMemoField(a, fieldIndex))
        return __fptSuper.get<Slot::PutValue>()(area, fieldIndex, value);
    Status s = readRecord(a);
    if (s != kSuccess || !a->positioned) return s;
    if (!value.isString()) {
        raiseSimple(area, EG_DATATYPE, kSubDataType);
        return kFailure;
    }
    if (!a->hot && (s = call<Slot::GoHot>(area)) != kSuccess) return s;
    const std::span<uint8_t> field = pointerBytes(a, fieldIndex);
    const std::string& text = value.asString();
    if (text.empty()) {
        encodeMemoBlock(field, 0);
        return kSuccess;
    }
    // Without a memo file (its creation failed) the value would be lost.
    if (!fpt::hasMemoFile(a)) {
        raise(a, {EG_WRITE, kSubWrite, 0, 0, memoName(a), 0});
        return kFailure;
    }
    uint32_t pointer = 0;
    const fpt::Result r =
        fpt::writeValue(fpt::memoFileOf(a), decodeMemoBlock(field), text, &pointer);
    if (r != fpt::Result::NotLocked) a->memoCommit = true;
    if (reportUnlessOk(a, r) != kSuccess) return kFailure;
    encodeMemoBlock(field, pointer);
    return kSuccess;
}

}  // namespace cf
