// Memo values through the FXDBF driver against plain sequential transfers of the same bytes on
// the same disk, in the same run: 10,000 values of 200 bytes and 1,000 values of 1 MB, each
// written into its own record of a fresh table (a placement at the end of the memo file) and
// read back. Both sides commit to the disk once at the end of a write. The values read back are
// also read plainly, region by region, from the memo file itself.
//
// The counter header_bytes_read shows what a placement reads besides the value itself: the 8
// bytes of the memo file's header per value, nothing more.
//
// Files go to a fresh directory under the current one: run it on the disk to be measured.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "drivers/fxdbf/fpt_format.h"
#include "drivers/startup.h"
#include "engine/commands.h"
#include "engine/engine.h"
#include "platform/fault_env.h"

namespace {

using cf::Value;
namespace platform = cf::platform;

// Counts the bytes read through each handle; no fault is ever armed.
class CountingEnv final : public platform::FaultEnv {
public:
    int64_t read(platform::Handle h, uint64_t offset, void* buffer, size_t length) override {
        if (h == counted) bytesRead += length;
        return FaultEnv::read(h, offset, buffer, length);
    }
    platform::Handle counted = platform::kInvalidHandle;
    uint64_t bytesRead = 0;
};

std::string value(size_t size, int seed) {
    std::string v(size, '\0');
    for (size_t i = 0; i < size; ++i)
        v[i] = static_cast<char>((i * 131 + static_cast<size_t>(seed)) & 0xFF);
    return v;
}

// The process's peak resident size so far, in MiB, shown beside each benchmark (it only
// grows: the figure is the peak up to the benchmark's end).
void showPeakMemory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The benchmark's directory, made at start and removed at the end.
std::string& directory() {
    static std::string dir;
    return dir;
}

std::string file(const std::string& name) {
    return directory() + "/" + name;
}

// A table of `count` blank records with one memo field, open in the current work area.
void freshTable(int64_t count) {
    cf::DBCLOSEALL();
    const Value name = Value::string(file("memos"));
    const Value structure = Value::array({Value::array({Value::string("NU"), Value::string("N"),
                                                        Value::integer(8), Value::integer(0)}),
                                          Value::array({Value::string("ME"), Value::string("M"),
                                                        Value::integer(10), Value::integer(0)})});
    cf::DBCREATE(name, structure, Value::string("FXDBF"), Value::logical(true));
    for (int64_t i = 0; i < count; ++i)
        cf::DBAPPEND();
    cf::DBCOMMIT();
}

void writeAll(int64_t count, const std::vector<std::string>& values) {
    for (int64_t n = 1; n <= count; ++n) {
        cf::DBGOTO(Value::integer(n));
        cf::FIELDPUT(Value::string("ME"), Value::memo(values[static_cast<size_t>(n % 2)]));
    }
    cf::DBCOMMIT();
}

void BM_WriteMemos(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    const int64_t count = state.range(1);
    const std::vector<std::string> values{value(size, 1), value(size, 2)};
    CountingEnv counting;
    uint64_t headerBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        freshTable(count);
        counting.counted =
            static_cast<platform::Handle>(cf::DBINFO(Value::integer(38)).asInteger());
        counting.bytesRead = 0;
        platform::setEnv(&counting);
        state.ResumeTiming();
        writeAll(count, values);
        state.PauseTiming();
        platform::setEnv(nullptr);
        headerBytes += counting.bytesRead;
        state.ResumeTiming();
    }
    showPeakMemory(state);
    state.SetBytesProcessed(state.iterations() * count * static_cast<int64_t>(size));
    state.counters["header_bytes_read"] =
        benchmark::Counter(double(headerBytes) / double(state.iterations() * count));
}

void BM_ReadMemos(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    const int64_t count = state.range(1);
    freshTable(count);
    writeAll(count, {value(size, 1), value(size, 2)});
    for (auto _ : state) {
        for (int64_t n = 1; n <= count; ++n) {
            cf::DBGOTO(Value::integer(n));
            const Value v = cf::FIELDGET(Value::string("ME"));
            if (v.asString().size() != size) state.SkipWithError("a value came back wrong");
        }
    }
    cf::DBCLOSEALL();
    showPeakMemory(state);
    state.SetBytesProcessed(state.iterations() * count * static_cast<int64_t>(size));
}

