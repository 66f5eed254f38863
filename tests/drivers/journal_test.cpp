// The undo journal on its own: a change left by a writer that is gone is played back, a cut
// journal never puts back anything but old bytes, a living writer's journal and a journal
// beside another table are left alone, and a failed write takes its change back at once.
#include "drivers/dbf/journal.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/fault_env.h"
#include "tests/platform/test_support.h"

namespace cf::dbf {
namespace {

using platform::test::readFile;
using platform::test::runInChild;
using platform::test::writeFile;

const std::string kTableBytes = std::string(3000, 'a') + std::string(1000, 'b');
const std::string kMemoBytes = std::string(2048, 'm');

class JournalTest : public platform::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        writeFile(path("t.dbf"), kTableBytes);
        writeFile(path("t.fpt"), kMemoBytes);
    }

    // One change of both files: overwrites across a region, an append, a cut of the memo.
    void change(Journal& j, platform::Handle table, platform::Handle memo) {
        j.guard(table, path("t.dbf"), nullptr);
        j.guard(memo, path("t.fpt"), nullptr);
        platform::Env& env = platform::env();  // taken once the files are guarded
        EXPECT_EQ(env.write(table, 2990, "XXXXXXXXXXXXXXXXXXXX", 20), 20);
        EXPECT_EQ(env.write(table, 2995, "YYYYYYYYYY", 10), 10);  // partly kept already
        EXPECT_EQ(env.write(table, 3990, std::string(500, 'Z').data(), 500), 500);
        EXPECT_TRUE(env.truncate(memo, 512));
        EXPECT_EQ(env.write(memo, 0, "new", 3), 3);
    }

    // The change made by a writer whose process ended before it committed.
    void changeInDeadWriter() {
        const std::string ended = runInChild([this] {
            platform::Env& env = platform::env();
            const auto rw = platform::Access::ReadWrite;
            const auto table = env.open(path("t.dbf"), rw, platform::Share::Exclusive);
            const auto memo = env.open(path("t.fpt"), rw, platform::Share::Exclusive);
            auto* j = new Journal(path("t.dbf"), false);  // never destroyed: the writer dies
            change(*j, table, memo);
            _exit(0);
            return std::string();
        });
        ASSERT_NE(readFile(path("t.dbf")), kTableBytes) << ended;
    }
};

TEST_F(JournalTest, AChangeLeftByADeadWriterIsPlayedBackWhole) {
    changeInDeadWriter();
    ASSERT_TRUE(Journal::playBackHot(path("t.dbf"), {}));
    EXPECT_EQ(readFile(path("t.dbf")), kTableBytes);
    EXPECT_EQ(readFile(path("t.fpt")), kMemoBytes);
    // Played back once: the journal is no longer hot.
    writeFile(path("t.dbf"), "later");
    ASSERT_TRUE(Journal::playBackHot(path("t.dbf"), {}));
    EXPECT_EQ(readFile(path("t.dbf")), "later");
}

TEST_F(JournalTest, AJournalCutAtAnyByteNeverPutsBackAnythingButOldBytes) {
    changeInDeadWriter();
    const std::string changedTable = readFile(path("t.dbf"));
    const std::string changedMemo = readFile(path("t.fpt"));
    const std::string journal = readFile(journalPathOf(path("t.dbf")));
    ASSERT_GT(journal.size(), kJournalSlotTableSize);
    // Past its last entry the journal holds only the zeros of its reserved room.
    const size_t used = journal.find_last_not_of('\0') + 1;
    for (size_t cut = 0; cut <= used; ++cut) {
        writeFile(path("t.dbf"), changedTable);
        writeFile(path("t.fpt"), changedMemo);
        writeFile(journalPathOf(path("t.dbf")), journal.substr(0, cut));
        Journal::playBackHot(path("t.dbf"), {});
        const std::string table = readFile(path("t.dbf"));
        const std::string memo = readFile(path("t.fpt"));
        auto eitherByte = [](const std::string& got, const std::string& before,
                             const std::string& after) {
            if (got.size() != before.size() && got.size() != after.size()) return false;
            for (size_t i = 0; i < got.size(); ++i) {
                const bool old = i < before.size() && got[i] == before[i];
                const bool now = i < after.size() && got[i] == after[i];
                if (!old && !now) return false;
            }
            return true;
        };
        ASSERT_TRUE(eitherByte(table, kTableBytes, changedTable)) << "cut at " << cut;
        ASSERT_TRUE(eitherByte(memo, kMemoBytes, changedMemo)) << "cut at " << cut;
    }
    // Whole, it puts back everything.
    writeFile(path("t.dbf"), changedTable);
    writeFile(path("t.fpt"), changedMemo);
    writeFile(journalPathOf(path("t.dbf")), journal);
    ASSERT_TRUE(Journal::playBackHot(path("t.dbf"), {}));
    EXPECT_EQ(readFile(path("t.dbf")), kTableBytes);
}

