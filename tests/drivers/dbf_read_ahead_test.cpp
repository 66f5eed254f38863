// Reading ahead during a sequential scan: one read per window of records, the same record
// bytes as reading each record on its own, nothing stale after the table changes, and every
// read failure reported as it is without the scan.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "drivers/dbf/read_ahead.h"
#include "engine/commands.h"
#include "engine/table_events.h"
#include "platform/fault_env.h"
#include "tests/drivers/dbf_fixture.h"

namespace cf {
namespace {

using test::Raised;

// 1 + 6 + 250 bytes a record: three windows, the last one partly filled.
constexpr uint32_t kRecordLength = 257;
constexpr uint32_t kRecords = 2500;
const uint32_t kPerWindow = dbf::readAheadRecords(kRecordLength);

std::string textOf(uint32_t n) {
    return "record " + std::to_string(n) + std::string(n % 50, 'x');
}

// What a visit of one record gives: its bytes, or the failures its reading raised.
struct Visited {
    std::string bytes;
    std::vector<Raised> raised;
    bool operator==(const Visited&) const = default;
};

class DbfReadAheadTest : public test::DbfTest {
protected:
    void SetUp() override {
        DbfTest::SetUp();
        ASSERT_TRUE(create("t", {{"NU", "N", 6}, {"TX", "C", 250}}));
        ASSERT_EQ(current()->recordLength, kRecordLength);
        for (uint32_t n = 1; n <= kRecords; ++n) {
            ASSERT_TRUE(DBAPPEND());
            ASSERT_TRUE(put("NU", Value::integer(n)));
            ASSERT_TRUE(put("TX", Value::string(textOf(n))));
        }
        ASSERT_TRUE(DBCOMMIT());
        ASSERT_TRUE(takeRaised().empty());
    }
    void TearDown() override {
        platform::setEnv(nullptr);
        DbfTest::TearDown();
    }

    // Positions on each record by number and reads it, as the build of an order does.
    std::vector<Visited> visit(uint32_t first, uint32_t last) {
        std::vector<Visited> out;
        for (uint32_t n = first; n <= last; ++n) {
            EXPECT_TRUE(DBGOTO(Value::integer(n)));
            Visited v;
            if (get("NU").isNumber()) {
                const DBFAREA* a = current();
                v.bytes.assign(reinterpret_cast<const char*>(a->recordBuffer), a->recordLength);
            }
            v.raised = takeRaised();
            out.push_back(v);
        }
        return out;
    }
    std::vector<Visited> visitAll() { return visit(1, kRecords); }

