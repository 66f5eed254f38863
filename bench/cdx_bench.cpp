// The compound index driver DBFCDX against SQLite on the film table: building the five
// orders, exact and prefix seeks on the title, a walk in title order reading the list
// window's columns, and changes of titles written back one by one. Both sides work on the
// same made-up rows; each phase of each side runs in a child process of its own (named
// "cdx-PHASE" or "sql-PHASE"), so that the peak memory shown is that phase's, and checks its
// answers; where both sides must reach the same records in the same order, their checksums
// are compared.
//
// Usage: cdx_bench [RECORDS] [DIRECTORY] [--keep] [--repeat N] [--only PHASE]
//   defaults: 1000000 records, the current directory.
//   --keep leaves the files behind; --only runs one phase of the DBFCDX side in this process
//   on files kept before (load, build, seek, prefix, walk, change, verify), for a profiler,
//   and the phase's checks then answer for the kept files; --repeat runs every timed phase N
//   times, the two sides taking turns, and shows each side's fastest run and the median of its
//   runs, for a machine whose timings wander (the build and the changes start each run from a
//   copy of the files as the phase found them).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/child_process.h"
#include "bench/index_phases.h"
#include "platform/env.h"

namespace {

using namespace cf::bench;

void removeFiles(const BenchPlan& plan) {
    cf::platform::Env& env = cf::platform::posixEnv();
    for (const char* ext : {".dbf", ".fpt", ".cdx"})
        env.remove(plan.tablePath() + ext);
    env.remove(plan.sqlitePath());
}

std::string label(Phase phase, const BenchPlan& plan) {
    switch (phase) {
        case Phase::Load:
            return "load rows (not compared)";
        case Phase::Build:
            return "build the 5 orders";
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

// Whether both sides must reach the same records in the same order.
bool comparable(Phase phase) {
    return phase == Phase::ExactSeeks || phase == Phase::PrefixSeeks || phase == Phase::Walk ||
           phase == Phase::Verify;
}

double mib(long kb) {
    return static_cast<double>(kb) / 1024.0;
}

// One phase of the DBFCDX side, here and now.
int runOnly(const std::string& name, const BenchPlan& plan) {
    for (const Phase phase : kPhases) {
        if (name != phaseName(phase)) continue;
        const Outcome o = cdxPhase(phase, plan);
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

// The files of both sides, and where their copies go.
std::vector<std::string> benchFiles(const BenchPlan& plan) {
    return {plan.tablePath() + ".dbf", plan.tablePath() + ".fpt", plan.tablePath() + ".cdx",
            plan.sqlitePath()};
}
std::string copyOf(const std::string& path) {
    return path + ".copy";
}

// Copies the files that exist (to = false: back from their copies; a file without a copy is
// removed, as it did not exist when the copies were made).
void copyFiles(const BenchPlan& plan, bool toCopies) {
    namespace fs = std::filesystem;
    for (const std::string& path : benchFiles(plan)) {
        std::error_code ignored;
        const std::string from = toCopies ? path : copyOf(path);
        const std::string to = toCopies ? copyOf(path) : path;
        if (fs::exists(from)) {
            fs::copy_file(from, to, fs::copy_options::overwrite_existing, ignored);
        } else {
            fs::remove(to, ignored);
        }
    }
    // The copies reach the disk before the next run is timed, not while it runs.
    ::sync();
}

void removeCopies(const BenchPlan& plan) {
    for (const std::string& path : benchFiles(plan)) {
        std::error_code ignored;
        std::filesystem::remove(copyOf(path), ignored);
    }
}

// The runs of one phase of one side: each run checks its own answers, and a fault of any run
// is the phase's fault.
class Runs {
public:
    void add(const Outcome& o) {
        runs_.push_back(o);
        if (o.faults != 0 && faults_ == 0) first_ = o;
        faults_ += o.faults;
    }
    // The fastest run, carrying the faults of every run.
    Outcome best() const {
        Outcome b = *std::min_element(runs_.begin(), runs_.end(), [](const auto& x, const auto& y) {
            return x.seconds < y.seconds;
        });
        if (faults_ != 0) std::memcpy(b.message, first_.message, sizeof b.message);
        b.faults = faults_;
        return b;
    }
    // The median of the runs' times (of an even number, the mean of the middle two).
    double median() const {
        return medianOf([](const Outcome& o) { return o.seconds; });
    }
    double medianOrder(size_t i) const {
        return medianOf([i](const Outcome& o) { return o.orderSeconds[i]; });
    }
    double medianSync() const {
        return medianOf([](const Outcome& o) { return o.syncSeconds; });
    }
    const Outcome& first() const { return runs_.front(); }
    size_t size() const { return runs_.size(); }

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
    Outcome first_;
    uint64_t faults_ = 0;
};

double ratio(double ours, double theirs) {
    return ours > 0 ? theirs / ours : 0.0;
}

// What each side commits to the disk, for the reader of the figures.
void describeSyncing() {
    std::printf(
        "syncing: DBFCDX commits the table to the disk once at the end of the load; the build "
        "(the table opened shared, as the catalogue builds) commits the bag after each order "
        "and the table header once; seeks, walk and changes commit nothing while timed (the "
        "changes reach the files, unsynced, as each record is left). SQLite runs with "
        "journal_mode=OFF and synchronous=OFF: it never syncs.\n");
}

}  // namespace

int main(int argc, char** argv) {
    BenchPlan plan;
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
                     "usage: cdx_bench [RECORDS] [DIRECTORY] [--keep] [--repeat N] "
                     "[--only PHASE]\n");
        return 2;
    }
    if (!only.empty()) return runOnly(only, plan);
    removeFiles(plan);
    std::printf("DBFCDX against SQLite %s: %llu film records (21 fields, 496 bytes each)\n",
                cf::bench::sqliteVersion(), static_cast<unsigned long long>(plan.records));
    std::printf(
        "ratio = SQLite's time / ours (above 1: we are faster); memory: peak resident "
        "MiB when the phase starts -> at its end\n");
    if (repeat > 1)
        std::printf(
            "%d runs of each timed phase per side, the sides taking turns: the fastest run and "
            "the median; the builds and the changes each from a copy of the files as the phase "
            "found them\n",
            repeat);
    describeSyncing();
    std::printf(
        "the build's orders are walked afterwards (untimed) on both sides, each key checked "
        "against its record; same records: both walks met the records in the same order\n");
    std::printf("\n");
    std::printf("%-32s %17s %17s %13s %17s %17s  %s\n", "", "DBFCDX s", "SQLite s", "ratio",
                "DBFCDX MiB", "SQLite MiB", "same");
    std::printf("%-32s %8s %8s %8s %8s %6s %6s %17s %17s  %s\n", "phase", "best", "median", "best",
                "median", "best", "median", "(fastest run)", "(fastest run)", "records");
    std::fflush(stdout);

    bool failed = false;
    for (const Phase phase : kPhases) {
        const std::string name = phaseName(phase);
        const bool fromCopy = repeatsFromCopy(phase) && repeat > 1;
        if (fromCopy) copyFiles(plan, true);
        Runs ours;
        Runs theirs;
        const int runs = readsOnly(phase) || fromCopy ? repeat : 1;
        for (int run = 0; run < runs; ++run) {
            if (run > 0 && fromCopy) copyFiles(plan, false);
            // The build's keys are checked after its first run (untimed); the runs after it
            // make the same orders from the same copy.
            BenchPlan runPlan = plan;
            runPlan.checkKeys = run == 0;
            ours.add(runInChild("cdx-" + name, [&] { return cdxPhase(phase, runPlan); }));
            theirs.add(runInChild("sql-" + name, [&] { return sqlitePhase(phase, runPlan); }));
        }
        if (fromCopy) removeCopies(plan);
        const Outcome best = ours.best();
        const Outcome theirBest = theirs.best();
        const char* same = "";
        if (comparable(phase)) {
            const bool equal = best.checksum == theirBest.checksum && best.count == theirBest.count;
            same = equal ? "yes" : "NO";
            failed = failed || !equal;
        }
        if (phase == Phase::Build) {
            const bool equal = std::equal(std::begin(ours.first().orderChecksums),
                                          std::end(ours.first().orderChecksums),
                                          std::begin(theirs.first().orderChecksums));
            same = equal ? "yes" : "NO";
            failed = failed || !equal;
        }
        std::printf("%-32s %8.3f %8.3f %8.3f %8.3f %6.2f %6.2f %7.1f -> %6.1f %7.1f -> %6.1f  %s\n",
                    label(phase, plan).c_str(), best.seconds, ours.median(), theirBest.seconds,
                    theirs.median(), ratio(best.seconds, theirBest.seconds),
                    ratio(ours.median(), theirs.median()), mib(best.rssReadyKb),
                    mib(best.rssPeakKb), mib(theirBest.rssReadyKb), mib(theirBest.rssPeakKb), same);
        if (phase == Phase::Build) {
            for (size_t i = 0; i < kOrderCount; ++i) {
                std::printf("  %-30s %8.3f %8.3f %8.3f %8.3f %6.2f %6.2f\n", kOrderNames[i],
                            best.orderSeconds[i], ours.medianOrder(i), theirBest.orderSeconds[i],
                            theirs.medianOrder(i),
                            ratio(best.orderSeconds[i], theirBest.orderSeconds[i]),
                            ratio(ours.medianOrder(i), theirs.medianOrder(i)));
            }
            std::printf("  %-30s %8.3f %8.3f\n", "of which DBFCDX syncs", best.syncSeconds,
                        ours.medianSync());
        }
        if (phase == Phase::Verify) {
            std::printf("  DBFCDX tree levels:");
            for (size_t i = 0; i < kOrderCount; ++i)
                std::printf(" %s %u", kOrderNames[i], best.levels[i]);
            std::printf("\n");
        }
        for (const auto& [side, o] :
             {std::pair{"DBFCDX", &best}, std::pair{"SQLite", &theirBest}}) {
            if (o->faults == 0) continue;
            failed = true;
            std::printf("  %s: %llu wrong answers; the first: %s\n", side,
                        static_cast<unsigned long long>(o->faults), o->message);
        }
        std::fflush(stdout);
    }
    if (!keep) removeFiles(plan);
    std::printf("\n%s\n", failed ? "FAILED: some answers were wrong" : "all answers checked");
    return failed ? 1 : 0;
}
