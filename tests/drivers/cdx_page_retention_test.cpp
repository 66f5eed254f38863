// Pages kept between operations. A bag of a table opened exclusively keeps the pages it read
// (nobody else can change the file), so that a seek or skip reads again only what it has not
// seen; whatever this program writes to the file other than through the cache, and a
// write-back that fails, drops what was kept. A bag of a table opened shared reads every page
// anew in every operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "drivers/cdx/bag_check.h"
#include "drivers/cdx/cdx_layout.h"
#include "drivers/cdx/order_list.h"
#include "drivers/cdx/page_cache.h"
#include "drivers/cdx/tag_header.h"
#include "engine/commands.h"
#include "tests/drivers/cdx_fixture.h"

namespace cf::test {
namespace {

using namespace cdx;
using Fault = WatchedFileEnv::Fault;

constexpr int kRecords = 2000;
constexpr int kTitle = 20;

// Title i and author i of the table: distinct, in an order unlike the record order.
std::string titleOf(int i) {
    return scatteredTitle(static_cast<uint32_t>(i), 100003, 5);
}
std::string authorOf(int i) {
    char text[32];
    std::snprintf(text, sizeof text, "A%05d", (i * 104729) % 99991);
    return text;
}

// The cache itself, on a bag file of the test's own: a new structure, then pages filled with
// their number (page n holds the byte n everywhere).
class CdxKeptPagesTest : public CdxTest {
protected:
    static constexpr uint32_t kFirst = 1536;

    void SetUp() override {
        CdxTest::SetUp();
        freshFile();
        platform::setEnv(&faults_);
    }
    void freshFile() {
        file_.reset();
        file_ = std::make_unique<BagFile>(path("k.cdx"));
        ASSERT_TRUE(writeNewBagStructure(bag()));
        for (uint32_t n = 0; n < 8; ++n) {
            ASSERT_TRUE(writeDirect(bag(), offsetOf(n), filled(page(n)).data(), kPageSize));
        }
    }
    void TearDown() override {
        platform::setEnv(nullptr);
        file_.reset();
        CdxTest::TearDown();
    }
    Bag& bag() { return file_->bag(); }
    static uint32_t offsetOf(uint32_t n) { return kFirst + n * kPageSize; }
    static uint8_t page(uint32_t n) { return static_cast<uint8_t>(n + 1); }
    static std::vector<uint8_t> filled(uint8_t byte) {
        return std::vector<uint8_t>(kPageSize, byte);
    }

    // Reads pages n in one operation; answers the file reads it took. The bytes seen of each
    // go to `seen` (nothing for a page that could not be read).
    uint64_t readInOneOperation(const std::vector<uint32_t>& pages,
                                std::vector<std::string>* seen = nullptr) {
        faults_.resetCounts();
        CacheBracket bracket(bag());
        for (uint32_t n : pages) {
            uint8_t bytes[kPageSize] = {};
            const bool read = readPage(bag(), offsetOf(n), bytes);
            if (seen == nullptr) continue;
            seen->push_back(read ? std::string(reinterpret_cast<const char*>(bytes), kPageSize)
                                 : std::string());
        }
        EXPECT_TRUE(bracket.end());
        return faults_.counts().reads;
    }
    // What seen shows of pages filled with the bytes.
    static std::vector<std::string> pagesOf(const std::vector<uint8_t>& fills) {
        std::vector<std::string> pages;
        for (uint8_t b : fills)
            pages.emplace_back(kPageSize, static_cast<char>(b));
        return pages;
    }