    platform::FaultEnv faults_;
};

TEST_F(DbfReadAheadTest, AScanReadsOneWindowPerCallAndGivesTheSameRecords) {
    platform::setEnv(&faults_);
    const std::vector<Visited> single = visitAll();
    EXPECT_EQ(faults_.counts().reads, kRecords) << "without a scan: one read per record";
    faults_.resetCounts();
    std::vector<Visited> scanned;
    {
        const dbf::SequentialScan scan(current());
        scanned = visitAll();
    }
    EXPECT_EQ(faults_.counts().reads, (kRecords + kPerWindow - 1) / kPerWindow);
    EXPECT_EQ(scanned, single);
    EXPECT_EQ(scanned[kRecords - 1].bytes.substr(1, 6), "  2500");
    // The scan is over: records are read one by one again.
    faults_.resetCounts();
    visit(1, 3);
    EXPECT_EQ(faults_.counts().reads, 3u);
}

// A build that only looks at a record's bytes takes them from the window where the record
// lies, and from the record buffer once the record holds changes; with a read event to run
// it reads the record as without the scan, so that the event runs for every record.
TEST_F(DbfReadAheadTest, PeekingGivesTheRecordsBytesAndLeavesThemToAReadWhereOneMustHappen) {
    const std::vector<Visited> single = visitAll();
    platform::setEnv(&faults_);
    {
        const dbf::SequentialScan scan(current());
        for (uint32_t n = 1; n <= kRecords; ++n) {
            ASSERT_TRUE(DBGOTO(Value::integer(n)));
            const uint8_t* bytes = dbf::peekCurrentRecord(current());
            ASSERT_NE(bytes, nullptr) << n;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), kRecordLength),
                      single[n - 1].bytes)
                << n;
        }
        EXPECT_EQ(faults_.counts().reads, (kRecords + kPerWindow - 1) / kPerWindow);
        ASSERT_TRUE(DBGOTO(Value::integer(5)));
        ASSERT_TRUE(put("TX", Value::string("changed")));
        const uint8_t* hot = dbf::peekCurrentRecord(current());
        ASSERT_NE(hot, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(hot) + 7, 7), "changed");
    }
    ASSERT_TRUE(DBGOTO(Value::integer(6)));
    EXPECT_EQ(dbf::peekCurrentRecord(current()), nullptr) << "no scan";
    DBCLOSEAREA();

    int reads = 0;
    std::array<Value, kTableEventCount> events;
    events[kEventRead - 1] = makeEvaluator([&reads] {
        ++reads;
        return Value();
    });
    DBSETEVENTS(events);
    ASSERT_TRUE(use("t"));
    const dbf::SequentialScan scan(current());
    for (uint32_t n = 1; n <= 3; ++n) {
        ASSERT_TRUE(DBGOTO(Value::integer(n)));
        EXPECT_EQ(dbf::peekCurrentRecord(current()), nullptr);
        EXPECT_EQ(get("NU").asInteger(), n);
    }
    EXPECT_EQ(reads, 3);
    EXPECT_TRUE(takeRaised().empty());
}

TEST_F(DbfReadAheadTest, AScanOpenedInsideAnotherLeavesTheOuterOneAtWork) {
    platform::setEnv(&faults_);
    const dbf::SequentialScan outer(current());
    { const dbf::SequentialScan inner(current()); }
    visitAll();
    EXPECT_EQ(faults_.counts().reads, (kRecords + kPerWindow - 1) / kPerWindow);
}

TEST_F(DbfReadAheadTest, ARecordOutOfTheVisitsWayIsReadOnItsOwn) {
    platform::setEnv(&faults_);
    const dbf::SequentialScan scan(current());
    visit(1, 2);
    faults_.resetCounts();
    const std::vector<Visited> far = visit(kRecords - 1, kRecords - 1);
    EXPECT_EQ(faults_.counts().reads, 1u);
    EXPECT_EQ(far[0].bytes.substr(1, 6), "  2499");
}

// Each change of the table is followed by a read of the changed records under the same scan.
TEST_F(DbfReadAheadTest, NothingStaleIsServedAfterTheTableChanges) {
    const dbf::SequentialScan scan(current());
    visit(1, 3);  // the first window is held
    // A record written back.
    ASSERT_TRUE(DBGOTO(Value::integer(2)));
    ASSERT_TRUE(put("TX", Value::string("changed")));
    ASSERT_TRUE(DBGOTO(Value::integer(3)));
    ASSERT_TRUE(DBGOTO(Value::integer(2)));
    EXPECT_EQ(get("TX").asString(), "changed" + std::string(243, ' '));
    // A record appended and read back.
    ASSERT_TRUE(DBAPPEND());
    ASSERT_TRUE(put("NU", Value::integer(9999)));
    ASSERT_TRUE(DBCOMMIT());
    visit(1, 3);
    ASSERT_TRUE(DBGOTO(Value::integer(kRecords + 1)));
    EXPECT_EQ(get("NU").asInteger(), 9999);
    // Packed: record 1 is the former record 2.
    visit(1, 3);
    ASSERT_TRUE(DBGOTO(Value::integer(1)));
    ASSERT_TRUE(DBDELETE());
    ASSERT_TRUE(__DBPACK());
    visit(1, 1);
    ASSERT_TRUE(DBGOTO(Value::integer(1)));
    EXPECT_EQ(get("TX").asString().substr(0, 7), "changed");
    ASSERT_TRUE(DBGOTO(Value::integer(3)));
    EXPECT_EQ(get("NU").asInteger(), 4);
    // Zapped and filled again.
    ASSERT_TRUE(__DBZAP());
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(DBAPPEND());
        ASSERT_TRUE(put("NU", Value::integer(100 + n)));
    }
    ASSERT_TRUE(DBCOMMIT());
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(DBGOTO(Value::integer(n)));
        EXPECT_EQ(get("NU").asInteger(), 100 + n);
        EXPECT_EQ(get("TX").asString(), std::string(250, ' '));
    }
    EXPECT_TRUE(takeRaised().empty());
}

