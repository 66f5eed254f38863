/*
 * Builds records as byte strings, feeds them through the sort engine, and works out the order they
 * should come back in. runSort makes the engine's calls in sequence: init, fields, a first
 * advance, then records with sorts and further advances between them, and at last complete and
 * end. modelSort reaches its order without the engine's comparison, but takes the weights of
 * letters from the same collation function that the engine offers.
 */
#include "tests/sort/sort_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <variant>

#include "engine/collation.h"

namespace cf::test {

// Cuts as well as pads: "ABC" at width 2 becomes "AB", and "A" at width 3 gets two blanks.
RecordBuilder& RecordBuilder::text(std::string_view bytes, size_t width) {
    Record piece(bytes.substr(0, width));
    piece.resize(width, ' ');
    record_ += piece;
    return *this;
}

RecordBuilder& RecordBuilder::integer(int32_t value) {
    char raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    // The length is passed because the raw bytes of a number often include zeros, which would end
    // a C string.
    record_.append(raw, sizeof raw);
    return *this;
}

RecordBuilder& RecordBuilder::bytes(std::string_view raw) {
    record_ += raw;
    return *this;
}

// Copied out because the offset need not be aligned for an integer. The four bytes from offset on
// must lie within the record.
int32_t integerAt(const Record& record, size_t offset) {
    int32_t value;
    std::memcpy(&value, record.data() + offset, sizeof value);
    return value;
}

// With count 5, ascending keys run from -2 to 2 and descending ones from 2 to -2; random arrival
// shuffles the ascending keys, so no key occurs twice. Only AllEqual produces ties.
std::vector<Record> integerKeyedRecords(size_t count, uint16_t recordSize, Arrival arrival,
                                        uint32_t seed) {
    std::vector<int32_t> keys(count);
    for (size_t i = 0; i < count; ++i) {
        const auto n = static_cast<int32_t>(i);
        switch (arrival) {
            case Arrival::Ascending:
            case Arrival::Random:
                keys[i] = n - static_cast<int32_t>(count / 2);
                break;
            case Arrival::Descending:
                keys[i] = static_cast<int32_t>(count / 2) - n;
                break;
            case Arrival::AllEqual:
                keys[i] = 7;
                break;
        }
    }
    if (arrival == Arrival::Random) std::shuffle(keys.begin(), keys.end(), std::mt19937(seed));
    std::vector<Record> records;
    records.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // Numbered after the shuffle, so the second integer is the position in the input and not
        // the rank of the key.
        Record r = RecordBuilder().integer(keys[i]).integer(static_cast<int32_t>(i)).build();
        r.resize(recordSize, ' ');
        records.push_back(std::move(r));
    }
    return records;
}

// Steps are checked with EXPECT because ASSERT works only in functions that return void; after a
// failed step the run therefore goes on.
SortRun runSort(uint16_t recordSize, const std::vector<SortField>& fields,
                const std::vector<Record>& input, Feeding feeding) {
    SortRun run;
    SortContext context;
    EXPECT_EQ(__sortInit(&context, static_cast<uint32_t>(input.size()), recordSize,
                         static_cast<uint16_t>(fields.size()), feeding.blockSize),
              kSuccess);
    for (uint16_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(__sortSetField(&context, i, fields[i].offset, fields[i].length, fields[i].flags),
                  kSuccess);
    EXPECT_EQ(__sortAdvance(&context), kSuccess);
    // A batch of 0 becomes a full block; recordsPerBlock comes from the context, so it is read
    // only after the engine has been set up.
    const uint16_t batch = feeding.batch != 0 ? feeding.batch : context.recordsPerBlock;
    for (const Record& record : input) {
        EXPECT_EQ(record.size(), recordSize);
        // Room is made before the slot is asked for, so an advance happens only when another
        // record is really coming.
        if (sortInputFull(context)) {
            EXPECT_EQ(__sortAdvance(&context), kSuccess);
        }
        std::memcpy(sortInputSlot(context), record.data(), recordSize);
        ++context.inputCount;
        if (context.inputCount % batch == 0) {
            EXPECT_EQ(__sortSort(&context), kSuccess);
        }
    }
    // The last records may not fill a batch and are sorted in here. With no input there is nothing
    // to sort.
    if (context.inputCount != 0) {
        EXPECT_EQ(__sortSort(&context), kSuccess);
    }
    const Status status =
        __sortComplete(&context, feeding.blockSize, [&](const uint8_t* record) -> Status {
            run.output.emplace_back(reinterpret_cast<const char*>(record), recordSize);
            return kSuccess;
        });
    EXPECT_EQ(status, kSuccess);
    run.blockCount = context.blockCount;
    run.blockCapacity = context.blockCapacity;
    run.recordsPerBlock = context.recordsPerBlock;
    EXPECT_EQ(__sortEnd(&context), kSuccess);
    return run;
}

namespace {

// One field of a record as a value that orders the way the field's flags say.
using FieldValue = std::variant<int32_t, std::vector<uint8_t>>;

// Numbers compare as signed integers and bytes as unsigned, so 0x80 comes after 0x7F. The integer
// flag is looked at first, and such a field's length is not used.
FieldValue fieldValue(const SortField& field, const Record& record) {
    if (field.flags & kSortInteger) return integerAt(record, field.offset);
    std::vector<uint8_t> bytes(record.begin() + field.offset,
                               record.begin() + field.offset + field.length);
    if (!(field.flags & kSortBinary)) {
        for (uint8_t& b : bytes)
            b = collationWeight(b);
    }
    return bytes;
}

}  // namespace

std::vector<Record> modelSort(const std::vector<SortField>& fields, std::vector<Record> input) {
    // Each record's values once, then a stable sort of the record numbers by them.
    std::vector<std::vector<FieldValue>> values(input.size());
    for (size_t i = 0; i < input.size(); ++i)
        for (const SortField& field : fields)
            values[i].push_back(fieldValue(field, input[i]));
    std::vector<size_t> order(input.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorts positions instead of records. The first field that differs decides; a descending field
    // swaps the operands, so ties stay ties, and records equal in all fields keep their input
    // order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (size_t f = 0; f < fields.size(); ++f) {
            const FieldValue& x = values[a][f];
            const FieldValue& y = values[b][f];
            if (x == y) continue;
            return (fields[f].flags & kSortDescending) ? y < x : x < y;
        }
        return false;
    });
    std::vector<Record> sorted;
    sorted.reserve(input.size());
    // Each position occurs once in order, so no record is moved from twice.
    for (size_t i : order)
        sorted.push_back(std::move(input[i]));
    return sorted;
}

}  // namespace cf::test
