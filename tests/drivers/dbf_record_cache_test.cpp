// The records read lately from a table opened exclusively: a held record is served without
// a read, a shared or read-only table reads every time, every kind of change leaves the
// records served equal to the file's, and a read that fails is reported as without the cache
// and is not held.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "drivers/dbf/held_records.h"
#include "drivers/dbf/record_cache.h"
#include "engine/commands.h"
#include "engine/method_table.h"
#include "engine/workareas.h"
#include "platform/fault_env.h"
#include "tests/drivers/dbf_fixture.h"

namespace cf {
namespace {

using test::Raised;

// NU "N" 6 and TX "C" 20.
constexpr size_t kHeaderLength = 32 + 2 * 32 + 2;
constexpr size_t kRecordLength = 1 + 6 + 20;
constexpr int kRecords = 8;

class DbfRecordCacheTest : public test::DbfTest {
protected:
    void SetUp() override {
        DbfTest::SetUp();
        ASSERT_TRUE(create("t", {{"NU", "N", 6}, {"TX", "C", 20}}));
        for (int n = 1; n <= kRecords; ++n) {
            ASSERT_TRUE(DBAPPEND());
            ASSERT_TRUE(put("NU", Value::integer(n)));
            ASSERT_TRUE(put("TX", Value::string("text " + std::to_string(n))));
        }
        DBCLOSEAREA();
        ASSERT_TRUE(use("t"));
        ASSERT_TRUE(takeRaised().empty());
    }

    // Record n as the driver serves it (empty when it could not be read).
    std::string served(int n) {
        EXPECT_TRUE(DBGOTO(Value::integer(n)));
        uint8_t* buffer = nullptr;
        if (call<Slot::GetRec>(currentArea(), &buffer) != kSuccess) return {};
        return std::string(reinterpret_cast<const char*>(buffer), current()->recordLength);
    }
    // Record n as the file holds it.
    static std::string onFile(const std::string& file, int n) {
        return file.substr(kHeaderLength + size_t(n - 1) * kRecordLength, kRecordLength);
    }
    static std::string recordsOf(const std::string& file) { return file.substr(kHeaderLength); }
    // The reads that serving record n takes.
    uint64_t readsToServe(int n) {
        faults_.resetCounts();
        served(n);
        return faults_.counts().reads;
    }
    static std::string image(int nu, const std::string& tx) {
        std::string nuText = std::to_string(nu);
        std::string record = std::string(7 - nuText.size(), ' ') + nuText + tx;
        record.resize(kRecordLength, ' ');
        return record;
    }