    std::unique_ptr<BagFile> file_;
    platform::FaultEnv faults_;
};

TEST_F(CdxKeptPagesTest, AnExclusiveBagReadsAPageOnceAcrossOperations) {
    EXPECT_EQ(readInOneOperation({0, 1, 2}), 3u);
    std::vector<std::string> seen;
    EXPECT_EQ(readInOneOperation({2, 1, 0, 3}, &seen), 1u);
    EXPECT_EQ(seen, pagesOf({page(2), page(1), page(0), page(3)}));
    // A page written goes to the file at the end and stays as written.
    {
        CacheBracket bracket(bag());
        ASSERT_TRUE(writePage(bag(), offsetOf(1), filled(0x77).data()));
        EXPECT_TRUE(bracket.end());
    }
    seen.clear();
    EXPECT_EQ(readInOneOperation({1}, &seen), 0u);
    EXPECT_EQ(seen, pagesOf({0x77}));
    EXPECT_EQ(readFile(file_->path())[offsetOf(1)], '\x77');
}

TEST_F(CdxKeptPagesTest, ASharedBagReadsEveryPageInEveryOperation) {
    bag().shared = true;
    EXPECT_EQ(readInOneOperation({0, 1, 2}), 3u);
    EXPECT_EQ(readInOneOperation({0, 1, 2}), 3u);
    EXPECT_EQ(bag().cache.held, 0u);
}

// Beyond the bound on leaves the least recently used leaves go, the interior pages stay;
// beyond the bound on all pages the leaves go first, interior pages only when no leaf is left.
TEST_F(CdxKeptPagesTest, TheLeastRecentlyUsedLeavesGoBeyondTheBounds) {
    const auto range = [](uint32_t from, uint32_t to) {
        std::vector<uint32_t> pages;
        for (uint32_t n = from; n < to; ++n)
            pages.push_back(n);
        return pages;
    };
    // Pages 0 to 7 become interior pages (attributes 0); the others up to interiorUpTo too,
    // leaves follow up to total.
    const auto writePages = [&](uint32_t interiorUpTo, uint32_t total) {
        std::vector<uint8_t> bytes(kPageSize);
        for (uint32_t n = 0; n < total; ++n) {
            bytes[kPageAttributes] = n < interiorUpTo ? 0 : kAttrLeaf;
            ASSERT_TRUE(writeDirect(bag(), offsetOf(n), bytes.data(), kPageSize));
        }
    };
    const uint32_t leafBound = static_cast<uint32_t>(kKeptLeaves);
    uint32_t total = 8 + leafBound + 8;
    writePages(8, total);
    EXPECT_EQ(readInOneOperation(range(0, 8)), 8u);
    EXPECT_EQ(readInOneOperation({8, 9, 10, 11}), 4u);
    EXPECT_EQ(readInOneOperation(range(12, 8 + leafBound)), leafBound - 4);
    EXPECT_EQ(bag().cache.held, 8 + kKeptLeaves);
    // Leaves 8 and 9 used again: they become the most recent ones.
    EXPECT_EQ(readInOneOperation({8, 9}), 0u);
    EXPECT_EQ(readInOneOperation(range(8 + leafBound, total)), 8u);
    EXPECT_EQ(bag().cache.held, 8 + kKeptLeaves);
    // Gone: the 8 least recently used leaves, 10 to 17; the interior pages stay.
    EXPECT_EQ(readInOneOperation(range(0, 8)), 0u);
    EXPECT_EQ(readInOneOperation({8, 9}), 0u);
    EXPECT_EQ(readInOneOperation({18, total - 1}), 0u);
    EXPECT_EQ(readInOneOperation(range(10, 18)), 8u);

    // Interior pages beyond the bound on all pages: the oldest of those go.
    total = static_cast<uint32_t>(kKeptPages) + 8;
    writePages(total, total);
    readInOneOperation(range(0, total));
    EXPECT_EQ(bag().cache.held, kKeptPages);
    EXPECT_EQ(readInOneOperation(range(0, 8)), 8u);
    EXPECT_EQ(readInOneOperation({total - 1}), 0u);
}

// Each way the file changes around the cache: afterwards the pages are as the file has them.
TEST_F(CdxKeptPagesTest, ChangesAroundTheCacheDropTheKeptPages) {
    struct Case {
        const char* what;
        std::function<void(Bag&, const std::string& path)> change;
    };
    const Case cases[] = {
        {"a direct write into page 1",
         [](Bag& b, const std::string&) {
             ASSERT_TRUE(writeDirect(b, offsetOf(1) + 100, "xy", 2));
         }},
        {"a direct write over pages 1 and 2",
         [](Bag& b, const std::string&) {
             ASSERT_TRUE(writeDirect(b, offsetOf(1) + 10, filled(0x55).data(), kPageSize));
         }},
        {"a truncation into page 2",
         [](Bag& b, const std::string&) { ASSERT_TRUE(truncateBag(b, offsetOf(2) + 10)); }},
        {"a new file",
         [](Bag& b, const std::string& path) {
             platform::env().close(b.file);
             b.file = platform::env().create(path);
             ASSERT_TRUE(writeNewBagStructure(b));
         }},
    };
    const std::vector<uint32_t> pages = {0, 1, 2, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshFile();
        std::vector<std::string> before;
        ASSERT_EQ(readInOneOperation(pages, &before), 4u);
        c.change(bag(), file_->path());
        std::vector<std::string> after;
        readInOneOperation(pages, &after);
        // Straight from the file: each page, or nothing where it is not whole.
        const std::string bytes = readFile(file_->path());
        std::vector<std::string> onDisk;
        for (uint32_t n : pages) {
            onDisk.push_back(bytes.size() >= offsetOf(n) + kPageSize
                                 ? bytes.substr(offsetOf(n), kPageSize)
                                 : std::string());
        }
        EXPECT_NE(onDisk, before) << "the case changes the file";
        EXPECT_EQ(after, onDisk);
    }
}

// A direct write over a page the operation has touched: the operation goes on seeing its
// own copy, and the page is read anew by the next one.
TEST_F(CdxKeptPagesTest, APageTheOperationTouchedStaysForItAndGoesAfter) {
    ASSERT_EQ(readInOneOperation({1}), 1u);
    {
        CacheBracket bracket(bag());
        uint8_t bytes[kPageSize];
        ASSERT_TRUE(readPage(bag(), offsetOf(1), bytes));
        ASSERT_TRUE(writeDirect(bag(), offsetOf(1), filled(0x66).data(), kPageSize));
        ASSERT_TRUE(readPage(bag(), offsetOf(1), bytes));
        EXPECT_EQ(bytes[0], page(1));
        EXPECT_TRUE(bracket.end());
    }
    std::vector<std::string> seen;
    EXPECT_EQ(readInOneOperation({1}, &seen), 1u);
    EXPECT_EQ(seen, pagesOf({0x66}));
}

// A write-back that fails keeps nothing: the next operation reads what the file holds.
TEST_F(CdxKeptPagesTest, AFailedWriteBackDropsEveryKeptPage) {
    ASSERT_EQ(readInOneOperation({0, 1, 2}), 3u);
    {
        CacheBracket bracket(bag());
        ASSERT_TRUE(writePage(bag(), offsetOf(1), filled(0x44).data()));
        faults_.failWriteAt(1);
        EXPECT_FALSE(bracket.end());
    }
    std::vector<std::string> seen;
    EXPECT_EQ(readInOneOperation({0, 1, 2}, &seen), 3u);
    EXPECT_EQ(seen, pagesOf({page(0), page(1), page(2)}));
    EXPECT_TRUE(bag().writeFailed);
}

class CdxPageRetentionTest : public CdxAreaTest {
protected:
    void SetUp() override {
        CdxAreaTest::SetUp();
        ASSERT_TRUE(create("films", {{"NU", "N", 6}, {"TN", "C", kTitle}, {"AU", "C", 10}}));
        for (int i = 1; i <= kRecords; ++i) {
            ASSERT_TRUE(DBAPPEND());
            ASSERT_TRUE(put("NU", Value::integer(i)));
            ASSERT_TRUE(put("TN", Value::string(titleOf(i))));
            ASSERT_TRUE(put("AU", Value::string(authorOf(i))));
        }
        ASSERT_TRUE(createTag(Value(), "TN", "TN"));
        ASSERT_TRUE(createTag(Value(), "NU", "NU"));
        DBCLOSEAREA();
    }

