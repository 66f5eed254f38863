// Shared use of memo files: the lock routine (1000 attempts, pending events and 1 ms pauses
// between them, then "Lock timeout!"), the memo lock held over each placement at its real
// offset, the table header's lock, and values written by two work areas of one process and by
// two processes, each placing after the other's values.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "drivers/fxdbf/lock_timeout.h"
#include "engine/commands.h"
#include "engine/default_error.h"
#include "engine/net_locks.h"
#include "tests/drivers/fpt_fixture.h"

namespace cf {
namespace {

using test::Raised;

constexpr uint64_t kLockByte = 1'000'000'000;

class FptSharedTest : public test::FptTest {
protected:
    void SetUp() override {
        FptTest::SetUp();
        ASSERT_TRUE(create("t", {{"NU", "N", 4}, {"ME", "M", 10}}));
        appendNumbered(kRecords);
        DBCLOSEAREA();
    }
    void TearDown() override {
        for (platform::Handle h : others_)
            platform::posixEnv().close(h);
        FptTest::TearDown();
    }
    // A handle of another holder on a file of the table, with one byte locked.
    platform::Handle holdByte(const std::string& file, uint64_t offset) {
        const platform::Handle h = platform::posixEnv().open(
            path(file), platform::Access::ReadWrite, platform::Share::Shared);
        EXPECT_NE(h, platform::kInvalidHandle);
        EXPECT_TRUE(platform::posixEnv().lock(h, offset, 1));
        others_.push_back(h);
        return h;
    }
    // Locks the record and assigns the memo field.
    bool putLocked(int recNo, const std::string& value) {
        if (!DBGOTO(Value::integer(recNo)) || !DBRLOCK()) return false;
        const bool ok = put("ME", Value::memo(value));
        DBUNLOCK();
        return ok;
    }
    std::string valueOf(int recNo) {
        DBGOTO(Value::integer(recNo));
        return get("ME").asString();
    }
    static std::string valueFor(int recNo, int round) {
        return test::everyByte(static_cast<size_t>(recNo * 37 + round * 500),
                               static_cast<uint8_t>(recNo + round));
    }

    static constexpr int kRecords = 40;
    std::vector<platform::Handle> others_;
    test::QuietEnv quiet_;
};

TEST_F(FptSharedTest, ALockHeldElsewhereTimesOutAfterAThousandAttempts) {
    ASSERT_TRUE(use("t", true));
    ASSERT_TRUE(putLocked(1, "before"));
    holdByte("t.fpt", kLockByte);
    const std::string before = memoBytes("t");
    platform::setEnv(&quiet_);
    ASSERT_TRUE(DBGOTO(Value::integer(1)) && DBRLOCK());
    quiet_.resetCounts();
    events_ = 0;
    retriesToAnswer_ = 1;
    EXPECT_FALSE(put("ME", Value::memo("after")));

    ASSERT_EQ(seen_.size(), 2u) << "the first report was answered with retry";
    for (uint16_t round = 1; round <= 2; ++round) {
        const ErrorObject& e = seen_[round - 1];
        EXPECT_EQ(e.severity(), 2);
        EXPECT_EQ(e.genCode(), 680);
        EXPECT_EQ(e.subCode(), 680);
        EXPECT_EQ(e.flags(), EF_CANRETRY);
        EXPECT_EQ(e.get("TRIES"), Value::integer(round));
        EXPECT_EQ(e.get("DESCRIPTION"), Value::string("Lock timeout!"));
        EXPECT_EQ(e.get("SUBSYSTEM"), Value::string("")) << "launched directly";
    }
    EXPECT_EQ(quiet_.counts().locks, 2000u);
    EXPECT_EQ(quiet_.sleeps, std::vector<uint32_t>(2 * 999, 1));
    EXPECT_EQ(events_, 2 * 999);
    EXPECT_EQ(quiet_.counts().writes, 0u) << "nothing is written without the lock";
    takeRaised();
    EXPECT_EQ(get("ME").asString(), "before");
    EXPECT_EQ(memoBytes("t"), before);

    platform::posixEnv().close(others_.back());
    others_.pop_back();
    EXPECT_TRUE(put("ME", Value::memo("after")));
    EXPECT_EQ(get("ME").asString(), "after");
}

// Only the one byte at 1,000,000,000 of the memo file excludes a placement.
TEST_F(FptSharedTest, TheMemoLockIsOneByteAtItsOffset) {
    ASSERT_TRUE(use("t", true));
    holdByte("t.fpt", kLockByte - 1);
    holdByte("t.fpt", kLockByte + 1);
    holdByte("t.dbf", kLockByte + 3);  // another record's lock in the table file
    platform::setEnv(&quiet_);
    EXPECT_TRUE(putLocked(2, "free"));
    EXPECT_TRUE(quiet_.sleeps.empty());
    EXPECT_TRUE(takeRaised().empty());
}

// An environment that, for every transfer on the memo file, asks a second handle whether the
// lock byte is free: it must never be while a value is placed.
class LockWitness : public test::QuietEnv {
public:
    platform::Handle memo = platform::kInvalidHandle, probe = platform::kInvalidHandle;
    int transfers = 0, unguarded = 0;

