// The record sort engine: orders fixed-length records by a list of fields, entirely in
// memory, and hands them back one by one in that order. Index creation feeds it key + record
// number records; the table sort feeds it whole table records.
//
// Records are inserted one input buffer at a time into an ordered list of blocks. A record
// is copied twice: by the caller into the input buffer, and by the engine into its block.
// Records that compare equal come out in the order in which they went in.
//
// Calling order:
//   __sortInit; __sortSetField once per field; __sortAdvance;
//   repeatedly: write the next record at sortInputSlot() and raise inputCount; when
//   sortInputFull(), __sortSort and __sortAdvance;
//   __sortSort for what is left; __sortComplete; __sortEnd.
// Every record that the caller counts into the input buffer is sorted in exactly once,
// whichever of __sortSort, __sortAdvance or __sortComplete comes next, so a missed or a
// repeated __sortSort neither loses nor duplicates records.
//
// A non-zero answer of a step is an unrecoverable internal error of the caller:
// sort/sort_failures.h gives the numbers, sort/record_sorter.h runs the whole sequence.
// Memory exhaustion ends the program with internal error 5304.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/status.h"

namespace cf {

// Field flags.
// A 32-bit signed integer in the machine's byte order, compared numerically; the field's
// length is not used. Tested before kSortBinary.
inline constexpr uint16_t kSortInteger = 0x80;
// Unsigned bytes over the field's length.
inline constexpr uint16_t kSortBinary = 0x20;
// The field's comparison is inverted.
inline constexpr uint16_t kSortDescending = 0x04;
// Set by callers on ascending fields; it changes nothing.
inline constexpr uint16_t kSortAscending = 0x01;
// Fields with neither kSortInteger nor kSortBinary use the collated comparison.

// The block size that every caller passes.
inline constexpr uint16_t kSortBlockSize = 16384;
// Bytes of each block size kept for the block's own bookkeeping:
// records per block = (block size - 10) / record size.
inline constexpr uint16_t kSortBlockReserve = 10;
// The block list starts with room for this many blocks and grows by as many when full.
inline constexpr size_t kSortBlockListStep = 512;

struct SortField {
    uint16_t offset = 0;
    uint16_t length = 0;
    uint16_t flags = 0;
};

struct SortBlock;

// One piece of memory that the blocks of a sort are cut from (sort/sort_memory.h); the
// pieces of a sort form a list, the newest first.
struct SortMemoryPiece {
    SortMemoryPiece* next;
    size_t bytes;  // of the whole piece, this header included
    size_t used;   // from the piece's start
};

// How a sort compares its records, chosen from the field table whenever an entry is set: the
// walk over the fields, or the common layout of index creation (an ascending key, collated or
// as bytes, then an ascending 32-bit integer) compared without the walk.
enum class SortComparison : uint8_t { Fields, CollatedThenInteger, BytesThenInteger };

// One sort. The caller owns it; the engine owns what it points to. Destroying a context
// releases whatever the sort still holds.
struct SortContext {
    SortContext() = default;
    ~SortContext();
    SortContext(const SortContext&) = delete;
    SortContext& operator=(const SortContext&) = delete;

    uint16_t recordSize = 0;
    uint32_t expectedCount = 0;  // kept, not used
    uint16_t blockSize = 0;
    uint16_t fieldCount = 0;
    SortField* fields = nullptr;  // fieldCount entries, in comparison order
    SortComparison comparison = SortComparison::Fields;
    // At least 1, so that records longer than a block still have a place.
    uint16_t recordsPerBlock = 0;

    // The input buffer: recordsPerBlock records. The caller writes records and raises
    // inputCount; inputSorted of them are already in the blocks.
    uint8_t* input = nullptr;
    uint16_t inputCount = 0;
    uint16_t inputSorted = 0;

    // The block list, in ascending order of the records that the blocks hold, and a copy of
    // each block's greatest record (its maximum), side by side in list order so that the
    // search for a block reads one compact array instead of every block.
    SortBlock** blocks = nullptr;
    uint8_t* maxima = nullptr;
    // For the index layouts, the leading key bytes of each maximum in a form that compares
    // as one number (see sort/key_prefix.h), so that most steps of the search for a block
    // compare two numbers instead of two records.
    uint64_t* maximumPrefixes = nullptr;
    size_t blockCount = 0;
    size_t blockCapacity = 0;
    SortMemoryPiece* blockPieces = nullptr;

    uint64_t recordCount = 0;  // records in the blocks
    // Records still to be searched for one at a time, right before each is inserted, after
    // a group of records searched side by side mostly had to be searched again.
    uint32_t searchAlone = 0;
};

// Receives each record in ascending order; a non-zero answer stops the handing out.
using SortCallback = std::function<Status(const uint8_t* record)>;

// Sets the context up for records of recordSize bytes compared by fieldCount fields (all
// zero until set): field table, input buffer, a block list with one empty block. A context
// that still holds a sort is ended first. Fails for records of 0 bytes.
Status __sortInit(SortContext* context, uint32_t expectedCount, uint16_t recordSize,
                  uint16_t fieldCount, uint16_t blockSize);

// Fills entry fieldNumber (0-based) of the field table. Fails, leaving the entry as it was,
// for a field number past the table or a field that reaches past the record (4 bytes for an
// integer field); callers treat that failure like a failed start.
Status __sortSetField(SortContext* context, uint16_t fieldNumber, uint16_t offset, uint16_t length,
                      uint16_t flags);

// Empties the input buffer (sorting in first what the caller wrote since the last sort).
Status __sortAdvance(SortContext* context);

// Inserts the records of the input buffer that are not in the blocks yet, in buffer order.
// Fails, inserting nothing, when inputCount is above recordsPerBlock. Without fields every
// record compares equal, so the records come out in input order.
Status __sortSort(SortContext* context);

// Sorts in what is left in the input buffer, then calls the callback with each record in
// ascending order. Stops at the first non-zero answer of the callback and returns it;
// returns 0 when every record was handed out. blockSize is the one the sort started with;
// the context already knows it.
Status __sortComplete(SortContext* context, uint16_t blockSize, const SortCallback& callback);

// Releases the blocks, the block list, the input buffer and the field table; the context
// can start a new sort.
Status __sortEnd(SortContext* context);

// Operations other than __sortInit and __sortEnd fail on a context that holds no sort.

inline bool sortInputFull(const SortContext& context) {
    return context.inputCount >= context.recordsPerBlock;
}

// Where the caller writes the next record of the input buffer.
inline uint8_t* sortInputSlot(SortContext& context) {
    return context.input + size_t{context.inputCount} * context.recordSize;
}

}  // namespace cf