TEST_F(DbfReadAheadTest, ClosingTheTableUnderAScanEndsIt) {
    std::optional<dbf::SequentialScan> scan(std::in_place, current());
    visit(1, 2);
    DBCLOSEAREA();
    scan.reset();  // after the table is gone: must not reach into the closed work area
    ASSERT_TRUE(use("t"));
    EXPECT_EQ(current()->readAhead, nullptr);
    EXPECT_EQ(visit(5, 5)[0].bytes.substr(1, 6), "     5");
}

// A window read that comes up short is not used: the records are read one by one, and each
// short read is reported for its record, as without the scan.
TEST_F(DbfReadAheadTest, ShortReadsAreReportedAsWithoutTheScan) {
    platform::setEnv(&faults_);
    faults_.setShortReads(true);
    const std::vector<Visited> single = visit(1, 5);
    std::vector<Visited> scanned;
    {
        const dbf::SequentialScan scan(current());
        scanned = visit(1, 5);
    }
    EXPECT_EQ(scanned, single);
    for (const Visited& v : single)
        EXPECT_EQ(v.raised, (std::vector<Raised>{{23, 1010}}));
}

// The fault strikes the window read, not a record's: the records of the window come from
// reads of their own, nothing is reported, and the visit reads windows again after them.
TEST_F(DbfReadAheadTest, AFailedWindowIsReadRecordByRecordThenTheWindowsGoOn) {
    platform::setEnv(&faults_);
    const std::vector<Visited> expected = visitAll();
    faults_.resetCounts();
    faults_.failReadAt(1);
    std::vector<Visited> scanned;
    {
        const dbf::SequentialScan scan(current());
        scanned = visitAll();
    }
    EXPECT_EQ(scanned, expected) << "the records came from single reads; nothing was reported";
    const uint64_t windowsAfter = (kRecords - kPerWindow + kPerWindow - 1) / kPerWindow;
    EXPECT_EQ(faults_.counts().reads, 1 + kPerWindow + windowsAfter);
}

// The file ends in the middle of the first window: the records before the end are given,
// the ones after it are reported as short reads, one by one, as without the scan.
TEST_F(DbfReadAheadTest, AFileThatEndsInsideAWindowIsReportedRecordByRecord) {
    const uint32_t whole = 500;
    const std::string file = path("t.dbf");
    DBCLOSEAREA();
    const uint64_t headerLength = 32 + 2 * 32 + 2;
    // Cut while the table is open (a file cut short at open is corruption).
    ASSERT_TRUE(use("t"));
    std::filesystem::resize_file(file, headerLength + uint64_t{whole} * kRecordLength + 100);
    takeRaised();
    const std::vector<Visited> single = visit(1, whole + 2);
    std::vector<Visited> scanned;
    {
        const dbf::SequentialScan scan(current());
        scanned = visit(1, whole + 2);
    }
    EXPECT_EQ(scanned, single);
    EXPECT_TRUE(single[whole - 1].raised.empty());
    EXPECT_EQ(single[whole - 1].bytes.substr(1, 6), "   500");
    EXPECT_EQ(single[whole].raised, (std::vector<Raised>{{23, 1010}}));
    EXPECT_EQ(single[whole + 1].raised, (std::vector<Raised>{{23, 1010}}));
}

}  // namespace
}  // namespace cf