    void check(platform::Handle h) {
        if (h != memo) return;
        ++transfers;
        if (platform::posixEnv().lock(probe, kLockByte, 1)) {
            ++unguarded;
            platform::posixEnv().unlock(probe, kLockByte, 1);
        }
    }
    int64_t read(platform::Handle h, uint64_t offset, void* buffer, size_t length) override {
        check(h);
        return QuietEnv::read(h, offset, buffer, length);
    }
    int64_t write(platform::Handle h, uint64_t offset, const void* data, size_t length) override {
        check(h);
        return QuietEnv::write(h, offset, data, length);
    }
};

TEST_F(FptSharedTest, EveryPlacementReadsAndWritesUnderTheLock) {
    ASSERT_TRUE(use("t", true));
    LockWitness witness;
    witness.memo = static_cast<platform::Handle>(DBINFO(Value::integer(38)).asInteger());
    witness.probe = holdByte("t.fpt", kLockByte + 7);
    ASSERT_TRUE(DBGOTO(Value::integer(3)) && DBRLOCK());
    get("NU");
    platform::setEnv(&witness);
    for (const size_t length : {100, 120, 121, 20000}) {  // in place, in place, moved, moved
        ASSERT_TRUE(put("ME", Value::memo(test::everyByte(length))));
    }
    platform::setEnv(nullptr);
    EXPECT_GT(witness.transfers, 8);
    EXPECT_EQ(witness.unguarded, 0);
    // A placement at the end reads the 8 bytes of the file header and the old value's 8.
    uint64_t headerBytes = 0;
    for (const auto& r : witness.reads)
        if (r.handle == witness.memo) headerBytes += r.length;
    EXPECT_EQ(headerBytes, 4u * 8 + 2u * 8);
}

// Each placement reads the next free block again under the lock: values that two work areas
// place one after the other never overlap.
TEST_F(FptSharedTest, TwoWorkAreasPlaceAfterEachOther) {
    ASSERT_TRUE(use("t", true, false, Value::string("UNO")));
    const uint16_t first = __FSELECT0();
    ASSERT_TRUE(use("t", true, false, Value::string("DOS")));
    const uint16_t second = __FSELECT0();
    for (int round = 0; round < 3; ++round) {
        for (int recNo = 1; recNo <= 6; ++recNo) {
            DBSELECTAREA(Value::integer(recNo % 2 ? first : second));
            ASSERT_TRUE(putLocked(recNo, valueFor(recNo, round))) << recNo;
        }
    }
    for (const uint16_t areaNo : {first, second}) {
        DBSELECTAREA(Value::integer(areaNo));
        for (int recNo = 1; recNo <= 6; ++recNo)
            EXPECT_TRUE(valueOf(recNo) == valueFor(recNo, 2)) << areaNo << " " << recNo;
    }
    DBCLOSEALL();
    ASSERT_TRUE(use("t"));
    for (int recNo = 1; recNo <= 6; ++recNo)
        EXPECT_TRUE(valueOf(recNo) == valueFor(recNo, 2)) << recNo;
    EXPECT_TRUE(takeRaised().empty());
}

// A 20 MB picture stays whole while another work area places its own values after it, and
// the other work area reads it identically.
TEST_F(FptSharedTest, APictureSurvivesTheOtherWorkAreasValues) {
    const std::string picture = test::everyByte(20 * 1024 * 1024, 3);
    ASSERT_TRUE(use("t", true, false, Value::string("UNO")));
    const uint16_t first = __FSELECT0();
    ASSERT_TRUE(use("t", true, false, Value::string("DOS")));
    const uint16_t second = __FSELECT0();
    DBSELECTAREA(Value::integer(first));
    ASSERT_TRUE(putLocked(7, picture));
    DBSELECTAREA(Value::integer(second));
    for (int recNo = 8; recNo <= 10; ++recNo)
        ASSERT_TRUE(putLocked(recNo, valueFor(recNo, 0)));
    EXPECT_TRUE(valueOf(7) == picture);
    DBSELECTAREA(Value::integer(first));
    EXPECT_TRUE(valueOf(7) == picture);
    DBCLOSEALL();
    ASSERT_TRUE(use("t"));
    EXPECT_TRUE(valueOf(7) == picture);
    for (int recNo = 8; recNo <= 10; ++recNo)
        EXPECT_TRUE(valueOf(recNo) == valueFor(recNo, 0)) << recNo;
}

TEST_F(FptSharedTest, AppendsInSharedUseLeaveTheEndOfFileByteAfterTheLastRecord) {
    ASSERT_TRUE(use("t", true));
    ASSERT_TRUE(DBAPPEND());
    ASSERT_TRUE(put("ME", Value::memo("nuevo")));
    DBCLOSEAREA();
    const std::string table = bytesOf("t.dbf");
    const size_t headerLength = 32 + 2 * 32 + 2, recordLength = 1 + 4 + 10;
    EXPECT_EQ(table.size(), headerLength + (kRecords + 1) * recordLength + 1);
    EXPECT_EQ(table.back(), '\x1A');
    EXPECT_EQ(test::u32At(table, 4), uint32_t{kRecords + 1});
    ASSERT_TRUE(use("t"));
    EXPECT_EQ(valueOf(kRecords + 1), "nuevo");
}

// Two processes place values at the same time, each into its own records; afterwards every
// value reads back whole.
TEST_F(FptSharedTest, TwoProcessesPlaceValuesAtTheSameTime) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    const bool inChild = child == 0;
    const int firstRecord = inChild ? kRecords / 2 + 1 : 1;
    bool ok = use("t", true);
    for (int round = 0; ok && round < 4; ++round)
        for (int recNo = firstRecord; ok && recNo < firstRecord + kRecords / 2; ++recNo)
            ok = putLocked(recNo, valueFor(recNo, round));
    DBCLOSEALL();
    if (inChild) ::_exit(ok && seen_.empty() ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(ok);
    ASSERT_TRUE(use("t"));
    for (int recNo = 1; recNo <= kRecords; ++recNo)
        EXPECT_TRUE(valueOf(recNo) == valueFor(recNo, 3)) << recNo;
    EXPECT_TRUE(takeRaised().empty());
}

// In shared use the header is rewritten under the table's lock, taken by the same routine.
TEST_F(FptSharedTest, TheHeaderRewriteTimesOutTooAndKeepsTheOldHeader) {
    ASSERT_TRUE(use("t", true));
    ASSERT_TRUE(putLocked(4, "changed"));
    holdByte("t.dbf", kLockByte);
    const std::string header = bytesOf("t.dbf").substr(0, 32);
    platform::setEnv(&quiet_);
    EXPECT_FALSE(DBCOMMIT());
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{680, 680}}));
    EXPECT_EQ(quiet_.sleeps.size(), 999u);
    EXPECT_EQ(bytesOf("t.dbf").substr(0, 32), header);
    platform::posixEnv().close(others_.back());
    others_.pop_back();
    ASSERT_TRUE(DBGOTO(Value::integer(4)) && DBRLOCK());
    ASSERT_TRUE(put("NU", Value::integer(44)));
    EXPECT_TRUE(DBCOMMIT());
    EXPECT_TRUE(takeRaised().empty());
}

// Under the default handler the report ends the program with its message.
TEST_F(FptSharedTest, UnderTheDefaultHandlerTheTimeoutEndsTheProgram) {
    ASSERT_TRUE(use("t", true));
    ASSERT_TRUE(DBGOTO(Value::integer(1)) && DBRLOCK());
    holdByte("t.fpt", kLockByte);
    forgetBoxes();
    EXPECT_EXIT(
        {
            platform::setEnv(&quiet_);
            ERRORBLOCK(ErrorHandler(&DEFERROR));
            put("ME", Value::memo("never"));
        },
        ::testing::ExitedWithCode(1), "");
    const std::vector<test::ShownBox> boxes = boxesFromFile();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("Error /680  Lock timeout!\r\n", 0), 0u) << boxes[0].text;
}

}  // namespace
}  // namespace cf
