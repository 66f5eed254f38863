/*
 * Turns a plan into concrete work for the phases and holds the checks and memory readings that the
 * sides share. Targets and changes are drawn from fixed seeds and an index, so a child process can
 * rebuild the same lists by itself and phases need not pass them on. runPhase draws the seek
 * targets and hands them to the side; the changes are fetched by the side's own code, and
 * finalTitles replays them to give the titles that must be found afterwards.
 */
#include "bench/index_phases.h"

#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unordered_map>

#include "bench/film_rows.h"

namespace cf::bench {
namespace {

// Separate seeds keep draw k of one list apart from draw k of another. Changing a seed changes the
// records picked, so checksums no longer compare with earlier runs.
constexpr uint64_t kExactSeed = 0x4558414354ULL;
constexpr uint64_t kPrefixSeed = 0x505245464958ULL;
constexpr uint64_t kChangedRecordSeed = 0x5245434F5244ULL;

}  // namespace

const char* phaseName(Phase phase) {
    switch (phase) {
        case Phase::Load:
            return "load";
        case Phase::Build:
            return "build";
        case Phase::ExactSeeks:
            return "seek";
        case Phase::PrefixSeeks:
            return "prefix";
        case Phase::Walk:
            return "walk";
        case Phase::Changes:
            return "change";
        case Phase::Verify:
            return "verify";
    }
    return "?";
}

// Later faults only raise the count. The text is cut at 239 bytes to leave room for the closing
// zero: parts of 200 and 100 bytes keep 200 and 39.
void Outcome::fault(std::initializer_list<std::string_view> parts) {
    if (faults++ != 0) return;
    size_t n = 0;
    for (std::string_view part : parts) {
        const size_t take = std::min(part.size(), sizeof message - 1 - n);
        std::memcpy(message + n, part.data(), take);
        n += take;
    }
    message[n] = 0;
}

// Folds in the low 32 bits, lowest byte first: record 258 feeds 2, 1, 0, 0. The multiplication
// between bytes makes the result depend on the order of the records.
void Checksum::add(uint64_t recNo) {
    for (int i = 0; i < 4; ++i) {
        h_ ^= (recNo >> (8 * i)) & 0xFF;
        h_ *= 1099511628211ULL;
    }
}

std::vector<SeekTarget> exactSeekTargets(const BenchPlan& plan) {
    std::vector<SeekTarget> targets;
    targets.reserve(plan.exactSeeks);
    for (uint64_t k = 0; k < plan.exactSeeks; ++k) {
        const uint64_t rec = 1 + RowRandom(kExactSeed, k).below(plan.records);
        targets.push_back({rec, filmRow(rec).text[kTN]});
    }
    return targets;
}

std::vector<SeekTarget> prefixSeekTargets(const BenchPlan& plan) {
    std::vector<SeekTarget> targets;
    targets.reserve(plan.prefixSeeks);
    for (uint64_t k = 0; k < plan.prefixSeeks; ++k) {
        RowRandom r(kPrefixSeed, k);
        const uint64_t rec = 1 + r.below(plan.records);
        const size_t length = 3 + r.below(3);
        // Without trailing spaces: a sought text that ends in a space also finds a shorter
        // title padded with spaces, a match that SQLite's unpadded text would not make.
        std::string prefix = filmRow(rec).text[kTN].substr(0, length);
        // The key can end up shorter than three characters: "EL SOL" cut to 3 is "EL ", sought as
        // "EL".
        while (prefix.back() == ' ')
            prefix.pop_back();
        targets.push_back({rec, std::move(prefix)});
    }
    return targets;
}

std::vector<Change> changes(const BenchPlan& plan) {
    std::vector<Change> list;
    list.reserve(plan.changes);
    for (uint64_t k = 0; k < plan.changes; ++k)
        list.push_back({1 + RowRandom(kChangedRecordSeed, k).below(plan.records), changedTitle(k)});
    return list;
}

std::vector<Change> finalTitles(const BenchPlan& plan) {
    std::unordered_map<uint64_t, std::string> last;
    // The list is in the order the changes are made, so a record drawn twice keeps its later
    // title.
    for (Change& c : changes(plan))
        last[c.record] = std::move(c.title);
    std::vector<Change> list;
    for (auto& [rec, title] : last)
        list.push_back({rec, std::move(title)});
    // The map yields its entries in no fixed order; sorting makes the list repeatable.
    std::sort(list.begin(), list.end(),
              [](const Change& a, const Change& b) { return a.record < b.record; });
    return list;
}

long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long mappedFilesKb(const BenchPlan& plan) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    // Maps are listed with absolute, resolved paths. The closing slash keeps "/tmp/a" from
    // matching "/tmp/ab/x".
    const std::string directory =
        fs::weakly_canonical(fs::absolute(plan.directory.empty() ? "." : plan.directory), ignored)
            .string() +
        "/";
    std::ifstream smaps("/proc/self/smaps");
    long kb = 0;
    bool ours = false;
    for (std::string line; std::getline(smaps, line);) {
        // A map's first line: "start-end perms offset dev inode [path]"; its fields follow.
        const size_t path = line.find(" /");
        // A hex digit alone is not enough: the field "Anonymous:" also starts with one, but has no
        // dash before its first space.
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
            line.find('-') < line.find(' ')) {
            ours = path != std::string::npos &&
                   line.compare(path + 1, directory.size(), directory) == 0;
        } else if (ours && line.rfind("Rss:", 0) == 0) {
            kb += std::strtol(line.c_str() + 4, nullptr, 10);
        }
    }
    return kb;
}

