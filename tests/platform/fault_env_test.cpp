// The fault-injecting environment: the n-th read, write or lock fails with the chosen code,
// short transfers, counts, and installing it as the environment in force.
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <numeric>

#include "platform/coherent_env.h"
#include "platform/fault_env.h"
#include "test_support.h"

namespace cf::platform::test {
namespace {

// call(), arm() and kindName() each switch over these values, so a kind added here needs a case in
// all three.
enum class Kind { Read, Write, Lock };

const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::Read:
            return "read";
        case Kind::Write:
            return "write";
        case Kind::Lock:
            return "lock";
    }
    return "?";
}

// Every test starts with a fresh 16-byte table that is already open through faults_. The open in
// SetUp is counted like any other, so a test that checks the number of opens resets the counts
// first.
class FaultEnvTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        file_ = path("table.dbf");
        writeFile(file_, kOriginal);
        h_ = faults_.open(file_, Access::ReadWrite, Share::Shared);
        // A fatal failure here skips the test body, but TearDown still runs and then closes
        // kInvalidHandle.
        ASSERT_NE(h_, kInvalidHandle);
    }
    void TearDown() override {
        faults_.close(h_);
        // faults_ dies with the fixture. If a test stopped early with it still installed, the
        // environment in force would point to a destroyed object.
        setEnv(nullptr);
        PlatformTest::TearDown();
    }

    // Call number i (from 1) of a kind; each touches its own byte or range.
    bool call(Kind kind, int i) {
        const uint64_t at = static_cast<uint64_t>(i);
        char c = 0;
        switch (kind) {
            case Kind::Read:
                // The byte is compared too, so a read that reports 1 but delivers something else
                // counts as failed. This needs i below 16 and a byte that no earlier write has
                // replaced.
                return faults_.read(h_, at, &c, 1) == 1 && c == kOriginal[at];
            case Kind::Write:
                // Call 1 writes 'b' and call 6 writes 'g'. kOriginal has no lower-case letters, so
                // a byte that was written can always be told from one that was not.
                c = static_cast<char>('a' + i);
                return faults_.write(h_, at, &c, 1) == 1;
            case Kind::Lock:
                // The locked ranges lie far past the end of the table, so they never overlap the
                // bytes that the other kinds touch.
                return faults_.lock(h_, 1000000000ull + at, 1);
        }
        return false;
    }
    void arm(Kind kind, uint64_t n, uint16_t code) {
        switch (kind) {
            case Kind::Read:
                return faults_.failReadAt(n, code);
            case Kind::Write:
                return faults_.failWriteAt(n, code);
            case Kind::Lock:
                return faults_.failLockAt(n, code);
        }
    }

    // All sixteen bytes differ, so a transfer at a wrong offset shows in the contents.
    static inline const std::string kOriginal = "0123456789ABCDEF";
    FaultEnv faults_;
    std::string file_;
    Handle h_ = kInvalidHandle;
};

struct FaultCase {
    Kind kind;
    uint64_t n;
    uint16_t code;
};

