// Reads answered from a map of the file: the same bytes and the same short reads as the
// system's reads, writes seen at once, a map that grows with its file, and a file cut short
// by another process read short (never a fault that ends the process).
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <string>

#include "test_support.h"

namespace cf::platform::test {
namespace {

constexpr uint64_t kPage = 4096;
// Reads of a handle after which its file is surely mapped.
constexpr int kWarmingReads = 16;

std::string randomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes)
        c = static_cast<char>(rng());
    return bytes;
}

// Whether this process maps the file at path (by the system's list of its maps).
bool mappedHere(const std::string& path) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.size() >= path.size() &&
            line.compare(line.size() - path.size(), path.size(), path) == 0)
            return true;
    }
    return false;
}

struct ReadCase {
    uint64_t offset;
    size_t length;
};

class FileMapTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        file_ = path("mapped.bin");
        bytes_ = randomBytes(10 * kPage + 123, 7);
        writeFile(file_, bytes_);
        h_ = fs().open(file_, Access::ReadWrite, Share::Shared);
        ASSERT_NE(h_, kInvalidHandle);
    }
    void TearDown() override {
        if (h_ != kInvalidHandle) fs().close(h_);
        PlatformTest::TearDown();
    }

    // What a read gives: the bytes moved, or "failed".
    std::string readAt(Handle h, uint64_t offset, size_t length) {
        std::string buffer(length, '?');
        const int64_t n = fs().read(h, offset, buffer.data(), length);
        if (n < 0) return "failed";
        buffer.resize(static_cast<size_t>(n));
        return buffer;
    }
    void warm() {
        for (int i = 0; i < kWarmingReads; ++i)
            readAt(h_, static_cast<uint64_t>(i) * 100, 100);
    }
    // What a handle that has not mapped the file reads there: the system's own read.
    std::string freshRead(uint64_t offset, size_t length) {
        const Handle other = fs().open(file_, Access::ReadOnly, Share::Shared);
        const std::string got = readAt(other, offset, length);
        fs().close(other);
        return got;
    }

    std::string file_;
    std::string bytes_;
    Handle h_ = kInvalidHandle;
};

const ReadCase kCases[] = {
    {0, 32},                     // a header
    {kPage - 10, 20},            // across a page boundary
    {3 * kPage, kPage},          // a whole page, ending on a boundary
    {5 * kPage + 7, 3 * kPage},  // several pages
    {10 * kPage - 100, 100},     // ending where the last page starts
    {10 * kPage, 123},           // the last bytes, ending with the file
    {10 * kPage + 100, 50},      // across the end: short
    {10 * kPage + 123, 10},      // at the end: nothing
    {20 * kPage, 512},           // far past the end: nothing
    {0, 10 * kPage + 123},       // the whole file
};

TEST_F(FileMapTest, ReadsGiveTheFilesBytesAndItsShortReadsWhetherMappedOrNot) {
    for (int round = 0; round < 2; ++round) {
        for (const ReadCase& c : kCases) {
            const std::string expected =
                c.offset >= bytes_.size() ? "" : bytes_.substr(c.offset, c.length);
            EXPECT_EQ(readAt(h_, c.offset, c.length), expected)
                << "round " << round << " at " << c.offset << " length " << c.length;
        }
        warm();
    }
    EXPECT_TRUE(mappedHere(file_)) << "a file read again and again is mapped";
}

TEST_F(FileMapTest, WritesAreSeenAtOnceAndTheMapFollowsTheFileAsItGrows) {
    warm();
    ASSERT_TRUE(mappedHere(file_));
    const std::string inside = randomBytes(300, 1);
    ASSERT_EQ(fs().write(h_, 2 * kPage - 100, inside.data(), inside.size()), 300);
    EXPECT_EQ(readAt(h_, 2 * kPage - 100, 300), inside);
    // Past the first map's reach (a file of 10 pages is mapped over 1 MiB at least), then
    // record by record at the end as appends make it.
    const std::string far = randomBytes(5000, 2);
    const uint64_t farAt = uint64_t{3} << 20;
    ASSERT_EQ(fs().write(h_, farAt, far.data(), far.size()), 5000);
    EXPECT_EQ(readAt(h_, farAt, far.size()), far);
    EXPECT_EQ(readAt(h_, farAt - 10, 20), std::string(10, '\0') + far.substr(0, 10));
    for (uint64_t at = farAt + far.size(); at < farAt + far.size() + 20 * 496; at += 496) {
        const std::string record = randomBytes(496, static_cast<uint32_t>(at));
        ASSERT_EQ(fs().write(h_, at, record.data(), record.size()), 496);
        ASSERT_EQ(readAt(h_, at, 496), record) << at;
        ASSERT_EQ(readAt(h_, at - 496 * 3, 496 * 3 + 496).size(), 496u * 4) << at;
    }
}

