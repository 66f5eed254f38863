// The record sort engine against std::stable_sort of the same records: index records of a
// key (10 or 45 bytes, film-title-like texts) and a 32-bit record number, ordered by the
// collated key and then the record number, as tag creation orders them. Both sides copy the
// records in, sort them and walk them in order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/collation.h"
#include "sort/record_sorter.h"

namespace {

template <size_t KeyLength>
struct IndexRecord {
    std::array<uint8_t, KeyLength + 4> bytes;
};

template <size_t KeyLength>
int32_t recordNumber(const uint8_t* record) {
    int32_t n;
    std::memcpy(&n, record + KeyLength, sizeof n);
    return n;
}

// The engine's order for these records, written for std::stable_sort.
template <size_t KeyLength>
bool indexLess(const IndexRecord<KeyLength>& a, const IndexRecord<KeyLength>& b) {
    const int c = cf::collatedCompare(a.bytes.data(), b.bytes.data(), KeyLength);
    if (c != 0) return c < 0;
    return recordNumber<KeyLength>(a.bytes.data()) < recordNumber<KeyLength>(b.bytes.data());
}

// Titles of capital letters, blanks and Spanish letters, padded with blanks.
template <size_t KeyLength>
std::vector<IndexRecord<KeyLength>> makeRecords(size_t count, bool presorted) {
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ   \xC1\xC9\xCD\xD3\xDA\xD1";
    std::mt19937 random(2024);
    std::vector<IndexRecord<KeyLength>> records(count);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* r = records[i].bytes.data();
        const size_t length = 3 + random() % (KeyLength - 2);
        for (size_t k = 0; k < KeyLength; ++k)
            r[k] = k < length ? static_cast<uint8_t>(alphabet[random() % alphabet.size()]) : ' ';
        const auto number = static_cast<int32_t>(i + 1);
        std::memcpy(r + KeyLength, &number, sizeof number);
    }
    if (presorted) std::stable_sort(records.begin(), records.end(), indexLess<KeyLength>);
    return records;
}

template <size_t KeyLength>
const std::vector<IndexRecord<KeyLength>>& records(size_t count, bool presorted) {
    static std::map<std::pair<size_t, bool>, std::vector<IndexRecord<KeyLength>>> cache;
    auto& entry = cache[{count, presorted}];
    if (entry.empty()) entry = makeRecords<KeyLength>(count, presorted);
    return entry;
}

template <size_t KeyLength>
void BM_SortEngine(benchmark::State& state) {
    const auto& input = records<KeyLength>(static_cast<size_t>(state.range(0)), state.range(1));
    constexpr uint16_t size = KeyLength + 4;
    const cf::SortField fields[] = {{0, KeyLength, cf::kSortAscending},
                                    {KeyLength, 4, cf::kSortInteger | cf::kSortAscending}};
    for (auto _ : state) {
        int64_t sum = 0;
        cf::RecordSorter sorter(static_cast<uint32_t>(input.size()), size, fields);
        for (const auto& r : input)
            std::memcpy(sorter.nextRecord(), r.bytes.data(), size);
        sorter.complete([&sum](const uint8_t* record) -> cf::Status {
            sum += recordNumber<KeyLength>(record) ^ record[0];
            return cf::kSuccess;
        });
        benchmark::DoNotOptimize(sum);
        // How full the blocks are: records per block held on average.
        state.counters["blocks"] = static_cast<double>(sorter.context().blockCount);
        state.counters["fill"] = static_cast<double>(input.size()) /
                                 (sorter.context().blockCount * sorter.context().recordsPerBlock);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <size_t KeyLength>
void BM_StableSort(benchmark::State& state) {
    const auto& input = records<KeyLength>(static_cast<size_t>(state.range(0)), state.range(1));
    for (auto _ : state) {
        int64_t sum = 0;
        std::vector<IndexRecord<KeyLength>> sorted(input);
        std::stable_sort(sorted.begin(), sorted.end(), indexLess<KeyLength>);
        for (const auto& r : sorted)
            sum += recordNumber<KeyLength>(r.bytes.data()) ^ r.bytes[0];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Record counts, and 0 for random order or 1 for presorted input.
void sizes(benchmark::internal::Benchmark* b) {
    for (int64_t count : {100'000, 1'000'000})
        for (int64_t presorted : {0, 1})
            b->Args({count, presorted});
    b->ArgNames({"records", "presorted"})->Unit(benchmark::kMillisecond);
}

BENCHMARK_TEMPLATE(BM_SortEngine, 10)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_StableSort, 10)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_SortEngine, 45)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_StableSort, 45)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
