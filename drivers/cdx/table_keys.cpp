#include "drivers/cdx/table_keys.h"

#include <cstring>

#include "drivers/cdx/cdx_module.h"
#include "engine/events.h"
#include "sort/record_sorter.h"

namespace cf::cdx {

bool sortedTableKeys(Area* area, Tag& tag,
                     const std::function<bool(const uint8_t* key, uint32_t recNo)>& sink) {
    DBFAREA* a = dbfArea(area);
    const auto parentGoto = __cdxSuper.get<Slot::Goto>();
    const uint16_t kl = tag.tree.shape.keyLength;
    const uint32_t count = a->recordCount;
    bool ok = true;
    if (count > 0) {
        // Character and logical keys sort collated, numbers and dates as bytes; the record
        // number (a native 32-bit integer) keeps equal keys in record order.
        const uint16_t keyFlags =
            tag.tree.shape.pad == kPadSpace ? kSortAscending : kSortBinary | kSortAscending;
        const SortField fields[] = {{0, kl, keyFlags},
                                    {kl, 4, static_cast<uint16_t>(kSortInteger | kSortAscending)}};
        RecordSorter sorter(count, static_cast<uint16_t>(kl + 4), fields);
        for (uint32_t rec = 1; rec <= count; ++rec) {
            if (parentGoto(area, rec) != kSuccess || !a->positioned) break;
            if (!qualifies(area, tag)) continue;
            uint8_t* slot = sorter.nextRecord();
            recordKey(area, tag, slot);
            std::memcpy(slot + kl, &rec, sizeof rec);
            runPendingEvents();
        }
        sorter.complete([&](const uint8_t* record) -> Status {
            uint32_t rec = 0;
            std::memcpy(&rec, record + kl, sizeof rec);
            if (ok) ok = sink(record, rec);
            return kSuccess;
        });
    }
    parentGoto(area, 0);
    return ok;
}

}  // namespace cf::cdx
