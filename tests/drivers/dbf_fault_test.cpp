// Reads and writes that fail or come up short: each is reported with its code, and nothing
// that was stored is lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/commands.h"
#include "platform/fault_env.h"
#include "tests/drivers/dbf_fixture.h"

namespace cf {
namespace {

using test::Raised;

constexpr size_t kHeaderLength = 32 + 3 * 32 + 2;
constexpr size_t kRecordLength = 18;

class DbfFaultTest : public test::DbfTest {
protected:
    void SetUp() override {
        DbfTest::SetUp();
        ASSERT_TRUE(create("t", {{"NU", "N", 4}, {"TN", "C", 3}, {"M", "M", 10}}));
        appendNumbered(5);
        ASSERT_TRUE(DBGOTOP());
        platform::setEnv(&faults_);
    }
    // Every record as number -> deleted, read from a fresh opening; the file's length must
    // agree with its header's count.
    std::multimap<int64_t, bool> recordsOnFile() {
        DBCLOSEALL();
        platform::setEnv(nullptr);
        takeRaised();
        std::multimap<int64_t, bool> out;
        const std::string b = bytesOf("t.dbf");
        EXPECT_EQ(b.size(), kHeaderLength + test::u32At(b, 4) * kRecordLength + 1);
        EXPECT_EQ(b.back(), '\x1A');
        EXPECT_TRUE(use("t"));
        for (DBGOTOP(); !__EOF() && out.size() < 100; DBSKIP())
            out.emplace(get("NU").asInteger(), __DELETED());
        EXPECT_TRUE(takeRaised().empty());
        return out;
    }
    static std::multimap<int64_t, bool> live(std::initializer_list<int64_t> numbers) {
        std::multimap<int64_t, bool> out;
        for (int64_t n : numbers)
            out.emplace(n, false);
        return out;
    }
    platform::FaultEnv faults_;
};

TEST_F(DbfFaultTest, AShortRecordReadIsReportedAndLeavesThePosition) {
    ASSERT_TRUE(DBGOTO(Value::integer(3)));
    faults_.shortReadAt(1);
    get("NU");
    const ErrorObject e = lastError();
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{23, 1010}}));
    EXPECT_EQ(e.get("SUBSYSTEM"), Value::string("DBF"));
    EXPECT_EQ(__RECNO().asInteger(), 3);
    EXPECT_EQ(get("NU").asInteger(), 3) << "the buffer stayed not valid; read again";
    ASSERT_TRUE(DBGOTO(Value::integer(4)));
    faults_.failReadAt(1, platform::kOsAccessDenied);
    get("NU");
    EXPECT_EQ(lastError().osCode(), platform::kOsAccessDenied);
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{23, 1010}}));
}

TEST_F(DbfFaultTest, AShortRecordWriteKeepsTheChangeForTheNextTry) {
    ASSERT_TRUE(DBGOTO(Value::integer(2)));
    ASSERT_TRUE(put("TN", Value::string("new")));
    faults_.shortWriteAt(1);
    EXPECT_FALSE(DBSKIP());
    const ErrorObject e = lastError();
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{24, 1011}}));
    EXPECT_EQ(e.osCode(), platform::kOsDiskFull);
    EXPECT_EQ(__RECNO().asInteger(), 2) << "the positioning did not happen";
    EXPECT_EQ(DBINFO(Value::integer(32)), Value::logical(true));
    EXPECT_TRUE(DBCOMMIT());
    EXPECT_EQ(recordsOnFile(), live({1, 2, 3, 4, 5}));
    ASSERT_TRUE(DBGOTO(Value::integer(2)));
    EXPECT_EQ(get("TN").asString(), "new");
}

TEST_F(DbfFaultTest, AnAppendThatNeverReachesTheFileIsNotCounted) {
    ASSERT_TRUE(DBCOMMIT());
    ASSERT_TRUE(DBAPPEND());
    ASSERT_TRUE(put("NU", Value::integer(6)));
    faults_.failWriteAt(1);
    EXPECT_FALSE(DBCOMMIT());
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{24, 1011}}));
    faults_.failWriteAt(1);
    DBCLOSEAREA();  // cannot write it again, and gives the new record up
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{24, 1011}}));
    EXPECT_EQ(recordsOnFile(), live({1, 2, 3, 4, 5}));
}

TEST_F(DbfFaultTest, AFailedHeaderWriteIsReported) {
    ASSERT_TRUE(put("TN", Value::string("abc")));
    faults_.failWriteAt(3);  // the record, the end-of-file byte, then the header
    EXPECT_FALSE(DBCOMMIT());
    EXPECT_EQ(lastError().get("FILENAME"), Value::string(path("t.dbf")));
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{24, 1011}}));
    EXPECT_EQ(recordsOnFile(), live({1, 2, 3, 4, 5}));
}

