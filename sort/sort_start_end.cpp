// Starting and ending a sort, and its field table.
#include "sort/block_list.h"
#include "sort/record_compare.h"
#include "sort/sort_engine.h"
#include "sort/sort_memory.h"

namespace cf {
namespace {

// Room beyond kSortBlockReserve divided by the record size, but at least 1, so a block smaller
// than the reserve or than one record still works. recordSize must not be 0; __sortInit refuses
// that before calling.
uint16_t recordsPerBlock(uint16_t blockSize, uint16_t recordSize) {
    const unsigned room = blockSize > kSortBlockReserve ? blockSize - kSortBlockReserve : 0;
    const unsigned records = room / recordSize;
    return static_cast<uint16_t>(records == 0 ? 1 : records);
}

// An integer field takes four bytes whatever its length says. The sum is made in unsigned, so
// offset 65535 with length 2 gives 65537 and is refused instead of wrapping round to 1.
bool fieldFits(const SortContext& context, uint16_t offset, uint16_t length, uint16_t flags) {
    const unsigned bytes = (flags & kSortInteger) ? sizeof(int32_t) : length;
    return unsigned{offset} + bytes <= context.recordSize;
}

}  // namespace

Status __sortInit(SortContext* context, uint32_t expectedCount, uint16_t recordSize,
                  uint16_t fieldCount, uint16_t blockSize) {
    if (recordSize == 0) return kFailure;
    // Releases what an earlier sort left in the context, so its pointers must be valid or null
    // here.
    __sortEnd(context);
    context->recordSize = recordSize;
    context->expectedCount = expectedCount;
    context->blockSize = blockSize;
    context->fieldCount = fieldCount;
    context->fields = static_cast<SortField*>(sortAllocate(size_t{fieldCount} * sizeof(SortField)));
    context->comparison = comparisonFor(*context);
    context->recordsPerBlock = recordsPerBlock(blockSize, recordSize);
    context->input =
        static_cast<uint8_t*>(sortAllocate(size_t{context->recordsPerBlock} * recordSize));
    // Needs the sizes set above. __sortSetField and sortInputUsable take a non-null block list as
    // the sign of a started sort.
    insertSortBlock(*context, 0);
    return kSuccess;
}

Status __sortSetField(SortContext* context, uint16_t fieldNumber, uint16_t offset, uint16_t length,
                      uint16_t flags) {
    if (!context->blocks || fieldNumber >= context->fieldCount) return kFailure;
    if (!fieldFits(*context, offset, length, flags)) return kFailure;
    context->fields[fieldNumber] = SortField{offset, length, flags};
    // The comparison depends on the field table, so it is chosen again after each field.
    context->comparison = comparisonFor(*context);
    refreshMaximumPrefixes(*context);
    return kSuccess;
}

Status __sortEnd(SortContext* context) {
    releaseBlockList(*context);
    sortRelease(context->input);
    sortRelease(context->fields);
    // Nulled so that a second end, as from the destructor, releases nothing twice.
    context->input = nullptr;
    context->fields = nullptr;
    context->inputCount = 0;
    context->inputSorted = 0;
    context->fieldCount = 0;
    context->comparison = SortComparison::Fields;
    context->recordCount = 0;
    context->searchAlone = 0;
    return kSuccess;
}

SortContext::~SortContext() {
    __sortEnd(this);
}

}  // namespace cf