    // Opens the table with its bag, TN in control, and counts the bag's reads from now on.
    void open(bool shared) {
        ASSERT_TRUE(use("films", shared));
        ASSERT_TRUE(ORDLISTADD(Value::string(path("films"))));
        ORDSETFOCUS(Value::string("TN"));
        env_.watch(bagHandle("films"));
        platform::setEnv(&env_);
    }

    // The bag reads of a seek that must find record `rec`.
    uint64_t seekReads(const std::string& title, int rec) {
        env_.resetWatchedCounts();
        EXPECT_TRUE(DBSEEK(Value::string(title))) << title;
        EXPECT_TRUE(__FOUND()) << title;
        EXPECT_EQ(__RECNO().asInteger(), rec) << title;
        return env_.reads();
    }

    // The records in title order as the table holds them now.
    std::vector<uint32_t> titleOrder() {
        std::vector<std::pair<std::string, uint32_t>> keys;
        for (int i = 1; i <= kRecords; ++i) {
            EXPECT_TRUE(DBGOTO(Value::integer(i)));
            keys.emplace_back(get("TN").asString(), static_cast<uint32_t>(i));
        }
        std::sort(keys.begin(), keys.end());
        std::vector<uint32_t> order;
        for (const auto& k : keys)
            order.push_back(k.second);
        return order;
    }

