// Helpers of the sort tests: records as byte strings, a run of the engine through its
// calling order, and a model of the order (std::stable_sort) to check it against.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sort/sort_engine.h"

namespace cf::test {

using Record = std::string;

// Builds records piece by piece: texts are padded with blanks to their width, integers are
// 32-bit in the machine's byte order.
class RecordBuilder {
public:
    RecordBuilder& text(std::string_view bytes, size_t width);
    RecordBuilder& integer(int32_t value);
    RecordBuilder& bytes(std::string_view raw);
    Record build() const { return record_; }

private:
    Record record_;
};

int32_t integerAt(const Record& record, size_t offset);

enum class Arrival { Ascending, Descending, Random, AllEqual };

// count records of recordSize bytes (at least 8): a 32-bit key at offset 0 whose values
// arrive as asked (negative ones among them), the arrival number at offset 4, blanks after.
std::vector<Record> integerKeyedRecords(size_t count, uint16_t recordSize, Arrival arrival,
                                        uint32_t seed = 1);

// How the records are fed: sorted in when the buffer is full (the calling order), or in
// batches of a given size (1 sorts in after every record).
struct Feeding {
    uint16_t batch = 0;  // 0: whenever the input buffer is full
    uint16_t blockSize = kSortBlockSize;
};

struct SortRun {
    std::vector<Record> output;
    size_t blockCount = 0;
    size_t blockCapacity = 0;
    uint16_t recordsPerBlock = 0;
};

// Runs the raw engine over the records; every step is expected to succeed.
SortRun runSort(uint16_t recordSize, const std::vector<SortField>& fields,
                const std::vector<Record>& input, Feeding feeding = {});

// The records in the order that the field table describes, by std::stable_sort with a
// comparison written independently of the engine's: each field becomes a comparable value
// (the integer, the unsigned bytes, or the sequence of collation weights).
std::vector<Record> modelSort(const std::vector<SortField>& fields, std::vector<Record> input);

}  // namespace cf::test