TEST_F(JournalTest, AJournalBesideAnotherTableIsIgnored) {
    changeInDeadWriter();
    const std::string changed = readFile(path("t.dbf"));
    writeFile(path("u.dbf"), changed);
    writeFile(journalPathOf(path("u.dbf")), readFile(journalPathOf(path("t.dbf"))));
    ASSERT_TRUE(Journal::playBackHot(path("u.dbf"), {}));
    EXPECT_EQ(readFile(path("u.dbf")), changed);
}

TEST_F(JournalTest, ALivingWritersJournalIsNotHotAndItsCommitEndsIt) {
    platform::Env& env = platform::env();
    const auto table =
        env.open(path("t.dbf"), platform::Access::ReadWrite, platform::Share::Shared);
    const auto memo = env.open(path("t.fpt"), platform::Access::ReadWrite, platform::Share::Shared);
    {
        Journal j(path("t.dbf"), true);
        change(j, table, memo);
        const std::string changed = readFile(path("t.dbf"));
        ASSERT_TRUE(Journal::playBackHot(path("t.dbf"), {}));
        EXPECT_EQ(readFile(path("t.dbf")), changed) << "its writer holds the slot";
        EXPECT_TRUE(j.commit());
        j.unguard(table);
        j.unguard(memo);
    }
    const std::string committed = readFile(path("t.dbf"));
    ASSERT_TRUE(Journal::playBackHot(path("t.dbf"), {}));
    EXPECT_EQ(readFile(path("t.dbf")), committed);
    env.close(table);
    env.close(memo);
}

// Offered bytes stand for the file's in the regions they cover, for the one write that
// follows them; the journal reads the rest. (The offers here differ from the file on purpose,
// so that the playback shows where each kept byte came from.)
TEST_F(JournalTest, OfferedBytesAreKeptInsteadOfTheFilesForTheNextWriteOnly) {
    const std::string ended = runInChild([this] {
        platform::Env& env = platform::env();
        const auto table =
            env.open(path("t.dbf"), platform::Access::ReadWrite, platform::Share::Exclusive);
        auto* j = new Journal(path("t.dbf"), false);  // never destroyed: the writer dies
        j->guard(table, path("t.dbf"), nullptr);
        platform::Env& guarded = platform::env();
        const std::string p(50, 'P'), q(20, 'Q'), r(10, 'R'), s(30, 'S');
        platform::offerOriginal(table, 100, p.data(), p.size());
        platform::offerOriginal(table, 200, q.data(), q.size());
        guarded.write(table, 90, std::string(140, 'x').data(), 140);
        // An offer for a region that the next write does not touch ends with that write.
        platform::offerOriginal(table, 0, r.data(), r.size());
        guarded.write(table, 1000, "y", 1);
        guarded.write(table, 0, std::string(10, 'z').data(), 10);
        // A cut ends the offers too.
        platform::offerOriginal(table, 3970, s.data(), s.size());
        guarded.truncate(table, 3990);
        guarded.write(table, 3960, std::string(10, 'w').data(), 10);
        _exit(0);
        return std::string();
    });
    ASSERT_TRUE(Journal::playBackHot(path("t.dbf"), {})) << ended;
    std::string expected = kTableBytes;
    expected.replace(100, 50, std::string(50, 'P'));
    expected.replace(200, 20, std::string(20, 'Q'));
    EXPECT_EQ(readFile(path("t.dbf")), expected);
}

