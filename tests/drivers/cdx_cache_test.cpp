// The page cache, page allocation with the free-page list, and the bag lock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drivers/cdx/bag_lock.h"
#include "drivers/cdx/page_alloc.h"
#include "drivers/cdx/page_cache.h"
#include "drivers/cdx/page_codec.h"
#include "drivers/cdx/tag_header.h"
#include "platform/fault_env.h"
#include "tests/drivers/cdx_fixture.h"
#include "tests/drivers/dbf_fixture.h"

namespace cf::test {
namespace {

using namespace cdx;

// Checks when page data moves between a caller, the cache and the file. CdxCacheTest starts each
// of its tests on a newly written bag of 1536 bytes. readPage and writePage need an open bracket,
// made with cacheBegin and cacheEnd or a CacheBracket, and the results are compared with the file
// read separately or with the call counts of a FaultEnv. allocatePage and freePage run inside a
// bracket too and keep unused pages on a list headed in the directory header. The lock tests use a
// second fixture with a table, because a refused lock raises its error in a work area.
class CdxCacheTest : public CdxTest {
protected:
    void SetUp() override {
        CdxTest::SetUp();
        file_ = std::make_unique<BagFile>(path("a.cdx"));
        ASSERT_TRUE(writeNewBagStructure(bag()));
    }
    void TearDown() override {
        // A FaultEnv set by a test body is already destroyed here, so the environment is put back
        // before closing the file can call into it.
        platform::setEnv(nullptr);
        file_.reset();
        CdxTest::TearDown();
    }
    Bag& bag() { return file_->bag(); }
    uint64_t size() { return bagFileSize(bag()); }
    uint32_t freeHead() {
        TagHeader h;
        EXPECT_TRUE(readTagHeader(bag(), 0, &h));
        return h.freeList;
    }
    // Reads the file by its path, past the cache, so it shows what has really been written while a
    // bracket is still open.
    std::string onDisk(uint32_t offset) {
        return readFile(file_->path()).substr(offset, kPageSize);
    }

