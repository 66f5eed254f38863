// The index benchmark's run (index_bench.h): the sides' phases in child processes, the report
// of times, ratios against the reference sides, memory and checksums.
//
// Options: [RECORDS] [DIRECTORY] [--keep] [--repeat N] [--only PHASE [--unchecked]]
//   defaults: 1000000 records, the current directory.
//   --keep leaves the files behind; --only runs one phase of the first side in this process
//   on files kept before (load, build, seek, prefix, walk, change, verify), for a profiler,
//   and the phase's checks then answer for the kept files (--unchecked leaves out the walks
//   that check every key after a build, which would fill most of a profile); --repeat runs every
//   timed phase N times, the sides taking turns, and shows each side's fastest run and the median
//   of its runs, for a machine whose timings wander (the build and the changes start each run from
//   a copy of the files as the phase found them).
#include "bench/index_bench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/child_process.h"
#include "platform/env.h"

namespace cf::bench {
namespace {

// The plan as one side sees it: its own table.
BenchPlan planOf(const BenchPlan& plan, const BenchSide& side) {
    BenchPlan p = plan;
    p.tableName = side.table;
    return p;
}

// Every file of every side.
// A file of a side, with the size of the side's writes.
struct BenchFile {
    std::string path;
    size_t writeBytes;
};

std::vector<BenchFile> benchFiles(const BenchPlan& plan, const BenchSetup& setup) {
    std::vector<BenchFile> files;
    for (const BenchSide& side : setup.sides) {
        const BenchPlan p = planOf(plan, side);
        for (std::string& f : side.files(p))
            files.push_back({std::move(f), side.writeBytes});
    }
    return files;
}

void removeFiles(const BenchPlan& plan, const BenchSetup& setup) {
    cf::platform::Env& env = cf::platform::posixEnv();
    for (const BenchFile& f : benchFiles(plan, setup))
        env.remove(f.path);
}

std::string label(Phase phase, const BenchPlan& plan) {
    switch (phase) {
        case Phase::Load:
            return "load rows (not compared)";
        case Phase::Build:
            return "build the " + std::to_string(plan.orders.size()) + " orders";
        case Phase::ExactSeeks:
            return std::to_string(plan.exactSeeks) + " exact seeks on TN";
        case Phase::PrefixSeeks:
            return std::to_string(plan.prefixSeeks) + " prefix seeks on TN";
        case Phase::Walk:
            return "walk in TN order";
        case Phase::Changes:
            return std::to_string(plan.changes) + " TN changes";
        case Phase::Verify:
            return "check after changes (untimed)";
    }
    return "";
}

// Whether every side must reach the same records in the same order.
bool comparable(Phase phase) {
    return phase == Phase::ExactSeeks || phase == Phase::PrefixSeeks || phase == Phase::Walk ||
           phase == Phase::Verify;
}

double mib(long kb) {
    return static_cast<double>(kb) / 1024.0;
}

double ratio(double reference, double ours) {
    return ours > 0 ? reference / ours : 0.0;
}

// One phase of the first side, here and now.
int runOnly(const std::string& name, const BenchPlan& plan, const BenchSetup& setup) {
    for (const Phase phase : kPhases) {
        if (name != phaseName(phase)) continue;
        const BenchSide& side = setup.sides.front();
        const Outcome o = side.phase(phase, planOf(plan, side));
        std::printf("%s: %.3f s, %llu records, %llu wrong answers %s\n", name.c_str(), o.seconds,
                    static_cast<unsigned long long>(o.count),
                    static_cast<unsigned long long>(o.faults), o.message);
        return 0;
    }
    std::fprintf(stderr, "no phase named %s\n", name.c_str());
    return 2;
}

// Whether a phase leaves the files as it found them, so that it can run again.
bool readsOnly(Phase phase) {
    return phase == Phase::ExactSeeks || phase == Phase::PrefixSeeks || phase == Phase::Walk;
}

// The phases that change the files run again from a copy of the files as they found them.
bool repeatsFromCopy(Phase phase) {
    return phase == Phase::Build || phase == Phase::Changes;
}

std::string copyOf(const std::string& path) {
    return path + ".copy";
}

// Copies one file through writes of the size its side writes it in. The system's file cache
// keeps a file in pieces of the size it was written in, and a small write into a large piece
// costs several times one into a small piece: a copy made in one go (as a file system copy
// makes it) would make every change after it dearer than on the file as the phase found it.
bool copyInPieces(const std::string& from, const std::string& to, size_t pieceBytes) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (in == nullptr) return false;
    std::FILE* out = std::fopen(to.c_str(), "wb");
    if (out == nullptr) {
        std::fclose(in);
        return false;
    }
    std::setvbuf(in, nullptr, _IONBF, 0);
    std::setvbuf(out, nullptr, _IONBF, 0);
    std::vector<char> piece(pieceBytes);
    bool ok = true;
    for (size_t n; (n = std::fread(piece.data(), 1, piece.size(), in)) > 0;)
        ok = ok && std::fwrite(piece.data(), 1, n, out) == n;
    ok = ok && !std::ferror(in);
    std::fclose(in);
    return std::fclose(out) == 0 && ok;
}

// Copies the files that exist (to = false: back from their copies; a file without a copy is
// removed, as it did not exist when the copies were made).
void copyFiles(const std::vector<BenchFile>& files, bool toCopies) {
    namespace fs = std::filesystem;
    for (const auto& [path, writeBytes] : files) {
        std::error_code ignored;
        const std::string from = toCopies ? path : copyOf(path);
        const std::string to = toCopies ? copyOf(path) : path;
        if (fs::exists(from)) {
            if (!copyInPieces(from, to, writeBytes))
                std::fprintf(stderr, "cannot copy %s\n", from.c_str());
        } else {
            fs::remove(to, ignored);
        }
    }
    // The copies reach the disk before the next run is timed, not while it runs.
    ::sync();
}

void removeCopies(const std::vector<BenchFile>& files) {
    for (const BenchFile& file : files) {
        std::error_code ignored;
        std::filesystem::remove(copyOf(file.path), ignored);
    }
}

// The runs of one phase of one side: each run checks its own answers, and a fault of any run
// is the phase's fault.
class Runs {
public:
    void add(const Outcome& o) {
        if (o.faults != 0 && faults_ == 0) firstFault_ = o;
        faults_ += o.faults;
        runs_.push_back(o);
    }
    // The fastest run, carrying the faults of every run.
    Outcome best() const {
        Outcome b = *std::min_element(runs_.begin(), runs_.end(), [](const auto& x, const auto& y) {
            return x.seconds < y.seconds;
        });
        if (faults_ != 0) std::memcpy(b.message, firstFault_.message, sizeof b.message);
        b.faults = faults_;
        return b;
    }
    // The median of the runs' times (of an even number, the mean of the middle two).
    double median() const {
        return medianOf([](const Outcome& o) { return o.seconds; });
    }
    double medianOrder(size_t k) const {
        return medianOf([k](const Outcome& o) { return o.orderSeconds[k]; });
    }
    double medianSync() const {
        return medianOf([](const Outcome& o) { return o.syncSeconds; });
    }
    const Outcome& first() const { return runs_.front(); }

private:
    template <class Time>
    double medianOf(Time time) const {
        std::vector<double> t;
        for (const Outcome& o : runs_)
            t.push_back(time(o));
        std::sort(t.begin(), t.end());
        const size_t n = t.size();
        return n % 2 == 1 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
    }
    std::vector<Outcome> runs_;
    Outcome firstFault_;
    uint64_t faults_ = 0;
};

Outcome runSide(Phase phase, const BenchPlan& plan, const BenchSide& side) {
    const BenchPlan p = planOf(plan, side);
    return runInChild(std::string(side.prefix) + "-" + phaseName(phase),
                      [&] { return side.phase(phase, p); });
}

// The index drivers: the sides before the reference sides.
size_t driverCount(const BenchSetup& setup) {
    return setup.sides.size() - setup.references;
}

// What each side commits to the disk, for the reader of the figures.
void describeSyncing(const BenchSetup& setup) {
    for (size_t i = 0; i < driverCount(setup); ++i) {
        std::printf(
            "syncing: %s commits the table to the disk once at the end of the load; the build "
            "(the table opened shared, as the catalogue builds) commits each order's file "
            "after the order and the table header once; seeks, walk and changes commit nothing "
            "while timed (the changes reach the files, unsynced, as each record is left)\n",
            setup.sides[i].name);
    }
    for (size_t i = driverCount(setup); i < setup.sides.size(); ++i)
        std::printf("syncing: %s %s\n", setup.sides[i].name, setup.sides[i].syncing);
}

// The ratio columns: each driver against each reference side.
template <class Each>
void forEachRatio(const BenchSetup& setup, Each each) {
    for (size_t i = 0; i < driverCount(setup); ++i) {
        for (size_t r = driverCount(setup); r < setup.sides.size(); ++r)
            each(i, r);
    }
}

void printHeader(const BenchSetup& setup) {
    std::printf("%-32s", "");
    for (const BenchSide& side : setup.sides)
        std::printf(" %17s", (std::string(side.name) + " s").c_str());
    // "r DRIVER" against the one reference side; "r REFERENCE" against each of several (of
    // the one driver), "DRIVER/REFERENCE" when there are several of both.
    forEachRatio(setup, [&](size_t i, size_t r) {
        const std::string title =
            setup.references == 1 ? std::string("r ") + setup.sides[i].name
            : driverCount(setup) == 1
                ? std::string("r ") + setup.sides[r].name
                : setup.sides[i].name + std::string("/") + setup.sides[r].name;
        std::printf(" %13s", title.substr(0, 13).c_str());
    });
    std::printf("\n%-32s", "phase");
    for (size_t i = 0; i < setup.sides.size(); ++i)
        std::printf(" %8s %8s", "best", "median");
    forEachRatio(setup, [](size_t, size_t) { std::printf(" %6s %6s", "best", "median"); });
    for (const BenchSide& side : setup.sides)
        std::printf(" %17s", (std::string(side.name) + " MiB").c_str());
    std::printf("  same records\n");
}

}  // namespace

