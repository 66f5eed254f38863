// The phases of the index benchmark and the work each one does, shared by the sides that run
// them (the index drivers and SQLite), so that all do the same work on the same rows.
// Each phase runs in a process of its own, which reports an Outcome.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace cf::bench {

enum class Phase { Load, Build, ExactSeeks, PrefixSeeks, Walk, Changes, Verify };
inline constexpr Phase kPhases[] = {Phase::Load,        Phase::Build, Phase::ExactSeeks,
                                    Phase::PrefixSeeks, Phase::Walk,  Phase::Changes,
                                    Phase::Verify};
const char* phaseName(Phase phase);

// The film table's orders, in the order the catalogue creates them (a plan may build some).
inline constexpr const char* kOrderNames[] = {"NU", "TN", "AN", "TE", "DI"};
inline constexpr size_t kOrderCount = std::size(kOrderNames);

// The columns of the list window, read for every record a seek reaches or a walk visits.
inline constexpr const char* kListColumns[] = {"NU", "TN", "A1", "A2", "TE", "DI", "AN", "DS"};

struct BenchPlan {
    uint64_t records = 1000000;
    std::string directory;  // empty or ending in "/"
    uint64_t exactSeeks = 100000;
    uint64_t prefixSeeks = 100000;
    uint64_t changes = 10000;
    // The orders built, from kOrderNames; TN among them.
    std::vector<std::string> orders{std::begin(kOrderNames), std::end(kOrderNames)};

    std::string tableName = "bench_films";  // each engine side keeps a table of its own
    // SQLite's journal: off (its fastest, not safe against a killed process), or a write-ahead
    // log (safe against a killed process, as the drivers are); never synced either way.
    bool sqliteWal = false;
    // The build walks every order afterwards, untimed, checking its keys against the records.
    bool checkKeys = true;

    std::string tablePath() const { return directory + tableName; }
    std::string sqlitePath() const {
        return directory + (sqliteWal ? "bench_films_wal.sqlite" : "bench_films.sqlite");
    }
};

// What a phase reports. Plain data: it crosses from the phase's process to the parent.
struct Outcome {
    double seconds = 0;                         // the measured work
    double orderSeconds[kOrderCount] = {};      // the build, order by order of the plan
    double syncSeconds = 0;                     // of the measured work, the commits to the disk
    long rssReadyKb = 0;                        // peak resident size when the work starts
    long rssPeakKb = 0;                         // peak resident size at the end
    long mappedKb = 0;                          // of it: pages of the bench files mapped then
    uint64_t count = 0;                         // records reached or visited
    uint64_t checksum = 0;                      // over the record numbers reached, in order
    uint64_t faults = 0;                        // wrong answers found by the phase's checks
    uint32_t levels[kOrderCount] = {};          // an index driver after the changes: tree depths
    uint64_t orderChecksums[kOrderCount] = {};  // the build's check: each order's walk
    char message[240] = {};                     // the first fault, or why the phase failed

    // Counts a fault; the first one's text, the parts joined, is kept.
    void fault(std::initializer_list<std::string_view> parts);
    void fault(std::string_view text) { fault({text}); }
};

// The record numbers reached, in order, folded into one number (FNV-1a).
class Checksum {
public:
    void add(uint64_t recNo);
    uint64_t value() const { return h_; }

private:
    uint64_t h_ = 1469598103934665603ULL;
};

// A walk through an order must visit every record once: a fault otherwise.
void expectEveryRecordWalked(const BenchPlan& plan, Outcome& o);

// The check of one order's walk after the build: every record once, in the order's key
// order (each side compares its own keys), the record numbers folded in walk order.
class OrderWalkCheck {
public:
    OrderWalkCheck(const BenchPlan& plan, const char* order, Outcome& o);
    // The next record of the walk; `inOrder` tells whether its key is not below the one
    // before, `keyMatches` whether the order's key is the record's field.
    void visit(uint64_t recNo, bool inOrder, bool keyMatches);
    // Answers the walk's checksum; a fault when a record was missed.
    uint64_t finish();

private:
    const BenchPlan& plan_;
    const char* order_;
    Outcome& o_;
    std::vector<bool> seen_;
    uint64_t count_ = 0;
    Checksum sum_;
};

// The work of the seek and change phases.
struct SeekTarget {
    uint64_t record;  // the record whose title is sought
    std::string key;  // its whole title, or the first 3 to 5 characters of it
};
std::vector<SeekTarget> exactSeekTargets(const BenchPlan& plan);
std::vector<SeekTarget> prefixSeekTargets(const BenchPlan& plan);

struct Change {
    uint64_t record;
    std::string title;
};
std::vector<Change> changes(const BenchPlan& plan);
// Each changed record once, with the title its last change gave it.
std::vector<Change> finalTitles(const BenchPlan& plan);

// The process's peak resident size so far, in KiB.
long peakRssKb();
// The resident pages of the maps of files in the plan's directory: the system's file cache,
// which a side that reads its files through maps counts as its own resident memory.
long mappedFilesKb(const BenchPlan& plan);
// Notes the peak resident size at the end of the work, and the part of it that maps hold.
void notePeak(const BenchPlan& plan, Outcome& o);

class Stopwatch {
public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    double seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_;
};

// What one side does for each phase; both sides answer a phase from the same plan, the two
// kinds of seek with the same targets.
struct SidePhases {
    Outcome (*load)(const BenchPlan&);
    Outcome (*build)(const BenchPlan&);
    Outcome (*seeks)(const BenchPlan&, const std::vector<SeekTarget>& targets, bool whole);
    Outcome (*walk)(const BenchPlan&);
    Outcome (*change)(const BenchPlan&);
    Outcome (*verify)(const BenchPlan&);
};
Outcome runPhase(Phase phase, const BenchPlan& plan, const SidePhases& side);

// The sides.
Outcome cdxPhase(Phase phase, const BenchPlan& plan);
Outcome ntxPhase(Phase phase, const BenchPlan& plan);
Outcome sqlitePhase(Phase phase, const BenchPlan& plan);
// The same with SQLite's write-ahead log (plan.sqliteWal set).
Outcome sqliteWalPhase(Phase phase, const BenchPlan& plan);
// Where the DBFNTX side keeps an order.
std::string ntxOrderPath(const BenchPlan& plan, const std::string& order);
const char* sqliteVersion();

}  // namespace cf::bench