// Every write of the change failing in turn: the files stay as they were, and a rollback
// tells the owner of each touched file.
TEST_F(JournalTest, AFailedWriteTakesTheWholeChangeBack) {
    for (uint64_t n = 1; n <= 12; ++n) {
        writeFile(path("t.dbf"), kTableBytes);
        writeFile(path("t.fpt"), kMemoBytes);
        platform::FaultEnv faults;
        platform::setEnv(&faults);
        platform::Env& env = platform::env();
        const auto table =
            env.open(path("t.dbf"), platform::Access::ReadWrite, platform::Share::Exclusive);
        const auto memo =
            env.open(path("t.fpt"), platform::Access::ReadWrite, platform::Share::Exclusive);
        int told = 0;
        {
            Journal j(path("t.dbf"), false);
            j.guard(table, path("t.dbf"), [&] { ++told; });
            j.guard(memo, path("t.fpt"), [&] { ++told; });
            j.enter();
            faults.failWriteAt(n);
            platform::Env& guarded = platform::env();  // taken once the files are guarded
            const bool ok = guarded.write(table, 10, "1234", 4) == 4 &&
                            guarded.write(table, 3998, "5678", 4) == 4 &&
                            guarded.write(memo, 100, "abcd", 4) == 4;
            faults.disarm();
            j.leave();
            if (ok) {
                EXPECT_FALSE(j.changeOpen());
                EXPECT_EQ(told, 0);
                j.unguard(table);
                j.unguard(memo);
                env.close(table);
                env.close(memo);
                platform::setEnv(nullptr);
                EXPECT_EQ(readFile(path("t.dbf")).substr(10, 4), "1234");
                break;
            }
            // Writes 1 to 3 are the journal's own, before any byte of the files changed.
            if (n > 3) {
                EXPECT_GE(told, 1) << n;
            }
        }
        env.close(table);
        env.close(memo);
        platform::setEnv(nullptr);
        EXPECT_EQ(readFile(path("t.dbf")), kTableBytes) << "write " << n;
        EXPECT_EQ(readFile(path("t.fpt")), kMemoBytes) << "write " << n;
    }
}

// A write refused because the journal cannot be written (a full disk from the journal's
// first write on), before any byte of its change reached the files: the change counts as
// taken back (so that a closing does not make it again), the rest of its bracket writes
// nothing even once the disk has room, and the next change writes again.
TEST_F(JournalTest, AChangeRefusedAtItsFirstWriteCountsAsTakenBack) {
    platform::FaultEnv faults;
    platform::setEnv(&faults);
    platform::Env& env = platform::env();
    const auto table =
        env.open(path("t.dbf"), platform::Access::ReadWrite, platform::Share::Exclusive);
    {
        Journal j(path("t.dbf"), false);
        j.guard(table, path("t.dbf"), nullptr);
        platform::Env& guarded = platform::env();  // taken once the file is guarded
        j.enter();
        faults.fillDiskAt(1);
        EXPECT_NE(guarded.write(table, 10, "1234", 4), 4);
        faults.disarm();
        EXPECT_TRUE(j.rolledBack());
        EXPECT_TRUE(j.takenBack());
        EXPECT_NE(guarded.write(table, 20, "5678", 4), 4) << "the rest of the bracket";
        j.leave();
        EXPECT_FALSE(j.rolledBack());
        EXPECT_EQ(readFile(path("t.dbf")), kTableBytes);
        j.enter();
        EXPECT_EQ(guarded.write(table, 30, "abcd", 4), 4) << "the next change";
        j.leave();
        j.unguard(table);
    }
    env.close(table);
    platform::setEnv(nullptr);
    std::string changed = kTableBytes;
    changed.replace(30, 4, "abcd");
    EXPECT_EQ(readFile(path("t.dbf")), changed);
}
}  // namespace
}  // namespace cf::dbf
