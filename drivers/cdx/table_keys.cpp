/*
 * Walks the table from record 1 up to the count taken at the start, writes the key and number of
 * each qualifying record into a sorter, and hands the sorted result to a sink, which for a tag
 * build feeds a TreeBuilder. A progress evaluator may run between records and once more before
 * sorting begins. Record moves use the parent driver's goto, not this driver's own.
 */
#include "drivers/cdx/table_keys.h"

#include <cstring>

#include "drivers/cdx/cdx_module.h"
#include "drivers/dbf/read_ahead.h"
#include "engine/events.h"
#include "sort/record_sorter.h"

namespace cf::cdx {
namespace {

// The progress evaluator's verdict: go on unless it fails or answers false.
bool progressGoesOn(Area* area, const BuildProgress& progress) {
    if (call<Slot::EvalBlock>(area, progress.evaluator) != kSuccess) return false;
    const Value& v = *area->valResult;
    // Only a logical false stops the visit; nil, a number or a text counts as going on.
    return !(v.isLogical() && !v.asLogical());
}

// The closing run of the progress evaluator, on the empty record.
void finishProgress(Area* area, const BuildProgress& progress) {
    if (progress.evaluator.isNil()) return;
    __cdxSuper.get<Slot::Goto>()(area, 0);
    // The verdict is dropped: the visit is already over, so a false here does not discard the
    // keys.
    progressGoesOn(area, progress);
}

}  // namespace

BuildProgress buildProgressOf(const OrderCondInfo* conditions) {
    BuildProgress progress;
    if (conditions != nullptr && conditions->evalCondition.isEvaluator()) {
        progress.evaluator = conditions->evalCondition;
        // An interval of 0 or less becomes 1; as an unsigned countdown, 0 would wrap on its first
        // decrement and a negative number would start out huge.
        progress.every = conditions->every > 0 ? static_cast<uint32_t>(conditions->every) : 1;
    }
    return progress;
}

bool sortedTableKeys(Area* area, Tag& tag, const KeySink& sink) {
    return sortedTableKeys(area, tag, BuildProgress{}, sink);
}

bool sortedTableKeys(Area* area, Tag& tag, const BuildProgress& progress, const KeySink& sink) {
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
        // Each sort record is the key followed by its record number: with key length 10, the key
        // fills bytes 0 to 9 and the number bytes 10 to 13.
        const SortField fields[] = {{0, kl, keyFlags},
                                    {kl, 4, static_cast<uint16_t>(kSortInteger | kSortAscending)}};
        RecordSorter sorter(count, static_cast<uint16_t>(kl + 4), fields);
        const bool watched = !progress.evaluator.isNil();
        uint32_t countdown = progress.every;
        bool stopped = false;
        {
            // The records are visited in ascending order: read them in large pieces.
            const dbf::SequentialScan scan(a);
            for (uint32_t rec = 1; rec <= count; ++rec) {
                if (parentGoto(area, rec) != kSuccess || !a->positioned) break;
                if (qualifies(area, tag)) {
                    uint8_t* slot = sorter.nextRecord();
                    recordKey(area, tag, slot);
                    std::memcpy(slot + kl, &rec, sizeof rec);
                }
                // Counts visited records, qualifying or not: with an interval of 3 the evaluator
                // runs after records 3, 6 and 9.
                if (watched && --countdown < 1) {
                    if (!progressGoesOn(area, progress)) {
                        stopped = true;
                        break;
                    }
                    countdown = progress.every;
                }
                runPendingEvents();
            }
        }
        finishProgress(area, progress);
        // After a stop the sorter is never completed, so the sink receives no key, yet the answer
        // is still true.
        if (!stopped) {
            sorter.complete([&](const uint8_t* record) -> Status {
                uint32_t rec = 0;
                std::memcpy(&rec, record + kl, sizeof rec);
                // Once the sink refuses a key it is not called again; the sorter is still told
                // success, and the refusal travels in ok.
                if (ok) ok = sink(record, rec);
                return kSuccess;
            });
        }
    } else {
        finishProgress(area, progress);
    }
    parentGoto(area, 0);
    return ok;
}

bool buildTagKeys(Area* area, Tag& tag, const BuildProgress& progress, TreeBuilder& builder) {
    if (tag.custom) {
        finishProgress(area, progress);
        return true;
    }
    return sortedTableKeys(area, tag, progress,
                           [&](const uint8_t* key, uint32_t rec) { return builder.add(key, rec); });
}

}  // namespace cf::cdx