void notePeak(const BenchPlan& plan, Outcome& o) {
    // The peak is read first, because reading the maps allocates memory itself.
    o.rssPeakKb = peakRssKb();
    o.mappedKb = mappedFilesKb(plan);
}

Outcome runPhase(Phase phase, const BenchPlan& plan, const SidePhases& side) {
    switch (phase) {
        case Phase::Load:
            return side.load(plan);
        case Phase::Build:
            return side.build(plan);
        case Phase::ExactSeeks:
            // The targets are made before the side is called, so its stopwatch does not time them.
            return side.seeks(plan, exactSeekTargets(plan), true);
        case Phase::PrefixSeeks:
            return side.seeks(plan, prefixSeekTargets(plan), false);
        case Phase::Walk:
            return side.walk(plan);
        case Phase::Changes:
            return side.change(plan);
        case Phase::Verify:
            return side.verify(plan);
    }
    return {};
}

void expectEveryRecordWalked(const BenchPlan& plan, Outcome& o) {
    if (o.count != plan.records) o.fault({"the walk visited ", std::to_string(o.count)});
}

OrderWalkCheck::OrderWalkCheck(const BenchPlan& plan, const char* order, Outcome& o)
    : plan_(plan), order_(order), o_(o), seen_(plan.records + 1) {}

void OrderWalkCheck::visit(uint64_t recNo, bool inOrder, bool keyMatches) {
    ++count_;
    sum_.add(recNo);
    // The range test must come before the lookup, since seen_ has slots only for 0 to records.
    if (recNo == 0 || recNo > plan_.records || seen_[recNo]) {
        o_.fault({"order ", order_, ": record ", std::to_string(recNo), " out of place"});
        return;
    }
    seen_[recNo] = true;
    if (!inOrder) o_.fault({"order ", order_, ": record ", std::to_string(recNo), " out of order"});
    if (!keyMatches)
        o_.fault(
            {"order ", order_, ": the key of record ", std::to_string(recNo), " is not its field"});
}

uint64_t OrderWalkCheck::finish() {
    // The count completes the proof: for 3 records, a walk of 1, 2, 2 has the right count, but
    // visit has already faulted the second 2.
    if (count_ != plan_.records)
        o_.fault({"order ", order_, ": the walk visited ", std::to_string(count_)});
    return sum_.value();
}

}  // namespace cf::bench
