// The table sort: the records in scope go through the record sort engine. The driver gives
// the sorted records no destination (placing a record does nothing), so the table stays as
// it was; no command of the program sorts a table.
#include <algorithm>
#include <vector>

#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/dbf_module.h"
#include "drivers/dbf/held_records.h"
#include "engine/error_codes.h"
#include "engine/events.h"
#include "engine/termination.h"
#include "sort/record_sorter.h"

namespace cf {

using namespace dbf;

namespace {

constexpr uint16_t kNumericFieldFlag = kSortBinary;
constexpr uint32_t kUnreadableRecord = 1280;

bool isTrue(const Value& v) {
    return v.isLogical() && v.asLogical();
}

Status __dbfPlaceRec(const uint8_t*) {
    return kSuccess;
}

// Where the scope starts and how many records it may take (-1: no limit).
Status startScope(Area* area, const ScopeInfo& scope, int64_t* remaining) {
    *remaining = -1;
    if (scope.recordNo.isNumber()) {
        *remaining = 1;
        return call<Slot::GotoId>(area, scope.recordNo);
    }
    if (scope.nextCount.isNumber()) {
        *remaining = std::max<int64_t>(0, scope.nextCount.asInteger());
        return kSuccess;
    }
    if (!scope.whileCondition.isEvaluator() && !isTrue(scope.rest)) return call<Slot::GoTop>(area);
    return kSuccess;
}

// Whether the condition, when there is one, holds for the current record.
bool holds(Area* area, const Value& condition, bool absent) {
    if (!condition.isEvaluator()) return absent;
    return call<Slot::EvalBlock>(area, condition) == kSuccess && isTrue(*area->valResult);
}

}  // namespace

Status __dbfSort(Area* area, const SortInfo* info) {
    DBFAREA* a = dbfArea(area);
    std::vector<SortField> fields;
    for (uint16_t i = 0; i < info->fieldCount; ++i) {
        const uint16_t index = info->fields[i].field;
        if (index >= a->uiFieldCount) {
            raiseSimple(area, EG_DATATYPE, kSubDataType);
            return kFailure;
        }
        const FieldDesc& f = a->lpFields[index];
        const uint16_t numeric = f.type == FieldType::Numeric ? kNumericFieldFlag : 0;
        fields.push_back({a->fieldOffsets[index], f.length,
                          static_cast<uint16_t>(info->fields[i].flags | numeric)});
    }
    RecordSorter sorter(a->recordCount, static_cast<uint16_t>(a->recordLength), fields);
    const ScopeInfo& scope = info->trans.scope;
    int64_t remaining = -1;
    Status s = startScope(area, scope, &remaining);
    while (s == kSuccess && !a->fEof && remaining != 0) {
        if (!holds(area, scope.whileCondition, true)) break;
        if (holds(area, scope.forCondition, true)) {
            if (readCurrent(a) != kSuccess) internalError(kUnreadableRecord);
            std::copy_n(a->recordBuffer, a->recordLength, sorter.nextRecord());
        }
        if (remaining > 0) --remaining;
        s = call<Slot::Skip>(area, int32_t{1});
        runPendingEvents();
    }
    sorter.complete(&__dbfPlaceRec);
    // A placing that wrote the records in their new order would change any of them: what is
    // held is given up after the placing, whatever it did.
    forgetHeldRecords(a);
    return s;
}

}  // namespace cf
