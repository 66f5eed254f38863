// Information kinds that FXDBF answers itself; the others go to DBF's Info.
#include "drivers/fxdbf/fpt_area.h"
#include "drivers/fxdbf/fpt_module.h"

namespace cf {

namespace {

enum InfoKind : uint16_t {
    kInfoTablePath = 10,
    kInfoMemoExtension = 37,
    kInfoMemoHandle = 38,
    kInfoMemoBlockSize = 39,  // the block size of new memo files
};

}  // namespace

Status __fptInfo(Area* area, uint16_t kind, Value* value) {
    switch (kind) {
        case kInfoMemoExtension:
            *value = Value::string(fpt::kExtension);
            return kSuccess;
        case kInfoMemoBlockSize:
            *value = Value::integer(fpt::kNewBlockSize);
            return kSuccess;
        case kInfoTablePath:
        case kInfoMemoHandle:
            break;
        default:
            return __fptSuper.get<Slot::Info>()(area, kind, value);
    }
    // Without a work area only what the driver knows of itself.
    if (!area) return kFailure;
    const FPTAREA* a = fptArea(area);
    if (kind == kInfoTablePath)
        *value = Value::string(a->tablePath ? *a->tablePath : std::string());
    else
        *value = Value::integer(a->memoFile);
    return kSuccess;
}

}  // namespace cf
