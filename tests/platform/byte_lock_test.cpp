// Byte-range locks: exclusion between handles and processes, the offsets the file formats
// lock, and the rules of a handle's own ranges (no overlap, unlock exactly what was locked).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>

#include "test_support.h"

namespace cf::platform::test {
namespace {

// Exercises byte-range locking by setting handles against each other on one small file. A test
// takes a range through one handle, then asks a second handle, a child process or the kernel
// whether those bytes are taken, and repeats the question after an unlock, a close or the end of
// the process. Ranges are half-open, offset up to but excluding offset + length, and many lie far
// beyond the end of the file, which locks permit. The code from lastError() is read straight after
// the refusal it belongs to, before another call can replace it.
struct Range {
    uint64_t offset;
    uint64_t length;
};

std::string describe(const Range& r) {
    return std::to_string(r.offset) + "+" + std::to_string(r.length);
}

// The offsets that the table and index formats lock, which other programs lock too.
const Range kFormatRanges[] = {
    {1000000000ull + 0, 1},          // record 0 of a table
    {1000000000ull + 4711, 1},       // a record
    {1000000001ull, 1000000000ull},  // every record at once
    {0x7FFFFFFEull, 1},
    {4294967295ull, 1},
    {0ull * 1025 + 1026, 1},  // lock numbers of an index
    {7ull * 1025 + 1026, 1},
    {4000000ull * 1025 + 1026, 1},
};

class ByteLockTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        file_ = path("table.dbf");
        writeFile(file_, "records");
    }
    Handle openShared(Access access = Access::ReadWrite) {
        // EXPECT rather than ASSERT, because an ASSERT can only return from a void function. A
        // failed open is recorded and the caller goes on with kInvalidHandle.
        const Handle h = fs().open(file_, access, Share::Shared);
        EXPECT_NE(h, kInvalidHandle) << fs().lastError();
        return h;
    }
    // Whether a fresh handle of this process could lock the range (it gives the lock back).
    bool freeForOthers(const Range& r) {
        // The probe needs a handle of its own: a handle is also refused ranges that overlap what
        // it holds itself, which would say nothing about others.
        const Handle probe = openShared();
        const bool locked = fs().lock(probe, r.offset, r.length);
        // Closing gives the lock back if one was taken. It must leave the locks of other handles
        // on the same file alone, or the probe itself would free the range that a test is
        // watching.
        fs().close(probe);
        return locked;
    }
    std::string file_;
};

// What the kernel reports for a write lock asked for on range, seen through a descriptor of
// its own: F_UNLCK when nothing is in the way.
struct flock kernelView(const std::string& file, const Range& r) {
    // The braces zero every field; l_pid has to be 0 for the F_OFD_ commands.
    struct flock query {};
    query.l_type = F_WRLCK;
    query.l_whence = SEEK_SET;
    query.l_start = static_cast<off_t>(r.offset);
    query.l_len = static_cast<off_t>(r.length);
    const int fd = ::open(file.c_str(), O_RDWR);
    EXPECT_GE(fd, 0);
    // The kernel overwrites query with the lock that stands in the way, or only sets l_type to
    // F_UNLCK. Locks of other open file descriptions count even inside this process, so the
    // owner's lock shows up through this new descriptor.
    EXPECT_EQ(::fcntl(fd, F_OFD_GETLK, &query), 0);
    ::close(fd);
    return query;
}

