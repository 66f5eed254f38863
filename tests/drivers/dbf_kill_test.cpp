// Commands ended by a kill at chosen moments: a child process runs the command through the
// fault layer, which kills it (SIGKILL) right before or right after the n-th write, cut,
// commit, rename or directory commit; the parent then opens what the child left. Whatever the
// moment, the table opens without a failure, holds every record that was in the file exactly
// once and unchanged (or, for a pack or an emptying, exactly the records the finished command
// leaves), its memo values read back, and the next write keeps every record.
//
// The moments: every call of a short command (pack, emptying); for a long import, the first
// and last call of each kind and writes picked by a seeded generator.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "engine/commands.h"
#include "platform/fault_env.h"
#include "tests/drivers/dbf_fixture.h"
#include "tests/platform/test_support.h"

namespace cf {
namespace {

using Call = platform::FaultEnv::Call;

constexpr int kImported = 4000;
constexpr int kKept = 300;  // records of a table packed or emptied; every third is deleted
constexpr size_t kHeaderLength = 32 + 3 * 32 + 2;
constexpr size_t kRecordLength = 1 + 6 + 30 + 10;

std::string title(int64_t n) {
    return "title " + std::to_string(n);
}
std::string notes(int64_t n) {
    return std::string(static_cast<size_t>(n % 90), 'x') + std::to_string(n);
}

struct Card {
    int64_t number;
    bool deleted;
    auto operator<=>(const Card&) const = default;
};

struct KillPoint {
    Call call;
    uint64_t n;
    bool after;
};

std::ostream& operator<<(std::ostream& out, const KillPoint& k) {
    static const char* names[] = {"write", "cut", "commit", "rename", "directory commit"};
    return out << (k.after ? "after " : "before ") << names[static_cast<int>(k.call)] << " " << k.n;
}

class DbfKillTest : public test::DbfTest {
protected:
    void SetUp() override {
        driver_ = "FXDBF";
        DbfTest::SetUp();
        ASSERT_TRUE(create("t", {{"NU", "N", 6}, {"TN", "C", 30}, {"ME", "M", 10}}));
    }

    void appendCard(int64_t n) {
        ASSERT_TRUE(DBAPPEND());
        ASSERT_TRUE(put("NU", Value::integer(n)));
        ASSERT_TRUE(put("TN", Value::string(title(n))));
        ASSERT_TRUE(put("ME", Value::memo(notes(n))));
    }

    // A table of kKept cards, every third deleted, closed.
    void fillForPacking() {
        for (int n = 1; n <= kKept; ++n) {
            appendCard(n);
            if (n % 3 == 0) {
                ASSERT_TRUE(DBDELETE());
            }
        }
        DBCLOSEALL();
    }

    // Runs the command in a child through the fault layer; with no kill point, answers the
    // calls of each kind that the command made.
    std::map<Call, uint64_t> runChild(const std::function<void()>& command, const KillPoint* kill) {
        const std::string answer = platform::test::runInChild([&] {
            platform::FaultEnv faults;
            platform::setEnv(&faults);
            if (kill) faults.endProcessAt(kill->call, kill->n, kill->after);
            command();
            DBCLOSEALL();
            const auto& c = faults.counts();
            std::ostringstream out;
            out << c.writes << ' ' << c.truncates << ' ' << c.commits << ' ' << c.renames << ' '
                << c.directoryCommits;
            return out.str();
        });
        std::map<Call, uint64_t> counts;
        std::istringstream in(answer);
        for (Call call :
             {Call::Write, Call::Truncate, Call::Commit, Call::Rename, Call::DirectoryCommit})
            in >> counts[call];
        if (kill) {
            EXPECT_EQ(answer, "child killed by signal 9") << *kill;
        } else {
            EXPECT_TRUE(in) << answer;
        }
        return counts;
    }

    // Opens what the child left and answers its cards, checking each one's fields and memo.
    std::vector<Card> cardsOnFile(const KillPoint& k) {
        std::vector<Card> cards;
        EXPECT_TRUE(use("t")) << k;
        if (!USED()) {
            EXPECT_EQ(takeRaised(), std::vector<test::Raised>{}) << k;
            return cards;
        }
        for (DBGOTOP(); !__EOF(); DBSKIP()) {
            const int64_t n = get("NU").asInteger();
            cards.push_back({n, __DELETED()});
            EXPECT_EQ(get("TN").asString(), title(n) + std::string(30 - title(n).size(), ' ')) << k;
            EXPECT_EQ(get("ME").asString(), notes(n)) << k << ", card " << n;
        }
        EXPECT_EQ(takeRaised(), std::vector<test::Raised>{}) << k;
        return cards;
    }

    // Appends one more card and closes: every card stays, the new one follows them.
    void nextWriteKeepsEveryCard(const std::vector<Card>& before, const KillPoint& k) {
        ASSERT_TRUE(USED()) << k;
        appendCard(999999);
        DBCLOSEALL();
        std::vector<Card> expected = before;
        expected.push_back({999999, false});
        EXPECT_EQ(cardsOnFile(k), expected) << k;
        DBCLOSEALL();
    }