    std::unique_ptr<BagFile> file_;
};

// The header takes 1024 bytes and the root leaf 512, which gives 1536. An empty leaf has 488 bytes
// free, the page less 24 bytes of leaf header, and its entries take 3 bytes: 16 record bits plus
// two counts of 4 bits, whose mask is 15.
TEST_F(CdxCacheTest, NewFileHasTheDirectoryHeaderAndAnEmptyRootLeaf) {
    const std::string bytes = readFile(file_->path());
    ASSERT_EQ(bytes.size(), 1536u);
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    EXPECT_EQ(get32(b + kHdrRoot), 1024u);
    EXPECT_EQ(get32(b + kHdrFreeList), 0u);
    EXPECT_EQ(get16(b + kHdrKeyLength), 10);
    EXPECT_EQ(b[kHdrOptions], 0xE0);
    EXPECT_EQ(get16(b + kHdrForPosition), 1);
    EXPECT_EQ(get16(b + kHdrForLength), 1);
    EXPECT_EQ(get16(b + kHdrKeyExprLength), 1);
    const uint8_t* root = b + 1024;
    EXPECT_EQ(get16(root + kPageAttributes), 3);
    EXPECT_EQ(get16(root + kPageCount), 0);
    EXPECT_EQ(get32(root + kPageLeft), kNoPage);
    EXPECT_EQ(get32(root + kPageRight), kNoPage);
    EXPECT_EQ(get16(root + kLeafFree), 488);
    EXPECT_EQ(get32(root + kLeafRecordMask), 0xFFFFu);
    EXPECT_EQ(root[kLeafDuplicateMask], 15);
    EXPECT_EQ(root[kLeafTrailingMask], 15);
    EXPECT_EQ(root[kLeafRecordBits], 16);
    EXPECT_EQ(root[kLeafEntrySize], 3);
}

// Brackets nest by level. The inner cacheEnd succeeds without writing, so the disk still shows
// attribute byte 3 of the empty root leaf while readPage already returns the new bytes. The outer
// end writes the page, sets the changed flag and empties the cache.
TEST_F(CdxCacheTest, WritesReachTheFileOnlyAtTheOutermostEnd) {
    uint8_t page[kPageSize];
    std::memset(page, 0xAB, sizeof page);
    bag().changed = false;
    cacheBegin(bag());
    cacheBegin(bag());
    ASSERT_TRUE(writePage(bag(), 1024, page));
    uint8_t seen[kPageSize];
    ASSERT_TRUE(readPage(bag(), 1024, seen));
    EXPECT_EQ(0, std::memcmp(seen, page, kPageSize));
    EXPECT_TRUE(cacheEnd(bag()));
    EXPECT_EQ(onDisk(1024)[0], '\x03');  // still the old page
    EXPECT_FALSE(bag().changed);
    EXPECT_TRUE(cacheEnd(bag()));
    EXPECT_EQ(onDisk(1024), std::string(kPageSize, '\xAB'));
    EXPECT_TRUE(bag().changed);
    EXPECT_TRUE(bag().cache.pages.empty());
}

TEST_F(CdxCacheTest, EachPageIsReadAndWrittenOnceAndEntriesAreRecycled) {
    // A shared bag keeps no page between operations: each round reads its pages anew.
    bag().shared = true;
    platform::FaultEnv faults;
    platform::setEnv(&faults);
    uint8_t page[kPageSize];
    for (int round = 0; round < 3; ++round) {
        faults.resetCounts();
        CacheBracket bracket(bag());
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(readPage(bag(), 1024, page));
            ASSERT_TRUE(writePage(bag(), 1024, page));
            ASSERT_TRUE(readPage(bag(), 0, page));
        }
        EXPECT_TRUE(bracket.end());
        // Fifteen page calls cost two reads, for the pages at 1024 and 0, and one write, because
        // the five writes to 1024 are gathered until the bracket ends.
        EXPECT_EQ(faults.counts().reads, 2u);
        EXPECT_EQ(faults.counts().writes, 1u);
    }
    // Two entries serve every round.
    EXPECT_GE(spareCacheEntries(), 2u);
    const size_t spares = spareCacheEntries();
    {
        CacheBracket bracket(bag());
        readPage(bag(), 1024, page);
    }
    EXPECT_EQ(spareCacheEntries(), spares);
}

TEST_F(CdxCacheTest, ShortReadsSetThePageReadFailure) {
    // A file of 1536 + 100 bytes: the page at 1536 is incomplete, the one at 2048 missing.
    const uint8_t tail[100] = {};
    ASSERT_TRUE(writeDirect(bag(), 1536, tail, sizeof tail));
    CacheBracket bracket(bag());
    uint8_t page[kPageSize];
    EXPECT_FALSE(readPage(bag(), 1536, page));
    EXPECT_TRUE(bag().cache.readFailed);
    // A good read clears the flag again, so readFailed speaks for the latest read and has to be
    // looked at before the next one.
    EXPECT_TRUE(readPage(bag(), 1024, page));
    EXPECT_FALSE(bag().cache.readFailed);
    EXPECT_FALSE(readPage(bag(), 2048, page));
    EXPECT_FALSE(readPage(bag(), 1536, page));  // not remembered as half a page
    EXPECT_FALSE(writePage(bag(), 4096, page));
}

// EXPECT_EXIT runs the misuse in a child process that ends with code 1, so the parent's cache
// stays as it was for the next case. The child's memory is lost with it, which is why the message
// boxes are read back from a file and forgotten before each case.
TEST_F(CdxCacheTest, BracketMisuseStopsTheProgram) {
    struct Case {
        const char* text;
        void (*misuse)(Bag&);
    } cases[] = {
        {"Cach\xE9 no inicializado al leer.",
         [](Bag& b) {
             uint8_t p[kPageSize];
             readPage(b, 1024, p);
         }},
        {"Cach\xE9 no inicializado al guardar.",
         [](Bag& b) {
             uint8_t p[kPageSize] = {};
             writePage(b, 1024, p);
         }},
        {"Cach\xE9 finalizado.", [](Bag& b) { cacheEnd(b); }},
        {"Cach\xE9 inconsistente.",
         [](Bag& b) {
             cacheBegin(b);
             uint8_t p[kPageSize];
             readPage(b, 1024, p);
             b.cache.level = 0;  // as if an end had been skipped
             cacheBegin(b);
         }},
    };
    for (const Case& c : cases) {
        forgetBoxes();
        EXPECT_EXIT(c.misuse(bag()), ::testing::ExitedWithCode(1), "") << c.text;
        const auto boxes = boxesFromFile();
        ASSERT_FALSE(boxes.empty()) << c.text;
        EXPECT_EQ(boxes.back().text, c.text);
        EXPECT_EQ(boxes.back().title, "szMsg");
    }
}

// The list is last in, first out. The first request grows the file from 1536 to 2560 bytes,
// returns 1536 and leaves 2048 on the list for the second. Freeing 1536 and then 2048 puts 2048 at
// the head, so it comes back first. With the list empty again, the fifth request grows the file to
// 3584.
TEST_F(CdxCacheTest, AllocationGrowsByTwoPagesAndReusesFreedOnes) {
    CacheBracket bracket(bag());
    const uint32_t first = allocatePage(bag());
    EXPECT_EQ(first, 1536u);
    EXPECT_EQ(size(), 1536u + 1024u);
    EXPECT_EQ(freeHead(), 2048u);
    EXPECT_EQ(allocatePage(bag()), 2048u);  // the spare half of the growth
    EXPECT_EQ(freeHead(), 0u);
    EXPECT_EQ(size(), 2560u);
    ASSERT_TRUE(freePage(bag(), first));
    ASSERT_TRUE(freePage(bag(), 2048));
    EXPECT_EQ(freeHead(), 2048u);
    EXPECT_EQ(allocatePage(bag()), 2048u);
    EXPECT_EQ(allocatePage(bag()), first);
    EXPECT_EQ(allocatePage(bag()), 2560u);
    EXPECT_EQ(size(), 3584u);
    EXPECT_TRUE(bracket.end());
}

// The heads are wrong in three ways: 100 is not on a page boundary, 512 is but lies inside the
// directory header, and 1 << 30 is far past the end. Offset 0 holds the directory header, so a
// result of 0 can stand for failure.
TEST_F(CdxCacheTest, ADamagedFreeListHeadAllocatesNothing) {
    for (uint32_t head : {100u, 512u, 1u << 30}) {
        uint8_t bytes[kTagHeaderSize];
        ASSERT_TRUE(readDirect(bag(), 0, bytes, sizeof bytes));
        put32(bytes + kHdrFreeList, head);
        ASSERT_TRUE(writeDirect(bag(), 0, bytes, sizeof bytes));
        CacheBracket bracket(bag());
        EXPECT_EQ(allocatePage(bag()), 0u) << head;
    }
}

class CdxBagLockTest : public DbfTest {
protected:
    void SetUp() override {
        driver_ = "DBFCDX";
        DbfTest::SetUp();
        ASSERT_TRUE(create("t", {{"NU", "N", 5}}));
    }
};

TEST_F(CdxBagLockTest, TwoHandlesExcludeEachOtherAtTheBagLockByte) {
    BagFile one(path("t.cdx"));
    ASSERT_TRUE(writeNewBagStructure(one.bag()));
    one.reopen();
    Bag two;
    two.file = platform::env().open(path("t.cdx"), platform::Access::ReadWrite,
                                    platform::Share::Exclusive);
    ASSERT_EQ(two.file, platform::kInvalidHandle);  // exclusive: a second open is refused
    platform::env().close(one.bag().file);
    one.bag().file =
        platform::env().open(path("t.cdx"), platform::Access::ReadWrite, platform::Share::Shared);
    two.file =
        platform::env().open(path("t.cdx"), platform::Access::ReadWrite, platform::Share::Shared);
    ASSERT_NE(two.file, platform::kInvalidHandle);
    // Both bags must be marked as shared, since an exclusive bag takes no lock and the second
    // acquire would then succeed.
    one.bag().shared = two.shared = true;
    two.path = path("t.cdx");

    ASSERT_TRUE(acquireBagLock(current(), one.bag()));
    ASSERT_TRUE(acquireBagLock(current(), one.bag()));  // nests
    EXPECT_EQ(one.bag().lockCount, 2);
    EXPECT_FALSE(acquireBagLock(current(), two));
    EXPECT_EQ(lastError().osCode(), platform::kOsLockViolation);
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{41, 1031}}));
    EXPECT_EQ(two.lockCount, 0);
    // This brings the count from 2 to 1 and keeps the lock, so the other handle is still refused
    // until the second release.
    ASSERT_TRUE(releaseBagLock(current(), one.bag()));
    EXPECT_FALSE(acquireBagLock(nullptr, two));  // still held once
    ASSERT_TRUE(releaseBagLock(current(), one.bag()));
    EXPECT_TRUE(acquireBagLock(current(), two));
    EXPECT_TRUE(releaseBagLock(current(), two));
    platform::env().close(two.file);
}

TEST_F(CdxBagLockTest, ExclusiveBagsAreNeverLocked) {
    BagFile one(path("t.cdx"));
    platform::FaultEnv faults;
    platform::setEnv(&faults);
    EXPECT_TRUE(acquireBagLock(current(), one.bag()));
    EXPECT_TRUE(releaseBagLock(current(), one.bag()));
    EXPECT_EQ(faults.counts().locks, 0u);
    // Locals are destroyed in reverse order, so faults goes before the bag file. The environment
    // has to be put back first, or closing the bag could reach a destroyed object.
    platform::setEnv(nullptr);
}

}  // namespace
}  // namespace cf::test