TEST_F(ByteLockTest, FormatOffsetsLockExactlyTheirRangeAgainstOtherHandles) {
    for (const Range& r : kFormatRanges) {
        SCOPED_TRACE(describe(r));
        const Handle owner = openShared();
        const Handle other = openShared();
        ASSERT_TRUE(fs().lock(owner, r.offset, r.length)) << fs().lastError();

        // The answer carries the start and length of the lock actually held, not of the question,
        // so a lock wider or narrower than asked for is noticed.
        const struct flock seen = kernelView(file_, r);
        EXPECT_EQ(seen.l_type, F_WRLCK);
        EXPECT_EQ(static_cast<uint64_t>(seen.l_start), r.offset);
        EXPECT_EQ(static_cast<uint64_t>(seen.l_len), r.length);

        // The whole range, its first byte and its last byte. For 1000000001+1000000000 the last
        // byte is 2000000000; for a range of one byte all three are the same.
        const Range inside[] = {r, {r.offset, 1}, {r.offset + r.length - 1, 1}};
        for (const Range& probe : inside) {
            SCOPED_TRACE("other handle locks " + describe(probe));
            EXPECT_FALSE(fs().lock(other, probe.offset, probe.length));
            EXPECT_EQ(fs().lastError(), kOsLockViolation);
        }
        EXPECT_TRUE(fs().lock(other, r.offset + r.length, 1)) << "byte after the range";
        // The smallest offset in the table is 1026, so the subtraction cannot wrap below zero.
        EXPECT_TRUE(fs().lock(other, r.offset - 1, 1)) << "byte before the range";

        ASSERT_TRUE(fs().unlock(owner, r.offset, r.length));
        // The other handle still holds the bytes on both sides. They touch this range without
        // overlapping it, so its own locks do not stand in the way.
        EXPECT_TRUE(fs().lock(other, r.offset, r.length)) << "after the owner unlocked";
        fs().close(owner);
        fs().close(other);
    }
}

TEST_F(ByteLockTest, AnotherProcessIsRefusedWhileTheLockIsHeld) {
    const Range record{1000000000ull + 42, 1};
    const Handle owner = openShared();
    ASSERT_TRUE(fs().lock(owner, record.offset, record.length));
    // The child opens the file itself: a descriptor inherited through fork shares the open file
    // description, and with it the locks of the parent. Each return yields a std::string, as the
    // deduced return type of the lambda requires.
    auto tryInChild = [&] {
        return runInChild([&] {
            Env& e = posixEnv();
            const Handle h = e.open(file_, Access::ReadWrite, Share::Shared);
            if (h == kInvalidHandle) return "open failed " + std::to_string(e.lastError());
            if (!e.lock(h, record.offset, record.length)) return std::to_string(e.lastError());
            return std::string("locked");
        });
    };
    EXPECT_EQ(tryInChild(), std::to_string(kOsLockViolation));
    ASSERT_TRUE(fs().unlock(owner, record.offset, record.length));
    EXPECT_EQ(tryInChild(), "locked");
    fs().close(owner);
}

TEST_F(ByteLockTest, LockOfAnotherProcessHoldsUntilThatProcessEnds) {
    const Range all{1000000001ull, 1000000000ull};
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    // Output still buffered at the fork would exist in both processes, so it is flushed first.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Env& e = posixEnv();
        const Handle h = e.open(file_, Access::ReadWrite, Share::Shared);
        // && binds tighter than ?:, so 'y' means that both the open and the lock succeeded.
        const char locked = h != kInvalidHandle && e.lock(h, all.offset, all.length) ? 'y' : 'n';
        (void)!::write(toParent[1], &locked, 1);
        // Blocks until the parent writes a byte, which keeps the process and its lock alive while
        // the parent probes.
        char go;
        (void)!::read(toChild[0], &go, 1);
        ::_exit(0);  // ends holding the lock: the system releases it with the process
    }
    char locked = 0;
    // Waits for the child's report, so the probe below cannot run before the lock is in place. The
    // two pipes fix the order without any sleeping.
    ASSERT_EQ(::read(toParent[0], &locked, 1), 1);
    ASSERT_EQ(locked, 'y');
    const Handle mine = openShared();
    EXPECT_FALSE(fs().lock(mine, all.offset + 500, 1));
    EXPECT_EQ(fs().lastError(), kOsLockViolation);
    // Lets the child go. The wait that follows is needed before the next lock attempt, since the
    // lock disappears only when the process has ended.
    ASSERT_EQ(::write(toChild[1], "g", 1), 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(fs().lock(mine, all.offset + 500, 1));
    fs().close(mine);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
        ::close(fd);
}

