// One sort run in the engine's calling order, for callers that feed records one at a time
// (index creation, the table sort). A step that fails ends the program with the step's
// unrecoverable internal error (sort/sort_failures.h).
//
//   RecordSorter sorter(count, keyLength + 4, fields);
//   for each key: write keyLength + 4 bytes at sorter.nextRecord();
//   sorter.complete(writeLeafKey);
#pragma once

#include <cstdint>
#include <span>

#include "sort/sort_engine.h"

namespace cf {

class RecordSorter {
public:
    // Starts the sort, declares the fields and prepares the first input buffer.
    RecordSorter(uint32_t expectedCount, uint16_t recordSize, std::span<const SortField> fields,
                 uint16_t blockSize = kSortBlockSize);
    // Ends the sort.
    ~RecordSorter();
    RecordSorter(const RecordSorter&) = delete;
    RecordSorter& operator=(const RecordSorter&) = delete;

    // Where the next record goes, recordSize bytes, counted as written. A full input buffer is
    // sorted in and emptied first.
    uint8_t* nextRecord();

    // Sorts in what is left and hands every record to the callback in ascending order; a
    // callback that answers non-zero ends the program (internal error 4414).
    void complete(const SortCallback& callback);

    const SortContext& context() const { return context_; }

private:
    SortContext context_;
};

}  // namespace cf
