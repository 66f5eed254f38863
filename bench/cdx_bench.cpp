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
//   times, the two sides taking turns, and shows each side's fastest run, for a machine whose
//   timings wander (the build and the changes start each run from a copy of the files as the
//   phase found them).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// The faster of two runs of one side (each run checks its own answers).
Outcome faster(const Outcome& a, const Outcome& b) {
    return b.seconds < a.seconds ? b : a;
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
            "the fastest of %d runs of each side: the builds and the changes each from a copy "
            "of the files as the phase found them\n",
            repeat);
    std::printf("\n");
    std::printf("%-32s %10s %10s %7s %17s %17s  %s\n", "phase", "DBFCDX s", "SQLite s", "ratio",
                "DBFCDX MiB", "SQLite MiB", "same records");
    std::fflush(stdout);

    bool failed = false;
    for (const Phase phase : kPhases) {
        const std::string name = phaseName(phase);
        const bool fromCopy = repeatsFromCopy(phase) && repeat > 1;
        if (fromCopy) copyFiles(plan, true);
        Outcome ours = runInChild("cdx-" + name, [&] { return cdxPhase(phase, plan); });
        Outcome theirs = runInChild("sql-" + name, [&] { return sqlitePhase(phase, plan); });
        for (int run = 1; (readsOnly(phase) || fromCopy) && run < repeat; ++run) {
            if (fromCopy) copyFiles(plan, false);
            ours = faster(ours, runInChild("cdx-" + name, [&] { return cdxPhase(phase, plan); }));
            theirs =
                faster(theirs, runInChild("sql-" + name, [&] { return sqlitePhase(phase, plan); }));
        }
        if (fromCopy) removeCopies(plan);
        const char* same = "";
        if (comparable(phase)) {
            const bool equal = ours.checksum == theirs.checksum && ours.count == theirs.count;
            same = equal ? "yes" : "NO";
            failed = failed || !equal;
        }
        std::printf("%-32s %10.3f %10.3f %7.2f %7.1f -> %6.1f %7.1f -> %6.1f  %s\n",
                    label(phase, plan).c_str(), ours.seconds, theirs.seconds,
                    ours.seconds > 0 ? theirs.seconds / ours.seconds : 0.0, mib(ours.rssReadyKb),
                    mib(ours.rssPeakKb), mib(theirs.rssReadyKb), mib(theirs.rssPeakKb), same);
        if (phase == Phase::Build) {
            for (size_t i = 0; i < kOrderCount; ++i) {
                std::printf(
                    "  %-30s %10.3f %10.3f %7.2f\n", kOrderNames[i], ours.orderSeconds[i],
                    theirs.orderSeconds[i],
                    ours.orderSeconds[i] > 0 ? theirs.orderSeconds[i] / ours.orderSeconds[i] : 0.0);
            }
        }
        if (phase == Phase::Verify) {
            std::printf("  DBFCDX tree levels:");
            for (size_t i = 0; i < kOrderCount; ++i)
                std::printf(" %s %u", kOrderNames[i], ours.levels[i]);
            std::printf("\n");
        }
        for (const auto& [side, o] : {std::pair{"DBFCDX", &ours}, std::pair{"SQLite", &theirs}}) {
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