TEST_F(DbfFaultTest, APackThatCannotMoveARecordLosesNone) {
    for (int n : {2, 4}) {
        ASSERT_TRUE(DBGOTO(Value::integer(n)));
        ASSERT_TRUE(DBDELETE());
    }
    ASSERT_TRUE(DBCOMMIT());
    const std::string before = bytesOf("t.dbf");
    // The packed copy gets the descriptors with the first write, the records with the second.
    faults_.shortWriteAt(2);
    EXPECT_FALSE(__DBPACK());
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{24, 1011}}));
    EXPECT_EQ(bytesOf("t.dbf"), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                            std::filesystem::directory_iterator()),
              2)
        << "the table and its memo file, no copy left behind";
    const std::multimap<int64_t, bool> after = recordsOnFile();
    std::multimap<int64_t, bool> liveOnes;
    for (const auto& [n, deleted] : after)
        if (!deleted) liveOnes.emplace(n, false);
    EXPECT_EQ(liveOnes, live({1, 3, 5}));
}

TEST_F(DbfFaultTest, APackThatCannotReadARecordLosesNone) {
    for (int n : {2, 4}) {
        ASSERT_TRUE(DBGOTO(Value::integer(n)));
        ASSERT_TRUE(DBDELETE());
    }
    ASSERT_TRUE(DBCOMMIT());
    const std::string before = bytesOf("t.dbf");
    faults_.shortReadAt(2);  // the descriptors, then the records
    EXPECT_FALSE(__DBPACK());
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{23, 1010}}));
    EXPECT_EQ(bytesOf("t.dbf"), before);
    std::multimap<int64_t, bool> liveOnes;
    for (const auto& [n, deleted] : recordsOnFile())
        if (!deleted) liveOnes.emplace(n, false);
    EXPECT_EQ(liveOnes, live({1, 3, 5}));
}

TEST_F(DbfFaultTest, AShortMemoWriteKeepsTheOldValue) {
    ASSERT_TRUE(put("M", Value::string("old")));
    ASSERT_TRUE(DBCOMMIT());
    faults_.shortWriteAt(1);
    EXPECT_FALSE(put("M", Value::string(std::string(600, 'n'))));
    EXPECT_EQ(lastError().get("FILENAME"), Value::string(path("t.dbt")));
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{24, 1011}}));
    EXPECT_EQ(get("M").asString(), "old");
    EXPECT_EQ(recordsOnFile(), live({1, 2, 3, 4, 5}));
    ASSERT_TRUE(DBGOTOP());
    EXPECT_EQ(get("M").asString(), "old");
}

TEST_F(DbfFaultTest, ATableWhoseFirstBytesCannotBeWrittenIsNotLeftBehind) {
    faults_.shortWriteAt(1);
    EXPECT_FALSE(create("nuevo", {{"A", "C", 3}}));
    const ErrorObject e = lastError();
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{20, 1004}}));
    EXPECT_EQ(e.flags(), EF_CANDEFAULT);
    EXPECT_EQ(e.get("FILENAME"), Value::string(path("nuevo.dbf")));
    EXPECT_FALSE(std::filesystem::exists(path("nuevo.dbf")));
}

TEST_F(DbfFaultTest, ATableWhoseMemoFileCannotBeMadeRefusesMemoValues) {
    faults_.shortWriteAt(2);  // the table, then the memo file's header
    ASSERT_TRUE(create("nuevo", {{"A", "C", 3}, {"M", "M", 10}}));
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{20, 1005}}));
    EXPECT_FALSE(std::filesystem::exists(path("nuevo.dbt")));
    ASSERT_TRUE(DBAPPEND());
    EXPECT_TRUE(put("A", Value::string("abc")));
    EXPECT_FALSE(put("M", Value::string("lost?")));
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{24, 1011}}));
    EXPECT_TRUE(put("M", Value::string("")));
}

}  // namespace
}  // namespace cf