int runIndexBench(int argc, char** argv, const BenchSetup& setup) {
    BenchPlan plan;
    plan.orders = setup.orders;
    if (argc > 1) plan.records = std::strtoull(argv[1], nullptr, 10);
    bool keep = false;
    int repeat = 1;
    std::string only;
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--keep") {
            keep = true;
        } else if (option == "--repeat" && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (option == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (option == "--unchecked") {
            plan.checkKeys = false;
        } else {
            plan.records = 0;  // shows the usage
        }
    }
    if (argc > 2) {
        std::error_code ignored;
        std::filesystem::create_directories(argv[2], ignored);
        plan.directory = std::string(argv[2]) + "/";
    }
    if (plan.records == 0) {
        std::fprintf(stderr,
                     "usage: %s [RECORDS] [DIRECTORY] [--keep] [--repeat N] [--only PHASE "
                     "[--unchecked]]\n",
                     setup.program);
        return 2;
    }
    if (!only.empty()) return runOnly(only, plan, setup);
    removeFiles(plan, setup);
    std::printf("%s, SQLite %s: %llu film records (21 fields, 496 bytes each)\n", setup.title,
                cf::bench::sqliteVersion(), static_cast<unsigned long long>(plan.records));
    std::string references;
    for (size_t r = driverCount(setup); r < setup.sides.size(); ++r)
        references += std::string(references.empty() ? "" : ", then ") + setup.sides[r].name;
    std::printf(
        "r = the reference side's time / the side's (above 1: the side is faster), against %s; "
        "memory: peak resident MiB when the phase starts -> at its end; of the end's, the pages "
        "of mapped files shown below it (the system's file cache, shared, which reads fill as "
        "well: resident in the process only while its files are mapped)\n",
        references.c_str());
    std::printf(
        "every phase of every side runs in a process of its own: the program's caches start "
        "empty (SQLite's page cache at its default size, exclusive locking), the system's "
        "file cache holds the files as the phase before left them\n"
        "each change reaches the file before the next one starts: an SQLite autocommit "
        "statement, a driver's record and keys written when it moves on\n");
    if (repeat > 1)
        std::printf(
            "%d runs of each timed phase per side, the sides taking turns: the fastest run and "
            "the median (memory: of the fastest run); the builds and the changes each from a "
            "copy of the files as the phase found them, written in the size of the side's own "
            "writes (64 KB for the drivers, SQLite's 4 KB pages)\n",
            repeat);
    describeSyncing(setup);
    std::printf(
        "the build's orders are walked afterwards (untimed) on every side, each key checked "
        "against its record; same records: all walks met the records in the same order\n");
    std::printf("\n");
    printHeader(setup);
    std::fflush(stdout);

    const std::vector<BenchFile> files = benchFiles(plan, setup);
    bool failed = false;
    const size_t n = setup.sides.size();
    for (const Phase phase : kPhases) {
        const bool fromCopy = repeatsFromCopy(phase) && repeat > 1;
        if (fromCopy) copyFiles(files, true);
        std::vector<Runs> runs(n);
        const int times = readsOnly(phase) || fromCopy ? repeat : 1;
        for (int run = 0; run < times; ++run) {
            if (run > 0 && fromCopy) copyFiles(files, false);
            // The build's keys are checked after its first run (untimed); the runs after it
            // make the same orders from the same copy.
            BenchPlan runPlan = plan;
            runPlan.checkKeys = run == 0;
            for (size_t i = 0; i < n; ++i)
                runs[i].add(runSide(phase, runPlan, setup.sides[i]));
        }
        if (fromCopy) removeCopies(files);
        std::vector<Outcome> outcomes;
        for (const Runs& r : runs)
            outcomes.push_back(r.best());
        const char* same = "";
        if (comparable(phase)) {
            bool equal = true;
            for (size_t i = 0; i < n; ++i) {
                const Outcome& o = outcomes[i];
                const bool ordered =
                    phase != Phase::Verify || setup.sides[i].equalKeysInRecordOrder;
                equal = equal && o.count == outcomes.back().count &&
                        (!ordered || o.checksum == outcomes.back().checksum);
            }
            same = equal ? "yes" : "NO";
            failed = failed || !equal;
        }
        if (phase == Phase::Build) {
            // Every side's walk of every order met the records in the same order.
            bool equal = true;
            for (size_t i = 0; i < n; ++i) {
                for (size_t k = 0; k < plan.orders.size(); ++k)
                    equal = equal && runs[i].first().orderChecksums[k] ==
                                         runs.back().first().orderChecksums[k];
            }
            same = equal ? "yes" : "NO";
            failed = failed || !equal;
        }
        std::printf("%-32s", label(phase, plan).c_str());
        for (size_t i = 0; i < n; ++i)
            std::printf(" %8.3f %8.3f", outcomes[i].seconds, runs[i].median());
        forEachRatio(setup, [&](size_t i, size_t r) {
            std::printf(" %6.2f %6.2f", ratio(outcomes[r].seconds, outcomes[i].seconds),
                        ratio(runs[r].median(), runs[i].median()));
        });
        for (const Outcome& o : outcomes)
            std::printf(" %7.1f -> %6.1f", mib(o.rssReadyKb), mib(o.rssPeakKb));
        std::printf("  %s\n", same);
        // The part of the memory at the end that maps of the side's files hold.
        bool mapped = false;
        for (const Outcome& o : outcomes)
            mapped = mapped || o.mappedKb > 0;
        if (mapped) {
            std::printf("  %-30s", "of the memory, mapped files");
            for (size_t i = 0; i < n; ++i)
                std::printf(" %17s", "");
            forEachRatio(setup, [](size_t, size_t) { std::printf(" %13s", ""); });
            for (const Outcome& o : outcomes)
                std::printf(" %7s    %6.1f", "", mib(o.mappedKb));
            std::printf("\n");
        }
        if (phase == Phase::Build) {
            for (size_t k = 0; k < plan.orders.size(); ++k) {
                std::printf("  %-30s", plan.orders[k].c_str());
                for (size_t i = 0; i < n; ++i)
                    std::printf(" %8.3f %8.3f", outcomes[i].orderSeconds[k],
                                runs[i].medianOrder(k));
                forEachRatio(setup, [&](size_t i, size_t r) {
                    std::printf(" %6.2f %6.2f",
                                ratio(outcomes[r].orderSeconds[k], outcomes[i].orderSeconds[k]),
                                ratio(runs[r].medianOrder(k), runs[i].medianOrder(k)));
                });
                std::printf("\n");
            }
            std::printf("  %-30s", "of which syncing");
            for (size_t i = 0; i < n; ++i)
                std::printf(" %8.3f %8.3f", outcomes[i].syncSeconds, runs[i].medianSync());
            std::printf("\n");
        }
        if (phase == Phase::Verify) {
            for (size_t i = 0; i < driverCount(setup); ++i) {
                std::printf("  %s tree levels:", setup.sides[i].name);
                for (size_t k = 0; k < plan.orders.size(); ++k)
                    std::printf(" %s %u", plan.orders[k].c_str(), outcomes[i].levels[k]);
                std::printf("\n");
            }
        }
        for (size_t i = 0; i < n; ++i) {
            const Outcome& o = outcomes[i];
            if (o.faults == 0) continue;
            failed = true;
            std::printf("  %s: %llu wrong answers; the first: %s\n", setup.sides[i].name,
                        static_cast<unsigned long long>(o.faults), o.message);
        }
        std::fflush(stdout);
    }
    if (!keep) removeFiles(plan, setup);
    std::printf("\n%s\n", failed ? "FAILED: some answers were wrong" : "all answers checked");
    return failed ? 1 : 0;
}

}  // namespace cf::bench