TEST_F(FaultEnvTest, TheNthCallFailsOnceWithTheCode) {
    const FaultCase cases[] = {
        {Kind::Read, 1, kOsAccessDenied},  {Kind::Read, 3, 23},
        {Kind::Write, 1, kOsDiskFull},     {Kind::Write, 4, kOsAccessDenied},
        {Kind::Lock, 2, kOsLockViolation}, {Kind::Lock, 5, kOsSharingViolation},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(std::string(kindName(c.kind)) + " " + std::to_string(c.n));
        // A Write case leaves letters in the table, and the checks below compare with kOriginal,
        // so each case starts from the original bytes.
        writeFile(file_, kOriginal);
        faults_.disarm();
        // calls before the arming do not count towards n
        ASSERT_TRUE(call(c.kind, 9));
        arm(c.kind, c.n, c.code);
        for (int i = 1; i <= 6; ++i) {
            SCOPED_TRACE(i);
            const bool ok = call(c.kind, i);
            // For the case {Read, 3}, calls 1 and 2 succeed, call 3 fails and calls 4 to 6 succeed
            // again. The loop thus checks both the position of the fault and that it strikes only
            // once.
            EXPECT_EQ(ok, static_cast<uint64_t>(i) != c.n);
            if (!ok) {
                EXPECT_EQ(faults_.lastError(), c.code);
            }
        }
        if (c.kind == Kind::Write) {
            // the failed write reached nothing; every other one did
            const std::string after = readFile(file_);
            for (size_t i = 1; i <= 6; ++i) {
                // With n = 4 the bytes 1 to 6 are "bcd4fg": byte 4 keeps its original '4'. Byte 9
                // holds the 'j' of the call made before the arming and is not looked at.
                EXPECT_EQ(after[i], i == c.n ? kOriginal[i] : static_cast<char>('a' + i)) << i;
            }
        }
        // The next Lock case takes the same ranges through the same handle, so all of them are
        // released here. The range whose lock was spoiled is not held, which is why the results
        // are ignored.
        if (c.kind == Kind::Lock) {
            for (int i = 1; i <= 6; ++i)
                faults_.unlock(h_, 1000000000ull + i, 1);
            faults_.unlock(h_, 1000000000ull + 9, 1);
        }
    }
}

TEST_F(FaultEnvTest, ArmingWithZeroAndDisarmLeaveCallsAlone) {
    faults_.failReadAt(2);
    faults_.failReadAt(0);
    faults_.failWriteAt(1);
    faults_.failLockAt(1);
    faults_.shortReadAt(1);
    faults_.setShortWrites(true);
    faults_.disarm();
    // Three calls of each kind go past the armed numbers 1 and 2. The read of byte i has to come
    // before the write of byte i, because call() compares what it reads with the original.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(call(Kind::Read, i));
        EXPECT_TRUE(call(Kind::Write, i));
        EXPECT_TRUE(call(Kind::Lock, i));
    }
}

TEST_F(FaultEnvTest, ShortReadMovesHalfOfWhatWasAsked) {
    faults_.shortReadAt(2);
    std::string buffer(10, '?');
    EXPECT_EQ(faults_.read(h_, 0, buffer.data(), 10), 10);
    // From offset 2 the table still has 14 bytes, so the 5 comes from halving the 10 asked for and
    // not from the end of the file. The bytes moved are "23456".
    EXPECT_EQ(faults_.read(h_, 2, buffer.data(), 10), 5);
    EXPECT_EQ(buffer.substr(0, 5), kOriginal.substr(2, 5));
    EXPECT_EQ(faults_.read(h_, 0, buffer.data(), 10), 10);
}

TEST_F(FaultEnvTest, FaultsOfOneKindCountTheSameCalls) {
    faults_.failReadAt(1);
    faults_.shortReadAt(2);
    faults_.failWriteAt(2);
    faults_.shortWriteAt(1);
    std::string buffer(10, '?');
    EXPECT_EQ(faults_.read(h_, 0, buffer.data(), 10), -1);
    // The failed read was call 1, so this is call 2 and moves 10 / 2 bytes. If failed calls were
    // left out of the count, the short read would come one call later.
    EXPECT_EQ(faults_.read(h_, 0, buffer.data(), 10), 5);
    EXPECT_EQ(faults_.read(h_, 0, buffer.data(), 10), 10);
    // Writes have a count of their own: this is write 1 although three reads came before it.
    EXPECT_EQ(faults_.write(h_, 0, "abcdefghij", 10), 5);
    EXPECT_EQ(faults_.write(h_, 0, "abcdefghij", 10), -1);
    EXPECT_EQ(faults_.write(h_, 0, "abcdefghij", 10), 10);
}

TEST_F(FaultEnvTest, FaultsDoNotStrikeAgainAfterTheCountsAreReset) {
    faults_.failLockAt(1, 99);
    EXPECT_FALSE(call(Kind::Lock, 1));
    // After the reset the next lock is number 1 again, the number that was armed. The fault is
    // already spent, so the lock succeeds.
    faults_.resetCounts();
    EXPECT_TRUE(call(Kind::Lock, 1));
    EXPECT_EQ(faults_.counts().locks, 1u);
}

