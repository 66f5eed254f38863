// Locks as coherence points on network file systems: which file systems count as network,
// the calls that a shared handle there makes around its locks (seen in order through the
// fault layer, which can report any file as being on a network file system), and that
// local files and exclusive handles make none of them.
#include <sys/vfs.h>

#include <vector>

#include "platform/coherent_env.h"
#include "platform/fault_env.h"
#include "platform/file_system_kind.h"
#include "test_support.h"

namespace cf::platform::test {
namespace {

using Traced = FaultEnv::Traced;

TEST(FileSystemKind, NetworkAndLocalTypes) {
    struct Case {
        uint32_t type;
        bool network;
        const char* name;
    };
    const Case cases[] = {
        {0x65735546, true, "fuse"},   {0x6969, true, "nfs"},        {0x517B, true, "smb"},
        {0xFE534D42, true, "smb2"},   {0xFF534D42, true, "cifs"},   {0x01021997, true, "9p"},
        {0x00C36400, true, "ceph"},   {0xEF53, false, "ext4"},      {0x58465342, false, "xfs"},
        {0x9123683E, false, "btrfs"}, {0x01021994, false, "tmpfs"}, {0x794C7630, false, "overlay"},
        {0x2FC12FC1, false, "zfs"},   {0x4D44, false, "vfat"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isNetworkFileSystemType(c.type), c.network) << c.name;
}

class CoherenceTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        file_ = path("t.dbf");
        writeFile(file_, std::string(64, 'a'));
        faults_.reportNetworkFileSystem(true);
        faults_.setTracing(true);
    }
    // The calls made since the last look, on h.
    std::vector<Traced> callsOn(Handle h) {
        std::vector<Traced> calls;
        for (const FaultEnv::TracedCall& c : faults_.trace())
            if (c.handle == h) calls.push_back(c.call);
        faults_.clearTrace();
        return calls;
    }
    uint64_t sizeOf(Handle h) {
        uint64_t size = 0;
        EXPECT_TRUE(coherent_.size(h, &size));
        return size;
    }

