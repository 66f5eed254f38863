// Appending, reading in record order and reading at random in a table of film-sized records
// (the catalogue's 21 fields, 496 bytes a record), next to the raw speed of the writes the
// append made (the same places, sizes and order) on the same disk in the same run. Both sides
// commit to the disk once, at the end.
//
// Usage: table_bench [RECORDS] [DIRECTORY]   (defaults: 1000000 records, the current one)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/film_table.h"
#include "drivers/startup.h"
#include "engine/commands.h"
#include "engine/engine.h"
#include "platform/env.h"
#include "platform/fault_env.h"

namespace {

using Clock = std::chrono::steady_clock;
using cf::Value;

// The process's peak resident size so far, in MiB (it only grows: each phase's figure is the
// peak up to its end).
double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Counts what reaches the disk and keeps the place and size of every write while recording;
// no fault is armed.
class WriteRecordingEnv final : public cf::platform::FaultEnv {
public:
    int64_t write(cf::platform::Handle h, uint64_t offset, const void* data,
                  size_t length) override {
        if (recording) writes.emplace_back(offset, length);
        return FaultEnv::write(h, offset, data, length);
    }
    bool recording = false;
    std::vector<std::pair<uint64_t, size_t>> writes;
};

// The raw speed of the disk for the append's own output: the same writes, at the same places
// with the same sizes and in the same order, into a new file through the same counting
// layer, committed once at the end as the append's DBCOMMIT does.
double rawWriteSeconds(cf::platform::Env& env, const std::string& path,
                       const std::vector<std::pair<uint64_t, size_t>>& writes) {
    size_t largest = 0;
    for (const auto& w : writes)
        largest = std::max(largest, w.second);
    std::vector<char> data(largest, 'x');
    const auto start = Clock::now();
    const cf::platform::Handle h = env.create(path);
    for (const auto& [offset, length] : writes)
        env.write(h, offset, data.data(), length);
    env.commit(h);
    env.close(h);
    const double s = seconds(start);
    env.remove(path);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
    const std::string dir = argc > 2 ? std::string(argv[2]) + "/" : "";
    const std::string table = dir + "bench_films";
    cf::programStartup();
    WriteRecordingEnv counting;
    cf::platform::setEnv(&counting);

    if (!cf::bench::createFilmTable(table, "DBF")) return 1;
    cf::DBUSEAREA(Value::logical(true), Value::string("DBF"), Value::string(table));

    // Field names as values made once, as a program keeps its constants.
    const Value nu = Value::string("NU");
    const Value tn = Value::string("TN");
    const Value a1 = Value::string("A1");
    const Value title = Value::string("EL CREPUSCULO DE LOS DIOSES");
    const Value actor = Value::string("GLORIA SWANSON");
    auto start = Clock::now();
    const cf::platform::FaultEnv::Counts before = counting.counts();
    counting.recording = true;
    for (long i = 1; i <= records; ++i) {
        cf::DBAPPEND();
        cf::FIELDPUT(nu, Value::integer(i));
        cf::FIELDPUT(tn, title);
        cf::FIELDPUT(a1, actor);
    }
    cf::DBCOMMIT();
    const double appendSeconds = seconds(start);
    counting.recording = false;
    const double appendPeak = peakMiB();
    const uint64_t appendBytes = counting.counts().bytesWritten - before.bytesWritten;
    const uint64_t appendWrites = counting.counts().writes - before.writes;
    const double bytesPerRecord = double(appendBytes) / double(records);
    const double writesPerRecord = double(appendWrites) / double(records);

    start = Clock::now();
    long visited = 0;
    for (cf::DBGOTOP(); !cf::__EOF(); cf::DBSKIP()) {
        if (cf::FIELDGET(nu).asInteger() != visited + 1) return 2;
        ++visited;
    }
    const double scanSeconds = seconds(start);
    const double scanPeak = peakMiB();

    const long lookups = std::min<long>(records, 200000);
    std::mt19937 random(7);
    start = Clock::now();
    for (long i = 0; i < lookups; ++i) {
        const long n = 1 + static_cast<long>(random() % static_cast<unsigned long>(records));
        cf::DBGOTO(Value::integer(n));
        if (cf::FIELDGET(nu).asInteger() != n) return 3;
    }
    const double randomSeconds = seconds(start);
    const double randomPeak = peakMiB();
    cf::DBCLOSEALL();

    const double rawSeconds = rawWriteSeconds(counting, dir + "bench_raw.bin", counting.writes);
    const double rawPeak = peakMiB();
    cf::platform::setEnv(nullptr);
    cf::platform::env().remove(table + ".dbf");
    cf::platform::env().remove(table + ".dbt");

    std::printf(
        "records                      %ld (496 bytes each); peak resident MiB so far at "
        "the end of each phase\n",
        records);
    std::printf(
        "raw replay of the writes     %.0f records/s  (%.2f s: %llu bytes in %llu writes, mean "
        "%llu; %.1f MiB)\n",
        records / rawSeconds, rawSeconds, static_cast<unsigned long long>(appendBytes),
        static_cast<unsigned long long>(appendWrites),
        static_cast<unsigned long long>(appendBytes / std::max<uint64_t>(1, appendWrites)),
        rawPeak);
    std::printf(
        "append, exclusive use        %.0f records/s  (%.2f s, %.2fx the raw time; %.1f MiB)\n",
        records / appendSeconds, appendSeconds, appendSeconds / rawSeconds, appendPeak);
    std::printf("  bytes written per record   %.1f in %.2f writes\n", bytesPerRecord,
                writesPerRecord);
    std::printf("read in record order         %.0f records/s  (%.2f s; %.1f MiB)\n",
                visited / scanSeconds, scanSeconds, scanPeak);
    std::printf("random DBGOTO reads          %.0f records/s  (%ld reads, %.2f s; %.1f MiB)\n",
                lookups / randomSeconds, lookups, randomSeconds, randomPeak);
    return 0;
}