namespace cf {
namespace {

// Records appended in exclusive use reach the file in few writes; whatever comes between
// (reading one of them back, a failed write) leaves nothing lost.
class DbfAppendRunTest : public DbfFaultTest {};

TEST_F(DbfAppendRunTest, ManyAppendsAreWrittenInFewWrites) {
    const uint64_t before = faults_.counts().writes;
    appendNumbered(90);
    ASSERT_TRUE(DBCOMMIT());
    // The 90 records in one run, the end byte and the header.
    EXPECT_LE(faults_.counts().writes - before, 3u);
    std::multimap<int64_t, bool> expected = live({1, 2, 3, 4, 5});
    for (int64_t n = 1; n <= 90; ++n)
        expected.emplace(n, false);
    EXPECT_EQ(recordsOnFile(), expected);
}

TEST_F(DbfAppendRunTest, AnAppendedRecordReadsBackBeforeItWasWritten) {
    appendNumbered(3);  // records 6, 7, 8 wait in the run
    ASSERT_TRUE(DBGOTO(Value::integer(7)));
    EXPECT_EQ(get("NU").asInteger(), 2);
    ASSERT_TRUE(put("TN", Value::string("mid")));
    ASSERT_TRUE(DBGOBOTTOM());
    EXPECT_EQ(get("NU").asInteger(), 3);
    ASSERT_TRUE(DBGOTO(Value::integer(7)));
    EXPECT_EQ(get("TN").asString(), "mid");
    EXPECT_EQ(recordsOnFile(), live({1, 2, 3, 4, 5, 1, 2, 3}));
}

TEST_F(DbfAppendRunTest, AFailedRunWriteIsTriedAgain) {
    appendNumbered(4);
    faults_.failWriteAt(1);
    EXPECT_FALSE(DBCOMMIT());
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{24, 1011}}));
    EXPECT_TRUE(DBCOMMIT());  // the records waited and are written now
    EXPECT_EQ(takeRaised(), std::vector<Raised>{});
    EXPECT_EQ(recordsOnFile(), live({1, 2, 3, 4, 5, 1, 2, 3, 4}));
}

// The disk fills during a long run of appends: the append that meets it fails with the write
// error (code 112), and closing (whose own writes may fail too) leaves a table that counts
// exactly the records in the file, each whole, and opens without a failure.
TEST_F(DbfAppendRunTest, AFullDiskEndsTheAppendsAndTheCountMatchesTheFile) {
    DBCLOSEALL();
    platform::setEnv(nullptr);
    const std::string table = bytesOf("t.dbf");
    // The first run, the header that counts it, the second run; a full disk from the start.
    for (const uint64_t fullAt : {3u, 2u, 1u}) {
        writeBytes("t.dbf", table);
        ASSERT_TRUE(use("t"));
        platform::setEnv(&faults_);
        faults_.fillDiskAt(fullAt);
        int64_t appended = 0;
        while (appended < 20000 && DBAPPEND() && put("NU", Value::integer(6 + appended)))
            ++appended;
        ASSERT_LT(appended, 20000) << fullAt;
        const ErrorObject e = lastError();
        EXPECT_EQ((Raised{e.genCode(), e.subCode()}), (Raised{24, 1011})) << fullAt;
        EXPECT_EQ(e.osCode(), platform::kOsDiskFull) << fullAt;
        DBCLOSEALL();
        faults_.disarm();
        platform::setEnv(nullptr);
        takeRaised();
        const std::string b = bytesOf("t.dbf");
        const uint32_t count = test::u32At(b, 4);
        EXPECT_GE(count, 5u) << fullAt;
        EXPECT_LE(count, 5 + appended) << fullAt;
        // The 0x1A follows when the disk had room for it.
        const size_t records = kHeaderLength + size_t{count} * kRecordLength;
        EXPECT_TRUE(b.size() == records || (b.size() == records + 1 && b.back() == '\x1A'))
            << fullAt << ": " << b.size() << " bytes for " << count << " records";
        ASSERT_TRUE(use("t"));
        EXPECT_EQ(__LASTREC().asInteger(), count);
        int64_t expected = 1;
        for (DBGOTOP(); !__EOF(); DBSKIP(), ++expected)
            ASSERT_EQ(get("NU").asInteger(), expected) << fullAt;
        EXPECT_EQ(takeRaised(), std::vector<Raised>{}) << fullAt;
        DBCLOSEALL();
    }
}

TEST_F(DbfAppendRunTest, PackAndZapSeeTheAppendedRecords) {
    appendNumbered(2);
    ASSERT_TRUE(DBGOTO(Value::integer(6)));
    ASSERT_TRUE(DBDELETE());
    ASSERT_TRUE(__DBPACK());
    EXPECT_EQ(__LASTREC().asInteger(), 6);
    appendNumbered(2);
    ASSERT_TRUE(__DBZAP());
    EXPECT_EQ(__LASTREC().asInteger(), 0);
    EXPECT_EQ(recordsOnFile(), (std::multimap<int64_t, bool>{}));
}

}  // namespace
}  // namespace cf
