// The lock primitives at their real offsets, between two handles of one file; the index
// locks' tries; the names of this machine and user.
#include <gtest/gtest.h>

#include "engine/events.h"
#include "engine/net_locks.h"
#include "platform/fault_env.h"
#include "tests/support/engine_fixture.h"

namespace cf {
namespace {

using platform::env;
using platform::Handle;

// Sleeps without waiting, and answers the names it is given.
class QuietEnv : public platform::FaultEnv {
public:
    // Returning at once lets a thousand tries finish quickly; the tests read the count to learn
    // how often a lock call waited.
    void sleepMilliseconds(uint32_t ms) override {
        ++sleeps;
        slept += ms;
    }
    std::string machineName() override { return machine; }
    std::string userName() override { return user; }
    int sleeps = 0;
    uint32_t slept = 0;
    std::string machine = "pc", user;
};

// Two handles on one file stand for two programs: what a_ locks must be refused to b_. The file
// holds a single byte, yet the locks lie near offset 1'000'000'000, since a byte range can be
// locked beyond the end of a file.
class NetLocksTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string file = dir_.file("t.dbf");
        test::writeFile(file, "x");
        a_ = env().open(file, platform::Access::ReadWrite, platform::Share::Shared);
        b_ = env().open(file, platform::Access::ReadWrite, platform::Share::Shared);
        ASSERT_NE(a_, platform::kInvalidHandle);
        ASSERT_NE(b_, platform::kInvalidHandle);
    }
    // The hook and the environment go first, because both may refer to local variables of the test
    // body, which are gone by now. Closing before setEnv(nullptr) would call into a destroyed
    // QuietEnv.
    void TearDown() override {
        setPendingEventsHook(nullptr);
        platform::setEnv(nullptr);
        env().close(a_);
        env().close(b_);
    }
    // Whether another handle can lock exactly this byte now.
    bool byteFree(uint64_t offset) {
        // The probe goes through b_, so the lock under test must be held by a_. It is released at
        // once, leaving nothing behind for the next probe.
        if (!env().lock(b_, offset, 1)) return false;
        env().unlock(b_, offset, 1);
        return true;
    }
    test::TempDir dir_;
    Handle a_ = platform::kInvalidHandle, b_ = platform::kInvalidHandle;
};

