// Record, file and append locks of DBF work areas: in exclusive use, between two work areas
// of this process, and between two processes.
#include <gtest/gtest.h>

#include "engine/commands.h"
#include "engine/default_error.h"
#include "engine/net_locks.h"
#include "platform/fault_env.h"
#include "tests/drivers/dbf_fixture.h"
#include "tests/platform/test_support.h"

namespace cf {
namespace {

using test::Raised;

// Gives the record numbers in the order DBRLOCKLIST holds them, unsorted, so a comparison with it
// checks the order of locking as well as the set. It reads the current work area, so select the
// right one first.
std::vector<int64_t> lockList() {
    const Value list = DBRLOCKLIST();
    std::vector<int64_t> out;
    for (const Value& v : *list.asArray())
        out.push_back(v.asInteger());
    return out;
}

// The table has eight records of 8 bytes each (deletion flag, NU of 4, TN of 3), so record 9 is
// the first one beyond the end. SetUp closes it again, and each test then picks exclusive or
// shared use by how it reopens it.
class DbfLocksTest : public test::DbfTest {
protected:
    void SetUp() override {
        DbfTest::SetUp();
        ASSERT_TRUE(create("t", {{"NU", "N", 4}, {"TN", "C", 3}}));
        appendNumbered(8);
        DBCLOSEAREA();
    }
    // Two work areas on the table in shared use; the second is current.
    void openTwice() {
        // The number of each work area has to be taken right after its own opening, while it is
        // still the current one; select() relies on both.
        ASSERT_TRUE(use("t", true, false, Value::string("UNO")));
        first_ = __FSELECT0();
        ASSERT_TRUE(use("t", true, false, Value::string("DOS")));
        second_ = __FSELECT0();
    }
    void select(uint16_t n) { DBSELECTAREA(Value::integer(n)); }
    uint16_t first_ = 0, second_ = 0;
};

// The fault layer goes in after the table is opened, so its counter sees just the lock calls made
// by the commands below. The count stays at 0: in exclusive use the answer is given without asking
// the platform. The record number is still checked against the table.
TEST_F(DbfLocksTest, ExclusiveUseGrantsEveryLockWithoutTakingOne) {
    ASSERT_TRUE(use("t"));
    platform::FaultEnv faults;
    platform::setEnv(&faults);
    EXPECT_TRUE(DBRLOCK());
    EXPECT_TRUE(DBRLOCK(Value::integer(3)));
    EXPECT_TRUE(__LOCK());
    EXPECT_TRUE(__FLOCK());
    EXPECT_EQ(faults.counts().locks, 0u);
    EXPECT_FALSE(DBRLOCK(Value::integer(9))) << "beyond the last record";
    EXPECT_TRUE(put("TN", Value::string("x")));
    // The layer is a local object, so it must be taken out before the test returns or the
    // environment would keep pointing at a destroyed object.
    platform::setEnv(nullptr);
}

// DBRLOCK with a record number adds to the locks held, while __LOCK works on the current record
// and drops the others first. That is why the list goes from {3, 5} to {7}, and then locking 2 and
// releasing 7 leaves {2}.
TEST_F(DbfLocksTest, RecordLocksAreListedInTheOrderTaken) {
    ASSERT_TRUE(use("t", true));
    EXPECT_TRUE(DBRLOCK(Value::integer(3)));
    EXPECT_TRUE(DBRLOCK(Value::integer(5)));
    // Locking a record already held succeeds and adds no second entry, so the count below is 2 and
    // not 3.
    EXPECT_TRUE(DBRLOCK(Value::integer(5)));
    EXPECT_EQ(lockList(), (std::vector<int64_t>{3, 5}));
    EXPECT_EQ(DBINFO(Value::integer(31)).asInteger(), 2);
    // Neither a refused lock nor the release of a record that was never locked disturbs the locks
    // already held.
    EXPECT_FALSE(DBRLOCK(Value::integer(9)));
    DBUNLOCK(Value::integer(4));
    EXPECT_EQ(lockList(), (std::vector<int64_t>{3, 5}));
    ASSERT_TRUE(DBGOTO(Value::integer(7)));
    EXPECT_TRUE(__LOCK());
    EXPECT_EQ(lockList(), (std::vector<int64_t>{7}));
    EXPECT_TRUE(DBRLOCK(Value::integer(2)));
    DBRUNLOCK(Value::integer(7));
    EXPECT_EQ(lockList(), (std::vector<int64_t>{2}));
}

// Taking the file lock empties the record list, and the change that follows is accepted with no
// record lock at all. The plain DBUNLOCK then gives up the file lock too.
TEST_F(DbfLocksTest, TheFileLockReplacesRecordLocks) {
    ASSERT_TRUE(use("t", true));
    EXPECT_TRUE(DBRLOCK(Value::integer(3)));
    EXPECT_TRUE(DBRLOCK(Value::integer(5)));
    EXPECT_TRUE(__FLOCK());
    EXPECT_TRUE(lockList().empty());
    EXPECT_EQ(DBINFO(Value::integer(20)), Value::logical(true));
    EXPECT_TRUE(put("TN", Value::string("f")));
    DBUNLOCK();
    EXPECT_EQ(DBINFO(Value::integer(20)), Value::logical(false));
}

// Exclusion holds even inside one process: each work area counts as a separate owner. A record
// lock blocks the same record and the whole file for the other area, but not a different record; a
// file lock blocks every record.
TEST_F(DbfLocksTest, TwoWorkAreasExcludeEachOther) {
    openTwice();
    select(first_);
    ASSERT_TRUE(DBRLOCK(Value::integer(4)));
    select(second_);
    EXPECT_FALSE(DBRLOCK(Value::integer(4)));
    EXPECT_FALSE(__FLOCK());
    EXPECT_TRUE(DBRLOCK(Value::integer(5)));
    EXPECT_EQ(lockList(), (std::vector<int64_t>{5}));
    select(first_);
    EXPECT_FALSE(__FLOCK()) << "the other work area holds record 5";
    // This frees record 4, held by the first area, which was what kept the second one from the
    // file lock.
    DBUNLOCKALL();
    select(second_);
    EXPECT_TRUE(__FLOCK());
    select(first_);
    EXPECT_FALSE(DBRLOCK(Value::integer(1)));
    DBCLOSEALL();
    // Closing released every lock.
    ASSERT_TRUE(use("t", true));
    EXPECT_TRUE(__FLOCK());
}

// A refused change raises 38/1022 and leaves the field as it was. The rest shows when a work area
// sees another's change: its record is read on positioning and then kept, so "si " stays visible
// after "re " is on file, until a granted lock reads the record again.
TEST_F(DbfLocksTest, ChangingASharedRecordNeedsItsLock) {
    openTwice();
    ASSERT_TRUE(DBGOTO(Value::integer(2)));
    EXPECT_FALSE(put("TN", Value::string("no")));
    EXPECT_FALSE(DBDELETE());
    // One error for the refused field change and one for the refused delete.
    EXPECT_EQ(takeRaised(), (std::vector<Raised>(2, Raised{38, 1022})));
    EXPECT_EQ(get("TN").asString(), "   ");
    ASSERT_TRUE(DBRLOCK());
    EXPECT_TRUE(put("TN", Value::string("si")));
    DBUNLOCK();
    // Unlocking wrote the record back: the other work area reads it after locking it.
    select(first_);
    ASSERT_TRUE(DBGOTO(Value::integer(2)));
    EXPECT_EQ(get("TN").asString(), "si ");
    select(second_);
    ASSERT_TRUE(DBRLOCK());
    ASSERT_TRUE(put("TN", Value::string("re")));
    DBUNLOCK();
    select(first_);
    EXPECT_EQ(get("TN").asString(), "si ") << "read once per positioning";
    ASSERT_TRUE(DBRLOCK());
    EXPECT_EQ(get("TN").asString(), "re ") << "a granted lock reads the record again";
}

// A granted lock reads the current record again, which would throw away an unwritten "hot" if it
// also happened when the lock is for some other record. Reopening the table then shows that the
// change reached the file.
TEST_F(DbfLocksTest, LockingAnotherRecordKeepsAChangeInProgress) {
    ASSERT_TRUE(use("t", true));
    ASSERT_TRUE(DBGOTO(Value::integer(1)));
    ASSERT_TRUE(DBRLOCK());
    ASSERT_TRUE(put("TN", Value::string("hot")));
    EXPECT_TRUE(DBRLOCK(Value::integer(2)));
    EXPECT_EQ(get("TN").asString(), "hot");
    DBCLOSEAREA();
    ASSERT_TRUE(use("t"));
    EXPECT_EQ(get("TN").asString(), "hot");
}

// An append in shared use puts a blank record on file at once and locks it, so the other area
// counts it and takes the next number, 10, even though 9 is still locked and its value unwritten.
TEST_F(DbfLocksTest, AppendsInSharedUseAreSeenAtOnce) {
    openTwice();
    select(first_);
    ASSERT_TRUE(DBAPPEND());
    EXPECT_EQ(__RECNO().asInteger(), 9);
    EXPECT_EQ(lockList(), (std::vector<int64_t>{9}));
    ASSERT_TRUE(put("NU", Value::integer(99)));
    select(second_);
    EXPECT_EQ(__LASTREC().asInteger(), 9);
    ASSERT_TRUE(DBGOTO(Value::integer(9)));
    EXPECT_EQ(get("NU").asInteger(), 0) << "the blank record is on file; the value is not yet";
    ASSERT_TRUE(DBAPPEND());
    EXPECT_EQ(__RECNO().asInteger(), 10);
    select(first_);
    DBUNLOCK();
    EXPECT_EQ(__LASTREC().asInteger(), 10);
    DBCLOSEALL();
    const std::string b = bytesOf("t.dbf");
    // 32 bytes of header, 32 for each of the two fields and 2 more make 98, so the file is 98 + 10
    // * 8 + 1 = 179 bytes with the closing 0x1A.
    const size_t headerLength = 32 + 2 * 32 + 2;
    EXPECT_EQ(b.size(), headerLength + 10 * 8 + 1);
    EXPECT_EQ(test::u32At(b, 4), 10u);
    EXPECT_EQ(b.back(), '\x1A');
    // Record 9 starts after eight records of 8 bytes: a blank deletion flag, 99 right-aligned in
    // four places, then three blanks of TN.
    EXPECT_EQ(b.substr(headerLength + 8 * 8, 8), "   99   ");
}

// Without an argument, DBAPPEND drops the record locks held before and keeps just the new
// record's; with false it adds the new one to them. Under a file lock the list stays empty and the
// new record can still be changed.
TEST_F(DbfLocksTest, AppendingReleasesOtherLocksOnlyWhenAsked) {
    ASSERT_TRUE(use("t", true));
    ASSERT_TRUE(DBRLOCK(Value::integer(2)));
    ASSERT_TRUE(DBAPPEND(Value::logical(false)));
    EXPECT_EQ(lockList(), (std::vector<int64_t>{2, 9}));
    ASSERT_TRUE(DBAPPEND());
    EXPECT_EQ(lockList(), (std::vector<int64_t>{10}));
    ASSERT_TRUE(__FLOCK());
    ASSERT_TRUE(DBAPPEND());
    EXPECT_TRUE(lockList().empty()) << "the file lock covers the new record";
    EXPECT_TRUE(put("NU", Value::integer(11)));
}

TEST_F(DbfLocksTest, AnAppendWhoseRecordIsLockedElsewhereFailsQuietly) {
    ASSERT_TRUE(use("t", true));
    ASSERT_TRUE(DBGOTO(Value::integer(3)));
    const platform::Handle other =
        platform::env().open(path("t.dbf"), platform::Access::ReadWrite, platform::Share::Shared);
    // Takes the lock of the record about to be appended through a separate handle, standing in for
    // another user of the table.
    ASSERT_EQ(__netrlck(other, 9), 1);

    // The handler asks for two retries, so the append is tried three times and raises the error
    // each time, with TRIES counting 1, 2, 3.
    retriesToAnswer_ = 2;
    EXPECT_FALSE(DBAPPEND());
    ASSERT_EQ(seen_.size(), 3u);
    for (uint16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(seen_[i].genCode(), 40);
        EXPECT_EQ(seen_[i].subCode(), 1024);
        EXPECT_EQ(seen_[i].flags(), EF_CANRETRY | EF_CANDEFAULT);
        EXPECT_EQ(seen_[i].get("TRIES"), Value::integer(i + 1));
        EXPECT_EQ(seen_[i].osCode(), 0);
    }
    EXPECT_EQ(__RECNO().asInteger(), 3) << "the work area stays where it was";
    EXPECT_EQ(__LASTREC().asInteger(), 8);

    // Under the default handler the same failure shows no box: DBAPPEND answers false and NETERR
    // turns true. Closing the other handle releases its lock, and the next append succeeds and
    // clears NETERR.
    ERRORBLOCK(ErrorHandler(&DEFERROR));
    EXPECT_FALSE(DBAPPEND());
    EXPECT_TRUE(NETERR());
    EXPECT_TRUE(boxes_.empty());
    platform::env().close(other);
    EXPECT_TRUE(DBAPPEND());
    EXPECT_FALSE(NETERR());
    EXPECT_EQ(__RECNO().asInteger(), 9);
}

TEST_F(DbfLocksTest, PackAndZapNeedExclusiveUse) {
    ASSERT_TRUE(use("t", true));
    EXPECT_FALSE(__DBPACK());
    EXPECT_FALSE(__DBZAP());
    EXPECT_EQ(takeRaised(), (std::vector<Raised>(2, Raised{37, 1023})));
    EXPECT_EQ(__LASTREC().asInteger(), 8);
}

TEST_F(DbfLocksTest, LocksHoldAgainstAnotherProcess) {
    ASSERT_TRUE(use("t", true));
    ASSERT_TRUE(DBRLOCK(Value::integer(2)));
    const std::string child = platform::test::runInChild([this] {
        std::string out;
        // The child opens the table for itself, so its requests come from a process other than the
        // one that holds record 2. Record 2 and the file are refused to it, and record 3 is free.
        if (!use("t", true, false, Value::string("HIJO"))) return std::string("open failed");
        out += DBRLOCK(Value::integer(2)) ? "2:yes " : "2:no ";
        out += __FLOCK() ? "file:yes " : "file:no ";
        out += DBRLOCK(Value::integer(3)) ? "3:yes" : "3:no";
        return out;
    });
    EXPECT_EQ(child, "2:no file:no 3:yes");
    // The child's locks ended with it.
    EXPECT_TRUE(DBRLOCK(Value::integer(3)));
}

}  // namespace
}  // namespace cf