TEST_F(FaultEnvTest, EveryReadShortStillDeliversAllBytesToALoopingReader) {
    faults_.setShortReads(true);
    std::string gathered(kOriginal.size(), '?');
    size_t done = 0;
    int reads = 0;
    while (done < gathered.size()) {
        const size_t remaining = gathered.size() - done;
        const int64_t n = faults_.read(h_, done, gathered.data() + done, remaining);
        // A result of 0 would keep this loop going for ever, and -1 would turn into a huge size in
        // the cast below.
        ASSERT_GT(n, 0);
        // The 16 bytes arrive as 8, 4, 2, 1 and 1. A single remaining byte is delivered whole,
        // since half of it would be 0, which a reader takes for the end of the file.
        EXPECT_EQ(static_cast<size_t>(n), remaining < 2 ? remaining : remaining / 2);
        done += static_cast<size_t>(n);
        ++reads;
    }
    EXPECT_EQ(gathered, kOriginal);
    EXPECT_GT(reads, 1);
}

TEST_F(FaultEnvTest, ShortWriteWritesHalfAndReportsDiskFull) {
    ASSERT_TRUE(faults_.truncate(h_, 0));
    faults_.shortWriteAt(1);
    EXPECT_EQ(faults_.write(h_, 0, "abcdefghij", 10), 5);
    // The short write returns 5 and not -1, yet it sets the error. A caller has to compare the
    // count with what it asked for to notice that the disk is full.
    EXPECT_EQ(faults_.lastError(), kOsDiskFull);
    EXPECT_EQ(readFile(file_), "abcde");
    EXPECT_EQ(faults_.write(h_, 5, "fghij", 5), 5);
    EXPECT_EQ(readFile(file_), "abcdefghij");
}

TEST_F(FaultEnvTest, CountsEveryCallOfEachKind) {
    // Forgets the open made in SetUp, so that the one open counted below is that of the second
    // handle.
    faults_.resetCounts();
    faults_.failWriteAt(1);
    for (int i = 1; i <= 3; ++i)
        call(Kind::Read, i);
    for (int i = 1; i <= 2; ++i)
        call(Kind::Write, i);
    call(Kind::Lock, 1);
    faults_.unlock(h_, 1000000001ull, 1);
    faults_.commit(h_);
    faults_.truncate(h_, 16);
    const Handle second = faults_.open(file_, Access::ReadOnly, Share::Shared);
    faults_.close(second);
    const FaultEnv::Counts& n = faults_.counts();
    EXPECT_EQ(n.reads, 3u);
    EXPECT_EQ(n.writes, 2u) << "the spoiled write counts too";
    EXPECT_EQ(n.locks, 1u);
    EXPECT_EQ(n.unlocks, 1u);
    EXPECT_EQ(n.commits, 1u);
    EXPECT_EQ(n.truncates, 1u);
    EXPECT_EQ(n.opens, 1u);
    EXPECT_EQ(n.closes, 1u);
    EXPECT_EQ(n.creates, 0u);
}

TEST_F(FaultEnvTest, ErrorsOfTheWrappedEnvironmentShowThroughIt) {
    EXPECT_EQ(faults_.open(path("missing.dbf"), Access::ReadOnly, Share::Shared), kInvalidHandle);
    EXPECT_EQ(faults_.lastError(), kOsFileNotFound);
    // The code was not injected: it belongs to the environment that faults_ wraps, and it can be
    // read from either of them.
    EXPECT_EQ(posixEnv().lastError(), kOsFileNotFound);
}

TEST_F(FaultEnvTest, InstalledItIsTheEnvironmentInForce) {
    // The real environment: the system's calls behind the locks' coherence points.
    Env* const real = &env();
    EXPECT_NE(dynamic_cast<CoherentEnv*>(real), nullptr);
    setEnv(&faults_);
    EXPECT_EQ(&env(), &faults_);
    faults_.failReadAt(1, 77);
    char c;
    // h_ was opened through faults_ directly, and env() is now that same object, so the handle is
    // valid here.
    EXPECT_EQ(env().read(h_, 0, &c, 1), -1);
    EXPECT_EQ(env().lastError(), 77);
    setEnv(nullptr);
    EXPECT_EQ(&env(), real);
}

}  // namespace
}  // namespace cf::platform::test