// A second range asked for by a handle that already holds 100+10, and whether it may have it.
struct OverlapCase {
    Range second;
    bool allowed;
};

TEST_F(ByteLockTest, HandleCannotLockARangeOverlappingOneItHolds) {
    const Range held{100, 10};
    // The held bytes are 100 to 109. 95+10 covers 95 to 104 and 109+5 shares only byte 109, so
    // both are refused; 110+1, 99+1 and 0+100 merely touch an end and are allowed.
    const OverlapCase cases[] = {
        {{100, 10}, false}, {{95, 10}, false}, {{105, 1}, false}, {{109, 5}, false},
        {{90, 30}, false},  {{110, 1}, true},  {{99, 1}, true},   {{0, 100}, true},
    };
    for (const OverlapCase& c : cases) {
        SCOPED_TRACE(describe(c.second));
        // A new handle for each case, closed at the end of the round, so no lock carries over into
        // the next one.
        const Handle h = openShared();
        ASSERT_TRUE(fs().lock(h, held.offset, held.length));
        EXPECT_EQ(fs().lock(h, c.second.offset, c.second.length), c.allowed);
        if (c.allowed) {
            EXPECT_TRUE(fs().unlock(h, c.second.offset, c.second.length));
        } else {
            EXPECT_EQ(fs().lastError(), kOsLockViolation);
            // The refused lock took nothing: the bytes outside the held range stay free.
            if (c.second.offset < held.offset) {
                EXPECT_TRUE(freeForOthers({c.second.offset, held.offset - c.second.offset}));
            }
        }
        EXPECT_FALSE(freeForOthers(held)) << "the held range was released";
        fs().close(h);
    }
}

TEST_F(ByteLockTest, UnlockReleasesOnlyARangeThisHandleLockedExactly) {
    const Range held{100, 10};
    const Handle h = openShared();
    const Handle other = openShared();
    ASSERT_TRUE(fs().lock(h, held.offset, held.length));
    // Parts of the held range, ranges one byte too long at either end, and one that is elsewhere.
    // None equals 100+10, so none may release anything.
    const Range notHeld[] = {{100, 5}, {105, 5}, {100, 11}, {99, 11}, {200, 1}};
    for (const Range& r : notHeld) {
        SCOPED_TRACE(describe(r));
        EXPECT_FALSE(fs().unlock(h, r.offset, r.length));
        EXPECT_EQ(fs().lastError(), kOsNotLocked);
    }
    EXPECT_FALSE(fs().unlock(other, held.offset, held.length)) << "unlock of another's lock";
    EXPECT_EQ(fs().lastError(), kOsNotLocked);
    // Had the unlock of 100+5 worked, byte 100 would be free now; 105+5 would have freed byte 109.
    EXPECT_FALSE(freeForOthers({100, 1}));
    EXPECT_FALSE(freeForOthers({109, 1}));

    EXPECT_TRUE(fs().unlock(h, held.offset, held.length));
    EXPECT_FALSE(fs().unlock(h, held.offset, held.length)) << "second unlock";
    EXPECT_EQ(fs().lastError(), kOsNotLocked);
    EXPECT_TRUE(freeForOthers(held));
    fs().close(h);
    fs().close(other);
}

TEST_F(ByteLockTest, UnlockThenRelock) {
    const Range r{0x7FFFFFFEull, 1};
    const Handle h = openShared();
    // Repeated rounds show that an unlock also ends the handle's own claim: if that stayed behind,
    // the next lock would be refused as an overlap.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(fs().lock(h, r.offset, r.length));
        EXPECT_FALSE(freeForOthers(r));
        ASSERT_TRUE(fs().unlock(h, r.offset, r.length));
        EXPECT_TRUE(freeForOthers(r));
    }
    fs().close(h);
}

