// Positioned reads and writes, size, truncation, commit, removal, and handles that are no
// longer open.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include <cerrno>
#include <filesystem>

#include "test_support.h"

namespace cf::platform::test {
namespace {

// Exercises plain file work through handles: positioned transfers, size, truncation, commit,
// removal and replacement by rename. Tests write through fs() and then often look at the file by
// another route, readFile or stat, so that a mistake shared by the write and read paths cannot
// hide itself. Failures are checked together with the code in lastError(), which tells a missing
// file from a missing directory and a refused change from a dead handle.
class FileIoTest : public PlatformTest {
protected:
    Handle createFile(const std::string& name) {
        const Handle h = fs().create(path(name));
        EXPECT_NE(h, kInvalidHandle) << fs().lastError();
        return h;
    }
};

std::string everyByteValue() {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    // 256 bytes, each equal to its index, including the zero byte; std::string carries its length,
    // so that byte does not end it.
    return bytes;
}

TEST_F(FileIoTest, EveryByteValueRoundTrips) {
    // 0x00 ends C strings and 0x1A ends ".dbt" memos: neither may end a transfer.
    const std::string bytes = everyByteValue() + everyByteValue();
    const Handle h = createFile("all.bin");
    ASSERT_EQ(fs().write(h, 0, bytes.data(), bytes.size()), static_cast<int64_t>(bytes.size()));
    std::string back(bytes.size(), '?');
    ASSERT_EQ(fs().read(h, 0, back.data(), back.size()), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(back, bytes);
    fs().close(h);
    // Read by path after the close, which shows the bytes are in the file itself and do not merely
    // agree when read through the same handle.
    EXPECT_EQ(readFile(path("all.bin")), bytes);
}

struct Piece {
    uint64_t offset;
    std::string bytes;
};

TEST_F(FileIoTest, WritesLandAtTheirOffsetsAndGapsReadAsZeros) {
    // Deliberately not in ascending order, so a write that followed the previous one instead of
    // its offset would be caught. The second piece gives its length, 3, because the zero byte
    // inside would end a plain literal.
    const Piece pieces[] = {
        {0, "HEAD"},
        {1000, std::string("\x1A\0\x1A", 3)},
        {513, "rec"},
        // beyond 4 GiB: offsets must not be cut to 32 bits
        {4294967300ull, "far"},
    };
    const Handle h = createFile("pieces.bin");
    uint64_t end = 0;
    for (const Piece& p : pieces) {
        ASSERT_EQ(fs().write(h, p.offset, p.bytes.data(), p.bytes.size()),
                  static_cast<int64_t>(p.bytes.size()));
        // The furthest end, not the latest: 4294967300 + 3 = 4294967303 is the size expected
        // below.
        end = std::max(end, p.offset + p.bytes.size());
    }
    // Read back only after all the writes, so a piece that landed on top of an earlier one is
    // noticed too.
    for (const Piece& p : pieces) {
        SCOPED_TRACE(p.offset);
        std::string back(p.bytes.size(), '?');
        ASSERT_EQ(fs().read(h, p.offset, back.data(), back.size()),
                  static_cast<int64_t>(back.size()));
        EXPECT_EQ(back, p.bytes);
    }
    std::string gap(100, '?');
    // Bytes 4 to 103 were never written. An offset of 4294967300 cut to 32 bits would become 4, so
    // the far piece would turn up exactly here.
    ASSERT_EQ(fs().read(h, 4, gap.data(), gap.size()), 100);
    EXPECT_EQ(gap, std::string(100, '\0'));
    uint64_t size = 0;
    ASSERT_TRUE(fs().size(h, &size));
    EXPECT_EQ(size, end);
    fs().close(h);
}

struct ReadCase {
    uint64_t offset;
    size_t length;
    int64_t moved;
};

TEST_F(FileIoTest, ReadsAtTheEndMoveWhatThereIs) {
    writeFile(path("ten.bin"), "0123456789");
    const Handle h = fs().open(path("ten.bin"), Access::ReadOnly, Share::Shared);
    ASSERT_NE(h, kInvalidHandle);
    // The end of the file is no error: 8+10 moves the two bytes left, and a read at or beyond
    // offset 10 moves 0, not -1. Asking for nothing also moves 0.
    const ReadCase cases[] = {
        {0, 10, 10}, {8, 10, 2}, {9, 1, 1}, {10, 5, 0}, {100, 5, 0}, {3, 0, 0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.length));
        std::string back(c.length, '?');
        EXPECT_EQ(fs().read(h, c.offset, back.data(), c.length), c.moved);
        const size_t moved = static_cast<size_t>(std::max<int64_t>(c.moved, 0));
        // substr throws when its start lies beyond the string, so offset 100 is brought down to
        // 10, where it yields the empty string.
        EXPECT_EQ(back.substr(0, moved),
                  std::string("0123456789").substr(c.offset < 10 ? c.offset : 10, moved));
    }
    fs().close(h);
}

TEST_F(FileIoTest, TruncateCutsAndExtendsAndCommitSucceeds) {
    const Handle h = createFile("cut.bin");
    const std::string bytes(100, 'x');
    ASSERT_EQ(fs().write(h, 0, bytes.data(), bytes.size()), 100);
    ASSERT_TRUE(fs().truncate(h, 40));
    uint64_t size = 0;
    ASSERT_TRUE(fs().size(h, &size));
    EXPECT_EQ(size, 40u);
    EXPECT_EQ(readFile(path("cut.bin")), std::string(40, 'x'));
    ASSERT_TRUE(fs().truncate(h, 60));
    // Growing from 40 to 60 adds zeros; the 'x' bytes cut off before must not come back.
    EXPECT_EQ(readFile(path("cut.bin")), std::string(40, 'x') + std::string(20, '\0'));
    EXPECT_TRUE(fs().commit(h));
    fs().close(h);
}

// Starting the write-back is advice: ranges past any offset, a handle that is gone and an
// empty range change nothing and report nothing, and the commit after it still succeeds.
TEST_F(FileIoTest, StartingTheWriteBackChangesNothingWhateverTheRange) {
    const Handle h = createFile("back.bin");
    const std::string bytes = everyByteValue();
    ASSERT_EQ(fs().write(h, 0, bytes.data(), bytes.size()), 256);
    fs().setLastError(0);
    fs().startWriteBack(h, 0, bytes.size());
    fs().startWriteBack(h, 0, 0);
    fs().startWriteBack(h, 1u << 20, 4096);
    fs().startWriteBack(h, UINT64_MAX - 10, 100);
    EXPECT_EQ(fs().lastError(), 0);
    EXPECT_TRUE(fs().commit(h));
    fs().close(h);
    fs().startWriteBack(h, 0, 256);
    EXPECT_EQ(readFile(path("back.bin")), bytes);
}

TEST_F(FileIoTest, ReadOnlyHandleRefusesChanges) {
    writeFile(path("ro.bin"), "keep");
    const Handle h = fs().open(path("ro.bin"), Access::ReadOnly, Share::Shared);
    ASSERT_NE(h, kInvalidHandle);
    EXPECT_EQ(fs().write(h, 0, "gone", 4), -1);
    EXPECT_EQ(fs().lastError(), kOsAccessDenied);
    EXPECT_FALSE(fs().truncate(h, 0));
    EXPECT_EQ(fs().lastError(), kOsAccessDenied);
    fs().close(h);
    // Neither the write nor the truncation may have taken effect before it was refused.
    EXPECT_EQ(readFile(path("ro.bin")), "keep");
}

// Every operation on a handle, answering whether it succeeded.
struct HandleOperation {
    const char* name;
    bool (*run)(Env& e, Handle h);
};

// The arguments are chosen to leave traces if a stale handle reached the open file: the write and
// the truncation would change its content, and the unlock names the very byte that the test has
// locked.
const HandleOperation kHandleOperations[] = {
    {"read",
     [](Env& e, Handle h) {
         char c;
         return e.read(h, 0, &c, 1) >= 0;
     }},
    {"write", [](Env& e, Handle h) { return e.write(h, 0, "s", 1) >= 0; }},
    {"size",
     [](Env& e, Handle h) {
         uint64_t s;
         return e.size(h, &s);
     }},
    {"truncate", [](Env& e, Handle h) { return e.truncate(h, 0); }},
    {"commit", [](Env& e, Handle h) { return e.commit(h); }},
    {"lock", [](Env& e, Handle h) { return e.lock(h, 5, 1); }},
    {"unlock", [](Env& e, Handle h) { return e.unlock(h, 5, 1); }},
    {"close", [](Env& e, Handle h) { return e.close(h); }},
};

TEST_F(FileIoTest, HandlesThatAreNotOpenFailEveryOperation) {
    const Handle closed = createFile("old.bin");
    ASSERT_TRUE(fs().close(closed));
    // The system hands the freed descriptor to the next open: the stale handle must not
    // reach that file.
    writeFile(path("new.bin"), "new file");
    const Handle current = fs().open(path("new.bin"), Access::ReadWrite, Share::Shared);
    ASSERT_NE(current, kInvalidHandle);
    EXPECT_NE(current, closed);
    ASSERT_TRUE(fs().lock(current, 5, 1));

    // A handle that was closed, the invalid value, zero, and a number well above the one just
    // handed out.
    const Handle stale[] = {closed, kInvalidHandle, 0, current + 1000};
    for (const Handle h : stale) {
        for (const HandleOperation& op : kHandleOperations) {
            SCOPED_TRACE(std::string(op.name) + " on handle " + std::to_string(h));
            // Cleared first, so the code checked afterwards must come from this operation and not
            // from the one before.
            fs().setLastError(0);
            EXPECT_FALSE(op.run(fs(), h));
            // EBADF is reported as its errno value added to kOtherErrorBase.
            EXPECT_EQ(fs().lastError(), kOtherErrorBase + EBADF);
        }
    }
    EXPECT_EQ(readFile(path("new.bin")), "new file");
    EXPECT_TRUE(fs().unlock(current, 5, 1)) << "a stale unlock released the current lock";
    EXPECT_TRUE(fs().close(current));
}

TEST_F(FileIoTest, RemoveAndExists) {
    const std::string file = path("gone.bin");
    // In an existing directory a missing name gives kOsFileNotFound; when the directory itself is
    // missing, the code is kOsPathNotFound, as checked at the end.
    EXPECT_FALSE(fs().exists(file));
    EXPECT_EQ(fs().lastError(), kOsFileNotFound);
    fs().close(createFile("gone.bin"));
    EXPECT_TRUE(fs().exists(file));
    EXPECT_TRUE(fs().remove(file));
    struct stat status {};
    // Asks the system directly, so the removal is not judged by exists() alone.
    EXPECT_NE(::stat(file.c_str(), &status), 0);
    EXPECT_FALSE(fs().exists(file));
    EXPECT_FALSE(fs().remove(file));
    EXPECT_EQ(fs().lastError(), kOsFileNotFound);
    EXPECT_FALSE(fs().remove(path("no_dir/gone.bin")));
    EXPECT_EQ(fs().lastError(), kOsPathNotFound);
    EXPECT_FALSE(fs().exists(path("no_dir/gone.bin")));
    EXPECT_EQ(fs().lastError(), kOsPathNotFound);
}

// What may be written: judged as an open for writing would be, by the effective user. The
// owner (root here, when the tests run as root) may write whatever the bits say; another user
// only what the bits give it.
TEST_F(FileIoTest, WritableTellsWhatThisUserMayWrite) {
    writeFile(path("free.bin"), "x");
    writeFile(path("kept.bin"), "x");
    ASSERT_EQ(::chmod(path("free.bin").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(path("kept.bin").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir(path("shut").c_str(), 0755), 0);
    // The other user must be able to reach the files.
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    EXPECT_TRUE(fs().writable(dir_));
    EXPECT_TRUE(fs().writable(path("kept.bin")));
    EXPECT_FALSE(fs().writable(path("missing.bin")));
    EXPECT_EQ(fs().lastError(), kOsFileNotFound);
    EXPECT_FALSE(fs().writable(path("no_dir/missing.bin")));
    EXPECT_EQ(fs().lastError(), kOsPathNotFound);

    struct Case {
        const char* name;
        bool writable;
    };
    const Case cases[] = {{"free.bin", true}, {"kept.bin", false}, {"shut", false}};
    for (const Case& c : cases) {
        const std::string answer = runInChild([&]() -> std::string {
            if (::geteuid() != 0 || ::setuid(54321) != 0) return "skip";
            if (posixEnv().writable(path(c.name))) return "writable";
            return "refused " + std::to_string(posixEnv().lastError());
        });
        if (answer == "skip") GTEST_SKIP() << "cannot become another user";
        EXPECT_EQ(answer, c.writable ? "writable" : "refused 5") << c.name;
    }
}

}  // namespace
}  // namespace cf::platform::test

namespace cf::platform::test {
namespace {

// A whole-file rewrite: a file made beside the old one, with the old one's access bits and
// held exclusively, renamed over it in one step; the directory is committed.
TEST_F(FileIoTest, AFileMadeBesideAnotherReplacesItByRename) {
    const std::string table = path("t.dbf");
    writeFile(table, "old contents");
    // chmod ignores the umask, so the old file has exactly these bits for the new one to take
    // over.
    ASSERT_EQ(::chmod(table.c_str(), 0640), 0);
    const Handle old = fs().open(table, Access::ReadWrite, Share::Exclusive);
    ASSERT_NE(old, kInvalidHandle);
    std::string beside;
    const Handle fresh = fs().createBeside(table, old, &beside);
    ASSERT_NE(fresh, kInvalidHandle) << fs().lastError();
    // rfind with start 0 can match only at the front, which makes this a prefix test: the new name
    // is the table's name, a dot and more.
    EXPECT_EQ(beside.rfind(table + ".", 0), 0u) << beside;
    struct stat status {};
    ASSERT_EQ(::stat(beside.c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(fs().open(beside, Access::ReadOnly, Share::Shared), kInvalidHandle);
    EXPECT_EQ(fs().lastError(), kOsSharingViolation);
    ASSERT_EQ(fs().write(fresh, 0, "new", 3), 3);
    // Until the rename, a reader of the old name still sees the complete old contents.
    EXPECT_EQ(readFile(table), "old contents");
    ASSERT_TRUE(fs().rename(beside, table));
    EXPECT_TRUE(fs().commitDirectoryOf(table));
    EXPECT_EQ(readFile(table), "new");
    EXPECT_NE(::stat(beside.c_str(), &status), 0);
    // The new file under the old name is still held exclusively by its handle.
    EXPECT_EQ(fs().open(table, Access::ReadOnly, Share::Shared), kInvalidHandle);
    // This handle still refers to the replaced file, which no longer has a name, and it closes
    // normally.
    EXPECT_TRUE(fs().close(old));
    EXPECT_TRUE(fs().close(fresh));
    EXPECT_FALSE(fs().rename(path("none"), table));
    EXPECT_EQ(fs().lastError(), kOsFileNotFound);
    EXPECT_FALSE(fs().commitDirectoryOf(path("no_dir/t.dbf")));
}

// A file made where none is yet gets the bits that create would give it, whatever umask is set.
TEST_F(FileIoTest, AFileMadeBesideNoFileGetsTheBitsOfACreatedFile) {
    for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}}) {
        const mode_t before = ::umask(mask);
        std::string beside;
        const Handle fresh = fs().createBeside(path("n.ntx"), kInvalidHandle, &beside);
        ::umask(before);
        ASSERT_NE(fresh, kInvalidHandle) << fs().lastError();
        EXPECT_EQ(beside.rfind(path("n.ntx") + ".", 0), 0u) << beside;
        struct stat status {};
        ASSERT_EQ(::stat(beside.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0666u & ~mask) << std::oct << mask;
        EXPECT_TRUE(fs().close(fresh));
        EXPECT_TRUE(fs().remove(beside));
    }
}

// Only regular files are opened or created: a directory, a FIFO (which would wait for a
// writer), a device or a link to one of them fails at once with its own code, and nothing is
// written to them.
TEST_F(FileIoTest, OnlyRegularFilesAreOpened) {
    ASSERT_EQ(::mkdir(path("dir.dbf").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(path("fifo.dbf").c_str(), 0644), 0);
    ASSERT_EQ(::symlink(path("fifo.dbf").c_str(), path("link.dbf").c_str()), 0);
    const std::string kinds[] = {path("dir.dbf"), path("fifo.dbf"), path("link.dbf"), "/dev/null"};
    struct Way {
        const char* what;
        std::function<Handle(const std::string&)> open;
    };
    const std::vector<Way> ways = {
        {"read shared", [&](auto& p) { return fs().open(p, Access::ReadOnly, Share::Shared); }},
        {"read alone", [&](auto& p) { return fs().open(p, Access::ReadOnly, Share::Exclusive); }},
        {"write", [&](auto& p) { return fs().open(p, Access::ReadWrite, Share::Shared); }},
        {"create", [&](auto& p) { return fs().create(p); }},
        {"log", [&](auto& p) { return fs().openLog(p, true); }},
    };
    for (const std::string& p : kinds) {
        for (const Way& w : ways) {
            const Handle h = w.open(p);
            EXPECT_EQ(h, kInvalidHandle) << p << ", " << w.what;
            if (h != kInvalidHandle) fs().close(h);
            // A link to the FIFO is not followed by the log, which refuses links of any kind.
            if (p != path("link.dbf") || std::string(w.what) != "log") {
                EXPECT_EQ(fs().lastError(), kOsNotRegularFile) << p << ", " << w.what;
            }
        }
    }
    struct stat status {};
    ASSERT_EQ(::stat(path("fifo.dbf").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

// The log is created, emptied when asked and appended to, but never through a symbolic link:
// the file a link points to keeps its bytes.
TEST_F(FileIoTest, TheLogIsNeverReachedThroughASymbolicLink) {
    Handle h = fs().openLog(path("Error.txt"), true);
    ASSERT_NE(h, kInvalidHandle) << fs().lastError();
    ASSERT_EQ(fs().write(h, 0, "uno", 3), 3);
    fs().close(h);
    h = fs().openLog(path("Error.txt"), false);
    ASSERT_NE(h, kInvalidHandle);
    ASSERT_EQ(fs().write(h, 3, "dos", 3), 3);
    fs().close(h);
    EXPECT_EQ(readFile(path("Error.txt")), "unodos");
    h = fs().openLog(path("Error.txt"), true);
    ASSERT_NE(h, kInvalidHandle);
    fs().close(h);
    EXPECT_EQ(readFile(path("Error.txt")), "");
    writeFile(path("target.txt"), "keep");
    ASSERT_EQ(::symlink(path("target.txt").c_str(), path("Linked.txt").c_str()), 0);
    for (const bool empty : {true, false}) {
        EXPECT_EQ(fs().openLog(path("Linked.txt"), empty), kInvalidHandle);
        EXPECT_EQ(readFile(path("target.txt")), "keep");
    }
}

// Made by root (or by another user who may write the file), the copy would belong to its
// maker: it gets the owner and group of the file it replaces, and the bits after them, since
// a change of owner clears the set-group bit.
TEST_F(FileIoTest, AFileMadeBesideAnotherKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root gives a file to another user";
    constexpr uid_t kNobody = 65534;
    const std::string table = path("t.dbf");
    writeFile(table, "old contents");
    ASSERT_EQ(::chown(table.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(table.c_str(), 02640), 0);
    const Handle old = fs().open(table, Access::ReadWrite, Share::Exclusive);
    ASSERT_NE(old, kInvalidHandle);
    std::string beside;
    const Handle fresh = fs().createBeside(table, old, &beside);
    ASSERT_NE(fresh, kInvalidHandle) << fs().lastError();
    struct stat status {};
    ASSERT_EQ(::stat(beside.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, kNobody);
    EXPECT_EQ(status.st_gid, kNobody);
    EXPECT_EQ(status.st_mode & 07777, 02640u);
    EXPECT_TRUE(fs().close(fresh));
    EXPECT_TRUE(fs().close(old));
    EXPECT_TRUE(fs().remove(beside));
}

// A user who may write another user's file cannot give a copy away: the copy is refused,
// with nothing left beside the file.
TEST_F(FileIoTest, AFileThatCannotBeGivenTheOwnerIsNotMadeBeside) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
    const std::string table = path("t.dbf");
    writeFile(table, "old contents");
    ASSERT_EQ(::chmod(table.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    const std::string answer = runInChild([&] {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) return std::string("setuid failed");
        const Handle old = fs().open(table, Access::ReadWrite, Share::Exclusive);
        if (old == kInvalidHandle) return "cannot open: " + std::to_string(fs().lastError());
        std::string beside;
        const Handle fresh = fs().createBeside(table, old, &beside);
        return fresh == kInvalidHandle ? "refused " + std::to_string(fs().lastError())
                                       : "made " + beside;
    });
    EXPECT_EQ(answer, "refused " + std::to_string(kOsAccessDenied));
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        EXPECT_EQ(entry.path().filename(), "t.dbf");
        ++files;
    }
    EXPECT_EQ(files, 1u);
    EXPECT_EQ(readFile(table), "old contents");
}

// The file a rewrite replaces: the path itself, or the file at the end of its links, each
// relative target taken from its link's directory.
TEST_F(FileIoTest, ALinkLeadsToTheFileItPointsTo) {
    ASSERT_EQ(::mkdir(path("real").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(path("other").c_str(), 0755), 0);
    writeFile(path("real/t.dbf"), "table");
    const struct {
        const char* link;
        std::string target;
        std::string file;  // what linkTarget answers for the link
    } cases[] = {
        {"relative.dbf", "real/t.dbf", path("real/t.dbf")},
        {"absolute.dbf", path("real/t.dbf"), path("real/t.dbf")},
        {"other/step.dbf", "../real/t.dbf", path("other/../real/t.dbf")},
        {"chain.dbf", "other/step.dbf", path("other/../real/t.dbf")},
        // A link to nothing leads to the name it holds; a loop leads nowhere.
        {"dangling.dbf", "real/none.dbf", path("real/none.dbf")},
        {"loop.dbf", "loop.dbf", path("loop.dbf")},
    };
    for (const auto& c : cases)
        ASSERT_EQ(::symlink(c.target.c_str(), path(c.link).c_str()), 0) << c.link;
    for (const auto& c : cases)
        EXPECT_EQ(linkTarget(path(c.link)), c.file) << c.link;
    EXPECT_EQ(linkTarget(path("real/t.dbf")), path("real/t.dbf"));
    EXPECT_EQ(linkTarget(path("missing.dbf")), path("missing.dbf"));
    // A name without a directory keeps its target as the link holds it.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    EXPECT_EQ(linkTarget("chain.dbf"), "other/../real/t.dbf");
    std::filesystem::current_path(before);
}

}  // namespace
}  // namespace cf::platform::test