    // The table as the setup left it, restored before each kill.
    void snapshot() {
        table_ = bytesOf("t.dbf");
        memo_ = bytesOf("t.fpt");
    }
    void restore() {
        DBCLOSEALL();
        writeBytes("t.dbf", table_);
        writeBytes("t.fpt", memo_);
        std::remove(path("t.dbf.jnl").c_str());
    }

    // Every call of every kind, before and after it.
    static std::vector<KillPoint> everyCall(const std::map<Call, uint64_t>& counts) {
        std::vector<KillPoint> points;
        for (const auto& [call, count] : counts)
            for (uint64_t n = 1; n <= count; ++n)
                for (bool after : {false, true})
                    points.push_back({call, n, after});
        return points;
    }

    std::string table_, memo_;
};

std::vector<Card> packedCards() {
    std::vector<Card> out;
    for (int n = 1; n <= kKept; ++n)
        if (n % 3 != 0) out.push_back({n, false});
    return out;
}

std::vector<Card> unpackedCards() {
    std::vector<Card> out;
    for (int n = 1; n <= kKept; ++n)
        out.push_back({n, n % 3 == 0});
    return out;
}

TEST_F(DbfKillTest, AnImportKeepsEveryRowItFinishedAndCountsThemAsItGoes) {
    DBCLOSEALL();
    snapshot();
    auto import = [this] {
        use("t");
        for (int n = 1; n <= kImported; ++n)
            appendCard(n);
    };
    const std::map<Call, uint64_t> counts = runChild(import, nullptr);
    ASSERT_GT(counts.at(Call::Write), uint64_t{2 * kImported});
    std::vector<KillPoint> points = {{Call::Write, 1, false},
                                     {Call::Write, 1, true},
                                     {Call::Write, counts.at(Call::Write), false}};
    std::mt19937 random(13);
    std::uniform_int_distribution<uint64_t> moment(2, counts.at(Call::Write) - 1);
    for (int i = 0; i < 6; ++i)
        points.push_back({Call::Write, moment(random), i % 2 == 0});
    const uint64_t runRecords = (64 * 1024 + kRecordLength - 1) / kRecordLength;
    for (const KillPoint& k : points) {
        restore();
        runChild(import, &k);
        const std::string left = bytesOf("t.dbf");
        const uint64_t whole = (left.size() - kHeaderLength) / kRecordLength;
        const uint32_t counted = test::u32At(left, 4);
        // The records come before the count that covers them, and the count is never more
        // than one run of appends behind them.
        EXPECT_LE(counted, whole) << k;
        EXPECT_LT(whole - counted, runRecords + 1) << k;
        // The next open takes back the row that was being written: the rows left are the
        // ones the count covered, each whole, and no record lies beyond the count.
        const std::vector<Card> cards = cardsOnFile(k);
        ASSERT_EQ(cards.size(), counted) << k;
        const std::string opened = bytesOf("t.dbf");
        EXPECT_EQ(test::u32At(opened, 4), counted) << k;
        EXPECT_LE((opened.size() - kHeaderLength) / kRecordLength, uint64_t{counted}) << k;
        for (size_t i = 0; i < cards.size(); ++i)
            ASSERT_EQ(cards[i], (Card{static_cast<int64_t>(i + 1), false})) << k;
        nextWriteKeepsEveryCard(cards, k);
    }
}

TEST_F(DbfKillTest, APackLeavesTheOldTableOrThePackedOne) {
    fillForPacking();
    snapshot();
    auto pack = [this] {
        use("t");
        __DBPACK();
    };
    const std::map<Call, uint64_t> counts = runChild(pack, nullptr);
    ASSERT_EQ(counts.at(Call::Rename), 1u);
    std::set<std::string> outcomes;
    for (const KillPoint& k : everyCall(counts)) {
        restore();
        runChild(pack, &k);
        const std::vector<Card> cards = cardsOnFile(k);
        const bool packed = cards == packedCards();
        EXPECT_TRUE(packed || cards == unpackedCards()) << k << ": " << cards.size();
        outcomes.insert(packed ? "packed" : "old");
        // Once renamed, the packed table is in place.
        if (k.call == Call::Rename && k.after) {
            EXPECT_TRUE(packed) << k;
        }
        if (k.call == Call::Commit && !k.after && k.n == 1) {
            EXPECT_FALSE(packed) << k;
        }
        nextWriteKeepsEveryCard(cards, k);
    }
    EXPECT_EQ(outcomes.size(), 2u);
}

TEST_F(DbfKillTest, AnEmptyingLeavesTheFullTableOrTheEmptyOne) {
    fillForPacking();
    snapshot();
    auto zap = [this] {
        use("t");
        __DBZAP();
    };
    std::set<size_t> outcomes;
    for (const KillPoint& k : everyCall(runChild(zap, nullptr))) {
        restore();
        runChild(zap, &k);
        // Every card left keeps its memo value (cardsOnFile reads them all).
        const std::vector<Card> cards = cardsOnFile(k);
        EXPECT_TRUE(cards.empty() || cards == unpackedCards()) << k << ": " << cards.size();
        outcomes.insert(cards.size());
        nextWriteKeepsEveryCard(cards, k);
    }
    EXPECT_EQ(outcomes.size(), 2u);
}

}  // namespace
}  // namespace cf
