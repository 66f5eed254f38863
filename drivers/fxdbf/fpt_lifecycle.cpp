// Opening, creating, flushing, closing and emptying an FXDBF table. The table file is DBF's:
// these operations install the FXDBF dialect (fpt_area.h) and let DBF's do the work, which
// reaches the ".fpt" file, the version byte 0xF5 and the timed header lock through it.
#include "drivers/dbf/table_format.h"
#include "drivers/fxdbf/fpt_area.h"
#include "drivers/fxdbf/fpt_module.h"

namespace cf {

Status __fptOpen(Area* area, const OpenInfo* info) {
    fptArea(area)->dialect = &fpt::kFptDialect;
    return __fptSuper.get<Slot::Open>()(area, info);
}

Status __fptCreate(Area* area, const OpenInfo* info) {
    fptArea(area)->dialect = &fpt::kFptDialect;
    return __fptSuper.get<Slot::Create>()(area, info);
}

Status __fptFlush(Area* area) {
    return __fptSuper.get<Slot::Flush>()(area);
}

Status __fptClose(Area* area) {
    const Status s = __fptSuper.get<Slot::Close>()(area);
    fptArea(area)->memoBlockSize = 0;
    return s;
}

Status __fptZap(Area* area) {
    return __fptSuper.get<Slot::Zap>()(area);
}

Status __fptStructSize(Area*, uint16_t* size) {
    static_assert(sizeof(FPTAREA) <= UINT16_MAX);
    *size = sizeof(FPTAREA);
    return kSuccess;
}

Status __fptAddField(Area* area, const FieldInfo* field) {
    if (field->type != FieldType::Unknown || field->subType != 'f')
        return __fptSuper.get<Slot::AddField>()(area, field);
    FieldInfo f = *field;
    f.subType = dbf::kFloatSubType;
    return __fptSuper.get<Slot::AddField>()(area, &f);
}

}  // namespace cf