    platform::FaultEnv faults_;
};

// --- Which openings hold records ---

struct Opening {
    const char* name;
    bool shared;
    bool readOnly;
    uint64_t readsAgain;  // to serve a record read twice before
};

class DbfRecordCacheOpeningTest : public DbfRecordCacheTest,
                                  public ::testing::WithParamInterface<Opening> {};

// Only an exclusive opening for reading and writing is sure to keep other programs out: an
// exclusive opening for reading may have taken only a read lock on its share byte.
TEST_P(DbfRecordCacheOpeningTest, ARecordReadTwiceIsReadAgainUnlessExclusiveAndWritable) {
    const Opening& o = GetParam();
    DBCLOSEAREA();
    ASSERT_TRUE(use("t", o.shared, o.readOnly));
    platform::setEnv(&faults_);
    for (int n : {3, 5})
        EXPECT_EQ(readsToServe(n), 1u) << n;
    for (int n : {3, 5})
        EXPECT_EQ(readsToServe(n), 1u) << n << " is held from its second read on";
    for (int n : {3, 5})
        EXPECT_EQ(readsToServe(n), o.readsAgain) << n;
    // Skipping by 0 refreshes the buffer from the file, or from the record held.
    faults_.resetCounts();
    ASSERT_TRUE(DBSKIP(Value::integer(0)));
    EXPECT_EQ(get("NU").asInteger(), 5);
    EXPECT_EQ(faults_.counts().reads, o.readsAgain);
    const std::string file = bytesOf("t.dbf");
    for (int n : {3, 5})
        EXPECT_EQ(served(n), onFile(file, n)) << n;
    EXPECT_TRUE(takeRaised().empty());
}

INSTANTIATE_TEST_SUITE_P(Openings, DbfRecordCacheOpeningTest,
                         ::testing::Values(Opening{"Exclusive", false, false, 0},
                                           Opening{"ExclusiveReadOnly", false, true, 1},
                                           Opening{"Shared", true, false, 1}),
                         [](const ::testing::TestParamInfo<Opening>& info) {
                             return std::string(info.param.name);
                         });

// --- Every kind of change: the records served afterwards are the file's ---

class DbfRecordCacheChangeTest;
struct Change {
    const char* name;
    void (DbfRecordCacheChangeTest::*make)();
};

class DbfRecordCacheChangeTest : public DbfRecordCacheTest,
                                 public ::testing::WithParamInterface<Change> {
public:
    void writeBack() {
        ASSERT_TRUE(DBGOTO(Value::integer(2)));
        ASSERT_TRUE(put("TX", Value::string("changed")));
        ASSERT_TRUE(DBGOTO(Value::integer(3)));
    }
    void flush() {
        ASSERT_TRUE(DBGOTO(Value::integer(2)));
        ASSERT_TRUE(put("NU", Value::integer(222)));
        ASSERT_TRUE(DBCOMMIT());
    }
    void deleteMark() {
        ASSERT_TRUE(DBGOTO(Value::integer(4)));
        ASSERT_TRUE(DBDELETE());
        ASSERT_TRUE(DBGOTO(Value::integer(1)));
    }
    void wholeImage() {
        ASSERT_TRUE(DBGOTO(Value::integer(5)));
        const std::string record = image(555, "whole image");
        ASSERT_EQ(
            call<Slot::PutRec>(currentArea(), reinterpret_cast<const uint8_t*>(record.data())),
            kSuccess);
        ASSERT_TRUE(DBGOTO(Value::integer(1)));
    }
    void append() {
        for (int n = 1; n <= 3; ++n) {
            ASSERT_TRUE(DBAPPEND());
            ASSERT_TRUE(put("NU", Value::integer(900 + n)));
        }
    }
    void pack() {
        ASSERT_TRUE(DBGOTO(Value::integer(2)));
        ASSERT_TRUE(DBDELETE());
        ASSERT_TRUE(__DBPACK());
    }
    // The numbers of the records that the pack removed come back with other contents.
    void packThenAppend() {
        pack();
        for (int n = 1; n <= 2; ++n) {
            ASSERT_TRUE(DBAPPEND());
            ASSERT_TRUE(put("TX", Value::string("after the pack")));
        }
    }
    void zapThenAppend() {
        ASSERT_TRUE(__DBZAP());
        for (int n = 1; n <= 3; ++n) {
            ASSERT_TRUE(DBAPPEND());
            ASSERT_TRUE(put("NU", Value::integer(700 + n)));
        }
    }
    // Records 2 and 3 whole and the first half of record 4, in one write.
    void oneWriteOverSeveralRecords() {
        const std::string bytes =
            image(20, "two") + image(30, "three") + image(40, "four").substr(0, kRecordLength / 2);
        EXPECT_EQ(dbf::writeTableRecords(current(), 2, bytes.data(), bytes.size()),
                  static_cast<int64_t>(bytes.size()));
    }
    // A write that comes up short leaves half of the new bytes in the file.
    // A write that moves half the record: the table's journal takes the half back at once,
    // and the record written whole afterwards is what the file and the cache hold.
    void shortWrite() {
        const std::string before = bytesOf("t.dbf");
        platform::setEnv(&faults_);
        faults_.shortWriteAt(1);
        const std::string half = image(33, "half written");
        EXPECT_LT(dbf::writeTableRecords(current(), 3, half.data(), half.size()),
                  static_cast<int64_t>(half.size()));
        platform::setEnv(nullptr);
        EXPECT_EQ(bytesOf("t.dbf"), before) << "the half write was taken back";
        const std::string whole = image(34, "whole");
        EXPECT_EQ(dbf::writeTableRecords(current(), 3, whole.data(), whole.size()),
                  static_cast<int64_t>(whole.size()));
    }
    // The move of record 2 to slot 1 fails: the pack marks the slots it left deleted.
    void packWhoseMoveFails() {
        ASSERT_TRUE(DBGOTO(Value::integer(1)));
        ASSERT_TRUE(DBDELETE());
        ASSERT_TRUE(DBCOMMIT());
        platform::setEnv(&faults_);
        faults_.shortWriteAt(1);
        EXPECT_FALSE(__DBPACK());
        platform::setEnv(nullptr);
        EXPECT_EQ(takeRaised(), (std::vector<Raised>{{24, 1011}}));
    }
    // Another program changes the file while the table is closed.
    void changedWhileClosed() {
        DBCLOSEAREA();
        std::string file = bytesOf("t.dbf");
        file.replace(kHeaderLength + 5 * kRecordLength, kRecordLength, image(66, "from outside"));
        writeBytes("t.dbf", file);
        ASSERT_TRUE(use("t"));
    }
};

TEST_P(DbfRecordCacheChangeTest, TheRecordsServedAfterTheChangeAreTheFiles) {
    for (int round = 0; round < 2; ++round)  // every record held
        for (int n = 1; n <= kRecords; ++n)
            ASSERT_FALSE(served(n).empty()) << n;
    const std::string before = bytesOf("t.dbf");
    (this->*GetParam().make)();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(DBCOMMIT());
    const std::string file = bytesOf("t.dbf");
    ASSERT_NE(recordsOf(file), recordsOf(before)) << "the change reached the file";
    const int count = static_cast<int>(__LASTREC().asInteger());
    ASSERT_EQ(file.size(), kHeaderLength + size_t(count) * kRecordLength + 1);
    for (int n = 1; n <= count; ++n)
        EXPECT_EQ(served(n), onFile(file, n)) << "record " << n;
    EXPECT_TRUE(takeRaised().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, DbfRecordCacheChangeTest,
    ::testing::Values(Change{"WriteBack", &DbfRecordCacheChangeTest::writeBack},
                      Change{"Flush", &DbfRecordCacheChangeTest::flush},
                      Change{"DeleteMark", &DbfRecordCacheChangeTest::deleteMark},
                      Change{"WholeImage", &DbfRecordCacheChangeTest::wholeImage},
                      Change{"Append", &DbfRecordCacheChangeTest::append},
                      Change{"Pack", &DbfRecordCacheChangeTest::pack},
                      Change{"PackThenAppend", &DbfRecordCacheChangeTest::packThenAppend},
                      Change{"ZapThenAppend", &DbfRecordCacheChangeTest::zapThenAppend},
                      Change{"OneWriteOverSeveralRecords",
                             &DbfRecordCacheChangeTest::oneWriteOverSeveralRecords},
                      Change{"ShortWrite", &DbfRecordCacheChangeTest::shortWrite},
                      Change{"PackWhoseMoveFails", &DbfRecordCacheChangeTest::packWhoseMoveFails},
                      Change{"ChangedWhileClosed", &DbfRecordCacheChangeTest::changedWhileClosed}),
    [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

// --- Reads that fail ---

// What the visits of record 3 gave: read once, read with a fault armed, then twice more.
struct FaultedVisits {
    std::vector<std::vector<Raised>> raised;
    std::vector<uint16_t> osCodes;
    std::vector<std::string> bytes;
    bool operator==(const FaultedVisits&) const = default;
};

struct ReadFault {
    const char* name;
    void (*arm)(platform::FaultEnv& faults);  // for the next read
};

class DbfRecordCacheReadFaultTest : public DbfRecordCacheTest,
                                    public ::testing::WithParamInterface<ReadFault> {
protected:
    FaultedVisits visits(bool shared) {
        DBCLOSEAREA();
        EXPECT_TRUE(use("t", shared));
        platform::setEnv(&faults_);
        FaultedVisits v;
        std::vector<uint64_t> reads;
        for (int i = 0; i < 4; ++i) {
            if (i == 1) GetParam().arm(faults_);
            faults_.resetCounts();
            seen_.clear();
            v.bytes.push_back(served(3));
            reads.push_back(faults_.counts().reads);
            v.osCodes.push_back(seen_.empty() ? 0 : seen_.back().osCode());
            v.raised.push_back(takeRaised());
        }
        platform::setEnv(nullptr);
        // What the failed read brought was not held: the next visit read the record.
        EXPECT_EQ(reads[2], 1u) << (shared ? "shared" : "exclusive");
        EXPECT_EQ(reads[3], shared ? 1u : 0u);
        return v;
    }
};

TEST_P(DbfRecordCacheReadFaultTest, AFailedReadIsReportedAsInSharedUseAndIsNotHeld) {
    const FaultedVisits exclusive = visits(false);
    EXPECT_EQ(exclusive, visits(true));
    EXPECT_EQ(exclusive.raised[1], (std::vector<Raised>{{23, 1010}}));
    for (size_t i : {0, 2, 3}) {
        EXPECT_TRUE(exclusive.raised[i].empty()) << i;
        EXPECT_EQ(exclusive.bytes[i], image(3, "text 3")) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DbfRecordCacheReadFaultTest,
    ::testing::Values(ReadFault{"Failed",
                                [](platform::FaultEnv& f) {
                                    f.failReadAt(1, platform::kOsAccessDenied);
                                }},
                      ReadFault{"Short", [](platform::FaultEnv& f) { f.shortReadAt(1); }}),
    [](const ::testing::TestParamInfo<ReadFault>& info) { return std::string(info.param.name); });

// The file ends in the middle of the last record: each visit reads it and reports it.
TEST_F(DbfRecordCacheTest, ARecordCutByTheEndOfTheFileIsReadAndReportedEachTime) {
    DBCLOSEAREA();
    // Cut while the table is open (a file cut short at open is corruption).
    ASSERT_TRUE(use("t"));
    std::filesystem::resize_file(path("t.dbf"), kHeaderLength + (kRecords - 1) * kRecordLength + 9);
    platform::setEnv(&faults_);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(readsToServe(kRecords), 1u);
        EXPECT_EQ(takeRaised(), (std::vector<Raised>{{23, 1010}}));
    }
    EXPECT_EQ(served(kRecords - 1), image(kRecords - 1, "text 7"));
}

// --- The bound ---

TEST(RecordCacheSlots, APowerOfTwoOfAtMost4096RecordsIn2MB) {
    const struct {
        uint32_t recordLength;
        uint32_t slots;
    } cases[] = {{1, 4096},    {27, 4096},   {512, 4096}, {513, 2048},
                 {1024, 2048}, {1025, 1024}, {65535, 32}};
    for (const auto& c : cases) {
        EXPECT_EQ(dbf::recordCacheSlots(c.recordLength), c.slots) << c.recordLength;
        EXPECT_LE(size_t{c.slots} * c.recordLength, dbf::kRecordCacheBytes) << c.recordLength;
    }
}

// Records of 60007 bytes: 32 slots, so records 1 and 33 share one.
TEST_F(DbfRecordCacheTest, ARecordReadTwiceForItsSlotPushesOutTheOneHeldThere) {
    DBCLOSEAREA();
    ASSERT_TRUE(create("long", {{"NU", "N", 6}, {"TX", "C", 60000}}));
    for (int n = 1; n <= 34; ++n) {
        ASSERT_TRUE(DBAPPEND());
        ASSERT_TRUE(put("NU", Value::integer(n)));
    }
    DBCLOSEAREA();
    ASSERT_TRUE(use("long"));
    ASSERT_EQ(dbf::recordCacheSlots(current()->recordLength), 32u);
    platform::setEnv(&faults_);
    const struct {
        int record;
        uint64_t reads;
    } steps[] = {
        {1, 1},  {1, 1},  {1, 0},  // held from the second read on
        {33, 1}, {1, 0},           // one read of 33 pushes nothing out
        {33, 1}, {33, 0},          // the second does
        {1, 1},  {33, 0},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(readsToServe(step.record), step.reads) << step.record;
        EXPECT_EQ(get("NU").asInteger(), step.record);
    }
    EXPECT_TRUE(takeRaised().empty());
}

// A count that went down drops the records beyond the end; one that grows drops nothing.
TEST(RecordCache, ACountThatWentDownDropsTheRecordsBeyondTheEnd) {
    const std::unique_ptr<dbf::RecordCache> cache = dbf::RecordCache::make(4);
    ASSERT_NE(cache, nullptr);
    cache->followCount(6);
    for (uint8_t n = 1; n <= 6; ++n) {
        const uint8_t bytes[4] = {n, n, n, n};
        cache->noteRead(n, bytes);
        cache->noteRead(n, bytes);
    }
    cache->followCount(4);
    cache->followCount(9);
    uint8_t out[4] = {};
    for (uint8_t n = 1; n <= 6; ++n) {
        EXPECT_EQ(cache->copyOut(n, out), n <= 4) << int{n};
        if (n <= 4) {
            EXPECT_EQ(out[3], n);
        }
    }
}

}  // namespace
}  // namespace cf