TEST_F(FileMapTest, ACutOfThisHandleIsReadShort) {
    warm();
    ASSERT_TRUE(fs().truncate(h_, 4 * kPage + 10));
    EXPECT_EQ(readAt(h_, 4 * kPage, 100), bytes_.substr(4 * kPage, 10));
    EXPECT_EQ(readAt(h_, 2 * kPage, 100), bytes_.substr(2 * kPage, 100));
    EXPECT_EQ(readAt(h_, 6 * kPage, 100), "");
}

// Where another process cuts the file, against a read of [5 pages + 100, + 1000).
struct CutCase {
    const char* what;
    uint64_t size;
};

TEST_F(FileMapTest, AFileCutShortByAnotherProcessIsReadShortAsTheSystemReadsIt) {
    const uint64_t offset = 5 * kPage + 100;
    const size_t length = 1000;
    const CutCase cuts[] = {
        {"inside the bytes read", offset + 500},
        {"at their first byte", offset},
        {"on the boundary of their page", 5 * kPage},
        {"pages before them", 2 * kPage + 33},
        {"to nothing", 0},
        {"just after them, inside their page", offset + length + 5},
        {"on the boundary of the next page", 6 * kPage},
    };
    for (const CutCase& cut : cuts) {
        writeFile(file_, bytes_);
        fs().close(h_);
        h_ = fs().open(file_, Access::ReadWrite, Share::Shared);
        warm();
        ASSERT_EQ(readAt(h_, offset, length), bytes_.substr(offset, length)) << cut.what;
        ASSERT_TRUE(mappedHere(file_)) << cut.what;
        const std::string cutter = runInChild([&] {
            return ::truncate(file_.c_str(), static_cast<off_t>(cut.size)) == 0 ? "cut" : "no";
        });
        ASSERT_EQ(cutter, "cut") << cut.what;
        const std::string expected = freshRead(offset, length);
        EXPECT_EQ(expected.size(),
                  cut.size > offset ? std::min<uint64_t>(length, cut.size - offset) : 0)
            << cut.what;
        EXPECT_EQ(readAt(h_, offset, length), expected) << cut.what;
        EXPECT_EQ(readAt(h_, 0, 100), freshRead(0, 100)) << cut.what;
        // And again, now that the handle knows the file is shorter.
        EXPECT_EQ(readAt(h_, offset, length), expected) << cut.what;
    }
}

TEST_F(FileMapTest, ClosingTheHandleUnmapsTheFile) {
    warm();
    ASSERT_TRUE(mappedHere(file_));
    fs().close(h_);
    h_ = kInvalidHandle;
    EXPECT_FALSE(mappedHere(file_));
}

TEST_F(FileMapTest, AFileReadOnlyAFewTimesIsNotMapped) {
    readAt(h_, 0, 32);
    readAt(h_, 32, 64);
    EXPECT_FALSE(mappedHere(file_));
}

// A fault outside a copy from a map is no copy's: with no handler of the program's own it ends
// the process as SIGBUS does, after the copies installed theirs.
TEST_F(FileMapTest, AFaultOutsideACopyStillEndsTheProcess) {
    const std::string ended = runInChild([&] {
        warm();
        if (!mappedHere(file_)) return std::string("not mapped");
        ::raise(SIGBUS);
        return std::string("survived");
    });
    EXPECT_EQ(ended, "child killed by signal " + std::to_string(SIGBUS));
}

}  // namespace
}  // namespace cf::platform::test