// The same bytes written one value after the other into a new file, then committed.
void BM_PlainWrite(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    const int64_t count = state.range(1);
    const std::vector<std::string> values{value(size, 1), value(size, 2)};
    platform::Env& env = platform::posixEnv();
    const std::string path = file("plain.bin");
    for (auto _ : state) {
        const platform::Handle h = env.create(path);
        for (int64_t n = 0; n < count; ++n)
            env.write(h, uint64_t(n) * size, values[size_t(n % 2)].data(), size);
        env.commit(h);
        env.close(h);
    }
    showPeakMemory(state);
    state.SetBytesProcessed(state.iterations() * count * static_cast<int64_t>(size));
}

void BM_PlainRead(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    const int64_t count = state.range(1);
    platform::Env& env = platform::posixEnv();
    const std::string path = file("plain.bin");
    std::string buffer = value(size, 1);
    platform::Handle h = env.create(path);
    for (int64_t n = 0; n < count; ++n)
        env.write(h, uint64_t(n) * size, buffer.data(), size);
    env.close(h);
    for (auto _ : state) {
        h = env.open(path, platform::Access::ReadOnly, platform::Share::Shared);
        for (int64_t n = 0; n < count; ++n)
            env.read(h, uint64_t(n) * size, buffer.data(), size);
        env.close(h);
    }
    env.remove(path);
    showPeakMemory(state);
    state.SetBytesProcessed(state.iterations() * count * static_cast<int64_t>(size));
}

// The data regions of the values ReadMemos reads, read plainly from the memo file itself
// into one buffer: the same bytes at the same file offsets, without the table.
void BM_PlainReadOfMemoRegions(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    const int64_t count = state.range(1);
    freshTable(count);
    writeAll(count, {value(size, 1), value(size, 2)});
    cf::DBCLOSEALL();
    platform::Env& env = platform::posixEnv();
    const platform::Handle h = env.open(file("memos") + cf::fpt::kExtension,
                                        platform::Access::ReadOnly, platform::Share::Shared);
    uint8_t fields[cf::fpt::kHeaderFieldsSize];
    env.read(h, 0, fields, sizeof fields);
    const uint16_t blockSize = cf::fpt::blockSizeOf(cf::fpt::parseFileHeader(fields));
    // The values lie one after the other from the end of the new file's header on, each
    // from the start of a block.
    std::vector<std::pair<uint64_t, uint32_t>> regions;
    uint64_t offset = cf::fpt::kCreatedHeaderSize;
    for (int64_t n = 0; n < count && blockSize > 0; ++n) {
        uint8_t header[cf::fpt::kValueHeaderSize];
        if (env.read(h, offset, header, sizeof header) != sizeof header) break;
        const uint32_t length = cf::fpt::parseValueHeader(header).length;
        regions.emplace_back(offset + cf::fpt::kValueHeaderSize, length);
        const uint64_t end = offset + cf::fpt::kValueHeaderSize + length;
        offset = (end + blockSize - 1) / blockSize * blockSize;
    }
    if (regions.size() != static_cast<size_t>(count)) state.SkipWithError("values not found");
    std::string buffer(size, ' ');
    for (auto _ : state) {
        for (const auto& [at, length] : regions)
            env.read(h, at, buffer.data(), length);
    }
    env.close(h);
    showPeakMemory(state);
    state.SetBytesProcessed(state.iterations() * count * static_cast<int64_t>(size));
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({200, 10'000})->Args({1 << 20, 1'000});
    b->ArgNames({"bytes", "values"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_PlainWrite)->Apply(sizes);
BENCHMARK(BM_WriteMemos)->Apply(sizes);
BENCHMARK(BM_PlainRead)->Apply(sizes);
BENCHMARK(BM_PlainReadOfMemoRegions)->Apply(sizes);
BENCHMARK(BM_ReadMemos)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    char pattern[] = "fpt_bench_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    directory() = std::filesystem::absolute(pattern).string();
    cf::startTableEngine();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    cf::engineStop();
    std::error_code ignored;
    std::filesystem::remove_all(directory(), ignored);
    return 0;
}
