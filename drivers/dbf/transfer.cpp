// Transfer of records to another work area: whole record images when the destination can
// take them, field by field otherwise.
#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/dbf_module.h"

namespace cf {

using namespace dbf;

namespace {

constexpr uint16_t kTakesWholeRecords = 1;
constexpr uint16_t kCopyWholeRecords = 2;
constexpr uint16_t kInfoRecordLength = 7;

// A whole image fits only a destination of the same record length, and memo fields would
// share their blocks in a memo file the destination does not have.
bool canCopyWhole(DBFAREA* a, const TransInfo* info) {
    if (!(info->flags & kTakesWholeRecords) || a->hasMemo || !info->destination) return false;
    Value length;
    if (call<Slot::Info>(info->destination, kInfoRecordLength, &length) != kSuccess) return false;
    return length.isNumber() && length.asInteger() == a->recordLength;
}

}  // namespace

Status __dbfTrans(Area* area, const TransInfo* info) {
    TransInfo transfer = *info;
    transfer.flags = canCopyWhole(dbfArea(area), info) ? info->flags | kCopyWholeRecords
                                                       : info->flags & ~kCopyWholeRecords;
    return __dbfSuper.get<Slot::Trans>()(area, &transfer);
}

Status __dbfTransRec(Area* area, const TransInfo* info) {
    if (!(info->flags & kCopyWholeRecords) || !canCopyWhole(dbfArea(area), info))
        return __dbfSuper.get<Slot::TransRec>()(area, info);
    uint8_t* record = nullptr;
    Status s = call<Slot::GetRec>(area, &record);
    if (s == kSuccess) s = call<Slot::Append>(info->destination, true);
    if (s == kSuccess) s = call<Slot::PutRec>(info->destination, record);
    return s;
}

}  // namespace cf