TEST_F(NetLocksTest, EachLockHoldsExactlyItsBytes) {
    struct Case {
        const char* what;
        int (*lock)(Handle);
        int (*unlock)(Handle);
        std::vector<uint64_t> held, free;
    };
    // A record's byte is 1'000'000'000 plus its number. The file lock spans 1'000'000'001 to
    // 2'000'000'000, thus every record byte in that range but not the append byte just below. The
    // lambdas fix the record number and capture nothing, so that they convert to the plain
    // function pointers of Case.
    const std::vector<Case> cases = {
        {"record 7",
         [](Handle h) { return __netrlck(h, 7); },
         [](Handle h) { return __netrunl(h, 7); },
         {1'000'000'007},
         {1'000'000'006, 1'000'000'008}},
        {"file",
         &__netflck,
         &__netfunl,
         {1'000'000'001, 1'500'000'000, 2'000'000'000},
         {1'000'000'000, 2'000'000'001}},
        {"append", &__netalck, &__netaunl, {1'000'000'000}, {999'999'999, 1'000'000'001}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.lock(a_), 1) << c.what;
        for (uint64_t at : c.held)
            EXPECT_FALSE(byteFree(at)) << c.what << " " << at;
        for (uint64_t at : c.free)
            EXPECT_TRUE(byteFree(at)) << c.what << " " << at;
        EXPECT_EQ(c.unlock(a_), 1) << c.what;
        EXPECT_EQ(c.unlock(a_), 0) << c.what << ": nothing left to release";
        for (uint64_t at : c.held)
            EXPECT_TRUE(byteFree(at)) << c.what << " " << at;
    }
}

// One locked record is enough to refuse the whole file to the other handle. Both records are
// released before b_ takes the file lock, which then covers record 1, at the first byte of its
// range.
TEST_F(NetLocksTest, RecordAndFileLocksOfTwoHandlesExcludeEachOther) {
    ASSERT_EQ(__netrlck(a_, 4), 1);
    EXPECT_EQ(__netrlck(b_, 4), 0);
    EXPECT_EQ(__netflck(b_), 0);
    EXPECT_EQ(__netrlck(b_, 5), 1);
    EXPECT_EQ(__netalck(b_), 1) << "the append lock is apart from both";
    EXPECT_EQ(__netaunl(b_), 1);
    EXPECT_EQ(__netrunl(a_, 4), 1);
    EXPECT_EQ(__netrunl(b_, 5), 1);
    ASSERT_EQ(__netflck(b_), 1);
    EXPECT_EQ(__netrlck(a_, 1), 0);
}

TEST_F(NetLocksTest, TheAppendLockWaitsLettingEventsRunUntilItIsGranted) {
    ASSERT_EQ(__netalck(a_), 1);
    int ran = 0;
    // The lock is given up from inside the wait: b_ is refused until the third run of the hook
    // releases a_, hence three runs and three sleeps.
    setPendingEventsHook([&] {
        if (++ran == 3) __netaunl(a_);
    });
    QuietEnv quiet;
    platform::setEnv(&quiet);
    EXPECT_EQ(__netalck(b_), 1);
    EXPECT_EQ(ran, 3);
    EXPECT_EQ(quiet.sleeps, 3);
    // A handle that is not open cannot be waited for.
    EXPECT_EQ(__netalck(987654), 0);
}

TEST_F(NetLocksTest, IndexLocksGiveUpAfterTheirTries) {
    QuietEnv quiet;
    platform::setEnv(&quiet);
    int events = 0;
    setPendingEventsHook([&] { ++events; });
    for (const bool newLocks : {false, true}) {
        IndexLock mine = makeIndexLock(a_, newLocks);
        IndexLock theirs = makeIndexLock(b_, newLocks);
        EXPECT_EQ(mine.offset, newLocks ? 4'294'967'295u : 1'000'000'000u);
        EXPECT_EQ(mine.tries, 1000);
        EXPECT_EQ(indexWriteLockOffset(mine), 2051u);
        ASSERT_EQ(__IndexExclLock(&mine), 1);
        quiet.sleeps = 0;
        // The count starts afresh here, so that the lock just taken by the other handle is not
        // among the 1000 tries.
        quiet.resetCounts();
        EXPECT_EQ(__IndexExclLock(&theirs), 0);
        EXPECT_EQ(quiet.counts().locks, 1000u);
        // There is a sleep between two tries but none after the last, so 1000 tries make 999
        // sleeps.
        EXPECT_EQ(quiet.sleeps, 999);
        EXPECT_EQ(events, 0) << "the exclusive lock lets no events run";
        EXPECT_EQ(__IndexExclUnlock(&mine), 1);
        EXPECT_EQ(__IndexExclLock(&theirs), 1);
        EXPECT_EQ(__IndexExclUnlock(&theirs), 1);

        ASSERT_EQ(__IndexWriteLock(&mine), 1);
        quiet.sleeps = 0;
        EXPECT_EQ(__IndexWriteLock(&theirs), 0);
        EXPECT_EQ(quiet.sleeps, 999);
        EXPECT_EQ(events, 999);
        // The second pass of the loop again expects no events during the exclusive lock, so the
        // 999 of this pass must be cleared.
        events = 0;
        // This handle never got the lock, so its release reports 0 and leaves the other handle's
        // lock in place.
        EXPECT_EQ(__IndexWriteUnlock(&theirs), 0);
        EXPECT_EQ(__IndexWriteUnlock(&mine), 1);
    }
    IndexLock second = makeIndexLock(a_, false);
    second.lockNo = 2;
    // The offset grows by 1025 for each lock number: 1025 + 1026 = 2051 for the locks above, 3076
    // for number 2.
    EXPECT_EQ(indexWriteLockOffset(second), 2u * 1025 + 1026);
}

// The machine name is padded with blanks to 15 characters but never cut, as the 21-character name
// shows. The user name is the reverse: cut at 64 and not padded.
TEST(NetNamesTest, MachineAndUserNames) {
    QuietEnv quiet;
    platform::setEnv(&quiet);
    EXPECT_FALSE(NEWLOCKS());
    EXPECT_EQ(NETNAME(), "pc             ");
    quiet.machine = "servidor-de-peliculas";
    EXPECT_EQ(NETNAME(), "servidor-de-peliculas");
    EXPECT_EQ(GETUSERNAME(), "");
    quiet.user = std::string(80, 'u');
    EXPECT_EQ(GETUSERNAME(), std::string(64, 'u'));
    quiet.user = "ana";
    EXPECT_EQ(GETUSERNAME(), "ana");
    // This test has no TearDown, so it must remove the local environment itself before that goes
    // out of scope.
    platform::setEnv(nullptr);
    EXPECT_GE(NETNAME().size(), 15u);
}

}  // namespace
}  // namespace cf