    std::string file_;
    FaultEnv faults_;
    CoherentEnv coherent_{faults_};
};

TEST_F(CoherenceTest, ASharedHandleMakesEveryLockACoherencePoint) {
    const Handle h = coherent_.open(file_, Access::ReadWrite, Share::Shared);
    ASSERT_NE(h, kInvalidHandle);
    EXPECT_EQ(callsOn(h), (std::vector{Traced::Open, Traced::DropCachedPages}));

    char byte = 0;
    // The first read after the open takes the size from the server; the next does not.
    ASSERT_EQ(coherent_.read(h, 0, &byte, 1), 1);
    ASSERT_EQ(coherent_.read(h, 1, &byte, 1), 1);
    EXPECT_EQ(callsOn(h), (std::vector{Traced::UncachedSize, Traced::Read, Traced::Read}));

    ASSERT_TRUE(coherent_.lock(h, 1'000'000'000, 1));
    ASSERT_EQ(coherent_.read(h, 0, &byte, 1), 1);
    EXPECT_EQ(callsOn(h), (std::vector{Traced::Lock, Traced::DropCachedPages, Traced::UncachedSize,
                                       Traced::Read}));

    // Writes reach the server before the lock is released; an unlock after no write sends
    // nothing.
    ASSERT_TRUE(coherent_.lock(h, 1'000'000'005, 1));
    ASSERT_EQ(coherent_.write(h, 64, "b", 1), 1);
    ASSERT_TRUE(coherent_.unlock(h, 1'000'000'005, 1));
    ASSERT_TRUE(coherent_.unlock(h, 1'000'000'000, 1));
    EXPECT_EQ(callsOn(h), (std::vector{Traced::Lock, Traced::DropCachedPages, Traced::Write,
                                       Traced::Commit, Traced::Unlock, Traced::Unlock}));

    // Sizes always come from the server.
    EXPECT_EQ(sizeOf(h), 65u);
    EXPECT_EQ(sizeOf(h), 65u);
    EXPECT_EQ(callsOn(h), (std::vector{Traced::UncachedSize, Traced::UncachedSize}));

    // A commit of its own counts: the unlock after it has nothing left to send.
    ASSERT_TRUE(coherent_.lock(h, 1'000'000'000, 1));
    ASSERT_TRUE(coherent_.truncate(h, 64));
    ASSERT_TRUE(coherent_.commit(h));
    ASSERT_TRUE(coherent_.unlock(h, 1'000'000'000, 1));
    EXPECT_EQ(callsOn(h), (std::vector{Traced::Lock, Traced::DropCachedPages, Traced::Truncate,
                                       Traced::Commit, Traced::Unlock}));

    // A commit with nothing written since the last one has nothing to send; a failed commit
    // leaves the writes to be sent by the next one.
    ASSERT_TRUE(coherent_.commit(h));
    EXPECT_TRUE(callsOn(h).empty());
    ASSERT_EQ(coherent_.write(h, 0, "b", 1), 1);
    faults_.failCommitAt(1);
    EXPECT_FALSE(coherent_.commit(h));
    ASSERT_TRUE(coherent_.commit(h));
    EXPECT_EQ(callsOn(h), (std::vector{Traced::Write, Traced::Commit, Traced::Commit}));

    // Closing releases the locks still held: what was written goes first.
    ASSERT_EQ(coherent_.write(h, 0, "c", 1), 1);
    ASSERT_TRUE(coherent_.close(h));
    EXPECT_EQ(callsOn(h), (std::vector{Traced::Write, Traced::Commit, Traced::Close}));
    EXPECT_EQ(readFile(file_), "c" + std::string(63, 'a'));
}

// The calls of one sequence of open, lock, read, write, size, unlock and close.
std::vector<Traced> runSequence(Env& e, FaultEnv& faults, const std::string& file, Share share) {
    faults.clearTrace();
    const Handle h = e.open(file, Access::ReadWrite, share);
    EXPECT_NE(h, kInvalidHandle);
    char byte = 0;
    uint64_t size = 0;
    EXPECT_TRUE(e.lock(h, 1'000'000'000, 1));
    EXPECT_EQ(e.read(h, 0, &byte, 1), 1);
    EXPECT_EQ(e.write(h, 0, "x", 1), 1);
    EXPECT_TRUE(e.size(h, &size));
    EXPECT_TRUE(e.unlock(h, 1'000'000'000, 1));
    EXPECT_EQ(e.write(h, 1, "y", 1), 1);
    EXPECT_TRUE(e.close(h));
    std::vector<Traced> calls;
    for (const FaultEnv::TracedCall& c : faults.trace())
        calls.push_back(c.call);
    return calls;
}

TEST_F(CoherenceTest, LocalFilesAndExclusiveHandlesMakeNoExtraCalls) {
    const std::vector plain{Traced::Open, Traced::Lock,   Traced::Read,  Traced::Write,
                            Traced::Size, Traced::Unlock, Traced::Write, Traced::Close};
    // Exclusive use on a network file system: no other program has the file open.
    EXPECT_EQ(runSequence(coherent_, faults_, file_, Share::Exclusive), plain);
    // Shared use on a local file system.
    faults_.reportNetworkFileSystem(false);
    EXPECT_EQ(runSequence(coherent_, faults_, file_, Share::Shared), plain);
    EXPECT_EQ(faults_.counts().cacheDrops, 0u);
    EXPECT_EQ(faults_.counts().uncachedSizes, 0u);
    EXPECT_EQ(faults_.counts().commits, 0u);
}

TEST_F(CoherenceTest, WritesThatCannotBeSentKeepTheLock) {
    const Handle h = coherent_.open(file_, Access::ReadWrite, Share::Shared);
    ASSERT_NE(h, kInvalidHandle);
    ASSERT_TRUE(coherent_.lock(h, 1'000'000'000, 1));
    ASSERT_EQ(coherent_.write(h, 0, "x", 1), 1);
    faults_.failCommitAt(1, kOsDiskFull);
    EXPECT_FALSE(coherent_.unlock(h, 1'000'000'000, 1));
    EXPECT_EQ(coherent_.lastError(), kOsDiskFull);
    // Still held: another handle cannot take it.
    const Handle other = fs().open(file_, Access::ReadWrite, Share::Shared);
    ASSERT_NE(other, kInvalidHandle);
    EXPECT_FALSE(fs().lock(other, 1'000'000'000, 1));
    // Once the writes go through, the unlock does too.
    EXPECT_TRUE(coherent_.unlock(h, 1'000'000'000, 1));
    EXPECT_TRUE(fs().lock(other, 1'000'000'000, 1));
    EXPECT_TRUE(fs().close(other));
    EXPECT_TRUE(coherent_.close(h));
}

TEST_F(CoherenceTest, TheRealSystemTellsItsFileSystemAndItsSize) {
    const Handle h = fs().open(file_, Access::ReadWrite, Share::Shared);
    ASSERT_NE(h, kInvalidHandle);
    struct statfs status {};
    ASSERT_EQ(::statfs(dir_.c_str(), &status), 0);
    EXPECT_EQ(fs().onNetworkFileSystem(h),
              isNetworkFileSystemType(static_cast<uint32_t>(status.f_type)));
    ASSERT_EQ(fs().write(h, 64, "zz", 2), 2);
    uint64_t size = 0;
    ASSERT_TRUE(fs().uncachedSize(h, &size));
    EXPECT_EQ(size, 66u);
    // Dropping the cached pages loses nothing that was written.
    fs().dropCachedPages(h);
    char bytes[2] = {};
    ASSERT_EQ(fs().read(h, 64, bytes, 2), 2);
    EXPECT_EQ(std::string(bytes, 2), "zz");
    EXPECT_TRUE(fs().close(h));
    EXPECT_FALSE(fs().uncachedSize(h, &size));
}

}  // namespace
}  // namespace cf::platform::test