TEST_F(ByteLockTest, AdjacentRangesOfOneHandleUnlockSeparately) {
    // The system merges adjacent locks of one open file description into one; unlocking
    // one of them must still leave the other.
    const Handle h = openShared();
    ASSERT_TRUE(fs().lock(h, 100, 10));
    ASSERT_TRUE(fs().lock(h, 110, 10));
    ASSERT_TRUE(fs().unlock(h, 100, 10));
    EXPECT_TRUE(freeForOthers({100, 10}));
    EXPECT_FALSE(freeForOthers({110, 10}));
    // The range is still known as 110+10, exactly as it was locked, although the system had joined
    // both into 100 to 119.
    EXPECT_TRUE(fs().unlock(h, 110, 10));
    fs().close(h);
}

TEST_F(ByteLockTest, ReadOnlyHandleLocksAgainstWriters) {
    const Range record{1000000000ull + 7, 1};
    // The kernel grants a write lock only on a descriptor open for writing, so locking through a
    // read-only handle is a case of its own. What counts here is that a writer is kept out.
    const Handle reader = openShared(Access::ReadOnly);
    const Handle writer = openShared();
    ASSERT_TRUE(fs().lock(reader, record.offset, record.length)) << fs().lastError();
    EXPECT_FALSE(fs().lock(writer, record.offset, record.length));
    EXPECT_EQ(fs().lastError(), kOsLockViolation);
    ASSERT_TRUE(fs().unlock(reader, record.offset, record.length));
    EXPECT_TRUE(fs().lock(writer, record.offset, record.length));
    fs().close(reader);
    fs().close(writer);
}

TEST_F(ByteLockTest, ClosingAHandleReleasesItsLocksAndOnlyItsLocks) {
    const Range a{1026, 1};
    const Range b{2051, 1};
    const Handle first = openShared();
    const Handle second = openShared();
    ASSERT_TRUE(fs().lock(first, a.offset, a.length));
    ASSERT_TRUE(fs().lock(second, b.offset, b.length));
    // Classic POSIX record locks belong to the process, and closing any descriptor of the file
    // drops them all. Here the lock of the first handle has to survive this close.
    ASSERT_TRUE(fs().close(second));
    EXPECT_TRUE(freeForOthers(b));
    EXPECT_FALSE(freeForOthers(a)) << "closing one handle dropped another's lock";
    ASSERT_TRUE(fs().close(first));
    EXPECT_TRUE(freeForOthers(a));
}

TEST_F(ByteLockTest, RangesThatReachTheShareByteOrAreEmptyAreRefused) {
    // The second range reaches the share byte with its last byte and the third spans it. For
    // UINT64_MAX+1 the sum of offset and length wraps to 0, so a check of the end alone would take
    // it for a low range. The last is empty.
    const Range refused[] = {
        {kShareLockOffset, 1},
        {kShareLockOffset - 1, 2},
        {0, UINT64_MAX},
        {UINT64_MAX, 1},
        {500, 0},
    };
    const Handle shared = openShared();
    for (const Range& r : refused) {
        SCOPED_TRACE(describe(r));
        EXPECT_FALSE(fs().lock(shared, r.offset, r.length));
        EXPECT_NE(fs().lastError(), 0);
    }
    // The share mode is what it was: shared, so shared opens coexist and exclusive ones not.
    const Handle another = openShared();
    EXPECT_NE(another, kInvalidHandle);
    fs().close(another);
    EXPECT_EQ(fs().open(file_, Access::ReadWrite, Share::Exclusive), kInvalidHandle);
    EXPECT_EQ(fs().lastError(), kOsSharingViolation);
    // The limit is exact: one byte at kShareLockOffset - 1 is granted, while two bytes from there
    // were refused above.
    EXPECT_TRUE(fs().lock(shared, kShareLockOffset - 1, 1)) << "the last byte below it";
    fs().close(shared);
}

}  // namespace
}  // namespace cf::platform::test
