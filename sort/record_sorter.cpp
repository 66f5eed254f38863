/*
 * Drives one sort through the engine's steps, from the constructor that opens the input buffer to
 * the destructor that ends the sort, passing the status of each step to checkSortStep.
 */
#include "sort/record_sorter.h"

#include "sort/sort_failures.h"

namespace cf {

RecordSorter::RecordSorter(uint32_t expectedCount, uint16_t recordSize,
                           std::span<const SortField> fields, uint16_t blockSize) {
    // A field table of more than 65535 entries cannot be declared.
    checkSortStep(fields.size() > UINT16_MAX ? kFailure : kSuccess, SortStep::Start);
    const auto fieldCount = static_cast<uint16_t>(fields.size());
    checkSortStep(__sortInit(&context_, expectedCount, recordSize, fieldCount, blockSize),
                  SortStep::Start);
    for (uint16_t i = 0; i < fieldCount; ++i) {
        const SortField& f = fields[i];
        checkSortStep(__sortSetField(&context_, i, f.offset, f.length, f.flags), SortStep::Start);
    }
    checkSortStep(__sortAdvance(&context_), SortStep::FirstAdvance);
}

RecordSorter::~RecordSorter() {
    checkSortStep(__sortEnd(&context_), SortStep::End);
}

uint8_t* RecordSorter::nextRecord() {
    // The buffer is emptied on the call after the one that filled it, because the caller writes a
    // slot only once it has been returned. Since the slot is already counted by then, it must be
    // filled before the next call or complete.
    if (sortInputFull(context_)) {
        checkSortStep(__sortSort(&context_), SortStep::Sort);
        checkSortStep(__sortAdvance(&context_), SortStep::Advance);
    }
    uint8_t* slot = sortInputSlot(context_);
    ++context_.inputCount;
    return slot;
}

void RecordSorter::complete(const SortCallback& callback) {
    if (context_.inputCount != 0) checkSortStep(__sortSort(&context_), SortStep::Sort);
    checkSortStep(__sortComplete(&context_, context_.blockSize, callback), SortStep::Complete);
}

}  // namespace cf