    // Checks the bag file against the records (with the bags closed, the table open), then
    // opens the bag again and walks it, so that its pages are kept once more.
    void expectBagSound(const char* what, const std::string& bagName = "films") {
        platform::setEnv(nullptr);
        ORDLISTCLEAR();
        const CheckResult r =
            cdx::checkBagFile(path(bagName + ".cdx"), tableCheckOptions(current()));
        EXPECT_TRUE(r.ok()) << what << "\n" << faultsText(r);
        ASSERT_TRUE(ORDLISTADD(Value::string(path(bagName))));
        ORDSETFOCUS(Value::integer(1));
        walk();
    }

    Bag& bag() { return controllingBag(current())->bag; }

    WatchedFileEnv env_{"films.cdx"};
};

TEST_F(CdxPageRetentionTest, ASecondSeekReadsNoPageOnlyInAnExclusiveTable) {
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared" : "exclusive");
        open(shared);
        const uint64_t first = seekReads(titleOf(1234), 1234);
        EXPECT_GT(first, 0u);
        const uint64_t second = seekReads(titleOf(1234), 1234);
        if (shared) {
            EXPECT_EQ(second, first) << "the path is read again";
        } else {
            EXPECT_EQ(second, 0u);
        }
        // A seek elsewhere reads at most the pages of its own path it has not seen.
        EXPECT_LE(seekReads(titleOf(77), 77), first);
        EXPECT_EQ(seekReads(titleOf(77), 77), shared ? first : 0u);
        platform::setEnv(nullptr);
        DBCLOSEAREA();
    }
}

TEST_F(CdxPageRetentionTest, AWalkWithinOneLeafReadsNothingInAnExclusiveTable) {
    open(false);
    const std::vector<uint32_t> order = titleOrder();
    ASSERT_TRUE(DBGOTOP());
    EXPECT_EQ(__RECNO().asInteger(), order[0]);
    env_.resetWatchedCounts();
    for (size_t i = 1; i < 8; ++i) {
        ASSERT_TRUE(DBSKIP(Value::integer(1)));
        EXPECT_EQ(__RECNO().asInteger(), order[i]);
    }
    ASSERT_TRUE(DBSKIP(Value::integer(-3)));
    EXPECT_EQ(__RECNO().asInteger(), order[4]);
    EXPECT_EQ(env_.reads(), 0u);
    // The whole walk reads each page at most once: fewer reads than keys by far.
    env_.resetWatchedCounts();
    EXPECT_EQ(walk(), order);
    EXPECT_LT(env_.reads(), order.size() / 8);
}

TEST_F(CdxPageRetentionTest, ASharedTableReadsTheLeafAgainForEverySkip) {
    open(true);
    const std::vector<uint32_t> order = titleOrder();
    ASSERT_TRUE(DBGOTOP());
    for (size_t i = 1; i < 5; ++i) {
        env_.resetWatchedCounts();
        ASSERT_TRUE(DBSKIP(Value::integer(1)));
        EXPECT_EQ(__RECNO().asInteger(), order[i]);
        EXPECT_GT(env_.reads(), 0u) << i;
    }
}

// The key of a record in the leaf under the cursor changes: the skips that follow see the
// leaf as it is now, not as it was decoded before.
TEST_F(CdxPageRetentionTest, SkipsAfterAKeyChangeSeeTheChangedLeaf) {
    open(false);
    const std::vector<uint32_t> order = titleOrder();
    ASSERT_TRUE(DBGOTOP());
    ASSERT_TRUE(DBSKIP(Value::integer(1)));
    // order[2] goes to the end; a record from far away comes in right after order[3].
    const std::string moved = get("TN").asString();
    ASSERT_TRUE(DBGOTO(Value::integer(order[2])));
    ASSERT_TRUE(put("TN", Value::string("ZZZZ")));
    ASSERT_TRUE(DBGOTO(Value::integer(order[1000])));
    std::string between = [&] {
        EXPECT_TRUE(DBGOTO(Value::integer(order[3])));
        return get("TN").asString();
    }();
    between.erase(between.find_last_not_of(' ') + 1);
    ASSERT_TRUE(DBGOTO(Value::integer(order[1000])));
    ASSERT_TRUE(put("TN", Value::string(between + "0")));
    ASSERT_TRUE(DBCOMMIT());
    ASSERT_TRUE(DBSEEK(Value::string(moved)));
    EXPECT_EQ(__RECNO().asInteger(), order[1]);
    const std::vector<uint32_t> expected = {order[3], order[1000], order[4]};
    for (uint32_t rec : expected) {
        ASSERT_TRUE(DBSKIP(Value::integer(1)));
        EXPECT_EQ(__RECNO().asInteger(), rec);
    }
    EXPECT_EQ(walk(), titleOrder());
    EXPECT_FALSE(DBSEEK(Value::string(titleOf(static_cast<int>(order[2])))));
    EXPECT_TRUE(DBSEEK(Value::string("ZZZZ")));
    EXPECT_EQ(__RECNO().asInteger(), order[2]);
    expectBagSound("after the changes");
}

// Each way of writing the bag other than through the cache, after seeks that left pages
// kept: what follows reads the bag as it is now.
TEST_F(CdxPageRetentionTest, RebuildsPackZapAndNewTagsAreSeenAfterKeptPages) {
    open(false);
    for (int i = 1; i <= kRecords; i += 97)
        seekReads(titleOf(i), i);

    // New titles, then a rebuild: the new trees are found.
    for (int i = 1; i <= 40; ++i) {
        ASSERT_TRUE(DBGOTO(Value::integer(i)));
        ASSERT_TRUE(put("TN", Value::string("R" + titleOf(i))));
    }
    ASSERT_TRUE(DBCOMMIT());
    ASSERT_TRUE(ORDLISTREBUILD());
    ORDSETFOCUS(Value::string("TN"));
    for (int i = 1; i <= 40; i += 3)
        seekReads("R" + titleOf(i), i);
    EXPECT_FALSE(DBSEEK(Value::string(titleOf(4))));
    EXPECT_EQ(walk(), titleOrder());
    expectBagSound("after the rebuild");

    // Pack renumbers the records.
    for (int i = 1; i <= 500; ++i) {
        ASSERT_TRUE(DBGOTO(Value::integer(i)));
        ASSERT_TRUE(DBDELETE());
    }
    ASSERT_TRUE(__DBPACK());
    for (int i = 501; i <= kRecords; i += 101)
        seekReads(titleOf(i), i - 500);
    EXPECT_FALSE(DBSEEK(Value::string(titleOf(7))));
    expectBagSound("after the pack");

    // A tag made anew under its name, on another field: seeks go by the new key.
    ASSERT_TRUE(createTag(Value(), "TN", "AU"));
    for (int i = 501; i <= kRecords; i += 101) {
        EXPECT_TRUE(DBSEEK(Value::string(authorOf(i)))) << i;
        EXPECT_EQ(__RECNO().asInteger(), i - 500);
    }
    EXPECT_FALSE(DBSEEK(Value::string(titleOf(600))));
    expectBagSound("after the new tag");

    // Zap leaves empty trees; what is appended afterwards is found.
    ASSERT_TRUE(__DBZAP());
    EXPECT_TRUE(DBGOTOP());
    EXPECT_TRUE(__EOF());
    EXPECT_FALSE(DBSEEK(Value::string(authorOf(600))));
    ASSERT_TRUE(DBAPPEND());
    ASSERT_TRUE(put("NU", Value::integer(1)));
    ASSERT_TRUE(put("AU", Value::string(authorOf(600))));
    ASSERT_TRUE(DBCOMMIT());
    EXPECT_TRUE(DBSEEK(Value::string(authorOf(600))));
    EXPECT_EQ(__RECNO().asInteger(), 1);
    expectBagSound("after the zap");
}

// The only tag of a bag made again: the file is made anew, its pages at the offsets of the
// old one's.
TEST_F(CdxPageRetentionTest, ABagMadeAnewIsReadAnew) {
    open(false);
    ASSERT_TRUE(createTag(Value::string(path("solo")), "S", "TN"));
    ORDSETFOCUS(Value::string("S"));
    for (int i = 1; i <= kRecords; i += 89) {
        ASSERT_TRUE(DBSEEK(Value::string(titleOf(i)))) << i;
        EXPECT_EQ(__RECNO().asInteger(), i);
    }
    ASSERT_TRUE(createTag(Value::string(path("solo")), "S", "AU"));
    ORDSETFOCUS(Value::string("S"));
    for (int i = 1; i <= kRecords; i += 89) {
        EXPECT_TRUE(DBSEEK(Value::string(authorOf(i)))) << i;
        EXPECT_EQ(__RECNO().asInteger(), i);
        EXPECT_FALSE(DBSEEK(Value::string(titleOf(i)))) << i;
    }
    expectBagSound("the bag made anew", "solo");
}

// A key change whose write-back fails: the pages kept are dropped, so the table sees what the
// file holds, as a fresh opening of it does.
TEST_F(CdxPageRetentionTest, AFailedWriteBackKeepsNothingStale) {
    open(false);
    const int rec = 1234;
    const std::string before = titleOf(rec);
    const std::string after = before + "B";
    seekReads(before, rec);
    seekReads(titleOf(rec + 1), rec + 1);
    env_.writeFaultAt(1, Fault::Fail);
    ASSERT_TRUE(DBGOTO(Value::integer(rec)));
    ASSERT_TRUE(put("TN", Value::string(after)));
    DBCOMMIT();
    env_.disarmWatched();
    EXPECT_FALSE(takeRaised().empty()) << "the failed write is reported";

    env_.resetWatchedCounts();
    const bool oldFound = DBSEEK(Value::string(before));
    EXPECT_GT(env_.reads(), 0u) << "nothing kept from before the failure";
    const bool newFound = DBSEEK(Value::string(after));
    platform::setEnv(nullptr);
    DBCLOSEAREA();
    ASSERT_TRUE(use("films"));
    ASSERT_TRUE(ORDLISTADD(Value::string(path("films"))));
    ORDSETFOCUS(Value::string("TN"));
    EXPECT_EQ(DBSEEK(Value::string(before)), oldFound);
    EXPECT_EQ(DBSEEK(Value::string(after)), newFound);
    takeRaised();
}

}  // namespace
}  // namespace cf::test
