// The field list of a DBF work area: the common field descriptions plus each field's offset
// in the record.
#include <cstdlib>

#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/dbf_module.h"

namespace cf {

using namespace dbf;

Status __dbfSetFieldExtent(Area* area, uint16_t fieldCount) {
    DBFAREA* a = dbfArea(area);
    if (fieldCount > kMaxFields) return kFailure;
    const Status s = __dbfSuper.get<Slot::SetFieldExtent>()(area, fieldCount);
    if (s != kSuccess) return s;
    std::free(a->fieldOffsets);
    a->fieldOffsets = nullptr;
    a->recordLength = 1;
    if (fieldCount == 0) return kSuccess;
    a->fieldOffsets = static_cast<uint16_t*>(std::calloc(fieldCount, sizeof(uint16_t)));
    return a->fieldOffsets ? kSuccess : kFailure;
}

Status __dbfAddField(Area* area, const FieldInfo* field) {
    DBFAREA* a = dbfArea(area);
    const uint16_t index = a->uiFieldCount;
    if (index >= a->uiFieldExtent || !a->fieldOffsets) return kFailure;
    FieldInfo f = *field;
    // Dates, logicals and memos take their fixed widths whatever the descriptor says.
    f.length = fieldWidth(f.type, f.length);
    if (f.type != FieldType::Numeric && f.type != FieldType::Unknown) f.decimals = 0;
    if (a->recordLength + f.length > kMaxRecordLength) return kFailure;
    const Status s = __dbfSuper.get<Slot::AddField>()(area, &f);
    if (s != kSuccess) return s;
    a->fieldOffsets[index] = static_cast<uint16_t>(a->recordLength);
    a->recordLength += f.length;
    return kSuccess;
}

}  // namespace cf