namespace cf::platform::test {
namespace {

// A full disk: writes inside the file succeed, a write that would make it longer writes the
// part inside and fails with code 112, until disarmed.
TEST_F(FaultEnvTest, AFullDiskRefusesEveryWriteThatGrowsTheFile) {
    faults_.fillDiskAt(2);
    EXPECT_EQ(faults_.write(h_, 16, "grows", 5), 5) << "the first write is before the disk fills";
    EXPECT_EQ(faults_.write(h_, 0, "in", 2), 2);
    // The first write made the table 21 bytes long. Of the bytes 18 to 23 asked for here, 18 to 20
    // lie inside, so "abc" is stored although the call returns -1.
    EXPECT_EQ(faults_.write(h_, 18, "abcdef", 6), -1);
    EXPECT_EQ(faults_.lastError(), kOsDiskFull);
    // Offset 30 is wholly past the end, so no part of this write is stored.
    EXPECT_EQ(faults_.write(h_, 30, "x", 1), -1);
    EXPECT_EQ(readFile(file_), "in23456789ABCDEFgrabc");
    faults_.disarm();
    EXPECT_EQ(faults_.write(h_, 21, "z", 1), 1);
}

TEST_F(FaultEnvTest, CommitsAndRenamesFailOnce) {
    faults_.failCommitAt(2, kOsDiskFull);
    EXPECT_TRUE(faults_.commit(h_));
    EXPECT_FALSE(faults_.commit(h_));
    EXPECT_EQ(faults_.lastError(), kOsDiskFull);
    EXPECT_TRUE(faults_.commit(h_));
    writeFile(path("a"), "a");
    faults_.failRenameAt(1);
    EXPECT_FALSE(faults_.rename(path("a"), path("b")));
    EXPECT_EQ(readFile(path("a")), "a") << "a failed rename reaches nothing";
    EXPECT_TRUE(faults_.rename(path("a"), path("b")));
    EXPECT_EQ(readFile(path("b")), "a");
    EXPECT_EQ(faults_.counts().renames, 2u);
}

// A read-only medium: what would change a file or the directory fails with code 5 and
// reaches nothing; reading goes on; switched off, everything works again.
TEST_F(FaultEnvTest, AReadOnlyMediumRefusesEveryChange) {
    writeFile(path("a"), "a");
    faults_.setReadOnlyMedium(true);
    char c = 0;
    EXPECT_EQ(faults_.read(h_, 3, &c, 1), 1);
    EXPECT_EQ(c, '3');
    const Handle reader = faults_.open(file_, Access::ReadOnly, Share::Shared);
    EXPECT_NE(reader, kInvalidHandle);
    faults_.close(reader);
    std::string beside;
    // Each entry attempts one change and returns true when it was refused. The two kinds of
    // answer, a failed handle or count and a plain false, are thereby brought to one form.
    const std::function<bool()> refused[] = {
        [&] { return faults_.write(h_, 0, "z", 1) == -1; },
        [&] { return !faults_.truncate(h_, 1); },
        [&] { return faults_.open(file_, Access::ReadWrite, Share::Shared) == kInvalidHandle; },
        [&] { return faults_.create(path("new")) == kInvalidHandle; },
        [&] { return faults_.createBeside(file_, h_, &beside) == kInvalidHandle; },
        [&] { return !faults_.rename(path("a"), path("b")); },
        [&] { return !faults_.remove(path("a")); },
        [&] { return !faults_.writable(dir_); },
        [&] { return !faults_.writable(file_); },
    };
    for (size_t i = 0; i < std::size(refused); ++i) {
        // Without this, the code left by the previous refusal would satisfy the check even if this
        // call set none.
        faults_.setLastError(0);
        EXPECT_TRUE(refused[i]()) << "change " << i;
        EXPECT_EQ(faults_.lastError(), kOsAccessDenied) << "change " << i;
    }
    EXPECT_EQ(readFile(file_), kOriginal);
    EXPECT_EQ(readFile(path("a")), "a");
    EXPECT_FALSE(faults_.exists(path("new")));
    faults_.setReadOnlyMedium(false);
    EXPECT_TRUE(faults_.writable(file_));
    EXPECT_EQ(faults_.write(h_, 0, "z", 1), 1);
    EXPECT_TRUE(faults_.rename(path("a"), path("b")));
}

// The process ends at the n-th call of a kind: before it, the call reached nothing; after
// it, the call's bytes are in the file.
TEST_F(FaultEnvTest, TheProcessEndsBeforeOrAfterTheNthCall) {
    for (const bool after : {false, true}) {
        writeFile(file_, kOriginal);
        const std::string outcome = runInChild([&] {
            // Armed inside the child, so it is the child that ends and the test itself goes on.
            faults_.endProcessAt(FaultEnv::Call::Write, 2, after);
            faults_.write(h_, 0, "a", 1);
            faults_.write(h_, 1, "b", 1);
            faults_.write(h_, 2, "c", 1);
            return std::string("not ended");
        });
        EXPECT_EQ(outcome, "child killed by signal 9") << after;
        // Signal 9 leaves the process no chance to clean up, so the table holds just what the
        // calls had done. Ended before write 2 it starts with "a12", ended after it with "ab2";
        // the third write is never made.
        EXPECT_EQ(readFile(file_).substr(0, 3), after ? "ab2" : "a12") << after;
    }
}

// The series of file changes counts writes, cuts, commits, renames and removals alike: ended
// before its n-th member, that call and every later one reached nothing. A removal is counted
// and can be the call that ends the process.
TEST_F(FaultEnvTest, TheProcessEndsBeforeTheNthChangeOfAnyKind) {
    const auto changes = [&](FaultEnv& env) {
        env.write(h_, 0, "a", 1);
        env.truncate(h_, 12);
        env.commit(h_);
        env.rename(path("a"), path("b"));
        env.remove(path("b"));
        env.write(h_, 1, "b", 1);
    };
    // What each prefix of the series leaves: the table's first two bytes and its length, and
    // which of the two names exists.
    const auto fileExists = [](const std::string& p) { return ::access(p.c_str(), F_OK) == 0; };
    const auto state = [&] {
        const std::string table = readFile(file_);
        return table.substr(0, 2) + " " + std::to_string(table.size()) +
               (fileExists(path("a")) ? " a" : "") + (fileExists(path("b")) ? " b" : "");
    };
    // Entry n - 1 is the state when the process ends before change n. The third and fourth are
    // equal because the commit between them changes nothing that can be seen. The seventh belongs
    // to a run in which all six changes were made.
    const std::vector<std::string> expected = {"01 16 a", "a1 16 a", "a1 12 a", "a1 12 a",
                                               "a1 12 b", "a1 12",   "ab 12"};
    for (uint64_t n = 1; n <= expected.size(); ++n) {
        // An earlier run may have cut the table, renamed "a" to "b" or removed it, so all three
        // names are put back as they were before each run.
        writeFile(file_, kOriginal);
        ::remove(path("b").c_str());
        writeFile(path("a"), "a");
        const std::string outcome = runInChild([&] {
            faults_.resetCounts();
            faults_.endProcessAt(FaultEnv::Call::Change, n, false);
            changes(faults_);
            return "not ended after " + std::to_string(faults_.counts().changes());
        });
        const bool ends = n < expected.size();
        EXPECT_EQ(outcome, ends ? "child killed by signal 9" : "not ended after 6") << n;
        EXPECT_EQ(state(), expected[n - 1]) << n;
    }
    faults_.resetCounts();
    writeFile(path("c"), "c");
    EXPECT_TRUE(faults_.remove(path("c")));
    EXPECT_FALSE(fileExists(path("c")));
    EXPECT_EQ(faults_.counts().removes, 1u);
    EXPECT_EQ(faults_.counts().changes(), 1u);
}

}  // namespace
}  // namespace cf::platform::test
