// Appending, reading in record order and reading at random in a table of film-sized records
// (the catalogue's 21 fields, 496 bytes a record), next to the raw speed of writing the bytes
// the append wrote, in writes of the append's mean size, on the same disk in the same run.
// Both sides commit to the disk once, at the end.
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

// The raw speed of the disk for the append's own output: the same number of bytes written
// one after the other in writes of the append's mean write size, through the same counting
// layer, committed once at the end as the append's DBCOMMIT does.
double rawWriteSeconds(cf::platform::Env& env, const std::string& path, uint64_t bytes,
                       uint64_t writeSize) {
    writeSize = std::max<uint64_t>(1, std::min(writeSize, bytes));
    std::vector<char> data(writeSize, 'x');
    const auto start = Clock::now();
    const cf::platform::Handle h = env.create(path);
    for (uint64_t at = 0; at < bytes; at += writeSize)
        env.write(h, at, data.data(), std::min(writeSize, bytes - at));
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
    // Counts what reaches the disk; no fault is armed.
    cf::platform::FaultEnv counting;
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
    for (long i = 1; i <= records; ++i) {
        cf::DBAPPEND();
        cf::FIELDPUT(nu, Value::integer(i));
        cf::FIELDPUT(tn, title);
        cf::FIELDPUT(a1, actor);
    }
    cf::DBCOMMIT();
    const double appendSeconds = seconds(start);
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

    const uint64_t rawWriteSize = appendBytes / std::max<uint64_t>(1, appendWrites);
    const double rawSeconds =
        rawWriteSeconds(counting, dir + "bench_raw.bin", appendBytes, rawWriteSize);
    const double rawPeak = peakMiB();
    cf::platform::setEnv(nullptr);
    cf::platform::env().remove(table + ".dbf");
    cf::platform::env().remove(table + ".dbt");

    std::printf(
        "records                      %ld (496 bytes each); peak resident MiB so far at "
        "the end of each phase\n",
        records);
    std::printf(
        "raw sequential write         %.0f records/s  (%.2f s: %llu bytes in writes of %llu; "
        "%.1f MiB)\n",
        records / rawSeconds, rawSeconds, static_cast<unsigned long long>(appendBytes),
        static_cast<unsigned long long>(rawWriteSize), rawPeak);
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
