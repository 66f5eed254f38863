// Changes of records whose keys would go into a damaged index: a tag's root that names a page
// another structure of the bag uses (the tag directory's root, the file header, another tag's
// header), an order file cut short or naming a child past its end (opened after a sound order
// file that the change reaches first). The change is refused with the corruption report before
// anything is written: the table and every index file keep every byte, and the record keeps
// its old values.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "drivers/cdx/checker.h"
#include "drivers/ntx/ntx_check.h"
#include "engine/commands.h"
#include "engine/error_codes.h"
#include "platform/env.h"
#include "tests/drivers/dbf_fixture.h"

namespace cf::test {
namespace {

constexpr int kRecords = 300;

// Offset of the 1024-byte tag header whose key text (the expression area) is `key`.
uint32_t tagHeaderOf(const std::string& bag, const std::string& key) {
    for (size_t at = 1024; at + 1024 <= bag.size(); at += 512) {
        if (bag.compare(at + 512, key.size() + 1, key + '\0') == 0 && u16At(bag, at + 510) == 3)
            return static_cast<uint32_t>(at);
    }
    return 0;
}

void put32(std::string* bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        (*bytes)[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

struct Damage {
    const char* name;
    const char* driver;
    // The index file's bytes made damaged.
    std::function<void(std::string* bytes)> apply;
};

void PrintTo(const Damage& d, std::ostream* out) {
    *out << d.name;
}

const std::vector<Damage> kDamages = {
    {"TheTitleRootAtTheDirectorysRoot", "DBFCDX",
     [](std::string* b) { put32(b, tagHeaderOf(*b, "TN"), u32At(*b, 0)); }},
    {"TheTitleRootAtTheNumbersHeader", "DBFCDX",
     [](std::string* b) { put32(b, tagHeaderOf(*b, "TN"), tagHeaderOf(*b, "NU")); }},
    {"TheTitleRootAtTheNumbersRoot", "DBFCDX",
     [](std::string* b) { put32(b, tagHeaderOf(*b, "TN"), u32At(*b, tagHeaderOf(*b, "NU"))); }},
    {"TheTitleRootInTheFileHeader", "DBFCDX",
     [](std::string* b) { put32(b, tagHeaderOf(*b, "TN"), 512); }},
    {"AnOrderCutTo4KB", "DBFNTX", [](std::string* b) { b->resize(4096); }},
    {"TheRootsLastChildPastTheEnd", "DBFNTX",
     [](std::string* b) {
         const uint32_t root = u32At(*b, 4);
         const uint16_t count = u16At(*b, root);
         put32(b, root + u16At(*b, root + 2 + 2 * count), static_cast<uint32_t>(b->size() * 4));
     }},
    {"TheRootsFirstChildPastTheEnd", "DBFNTX",
     [](std::string* b) {
         const uint32_t root = u32At(*b, 4);
         put32(b, root + u16At(*b, root + 2), static_cast<uint32_t>(b->size() + 1024));
     }},
};

// A table of kRecords cards with a number and a title order: tags of its production bag, or
// the single-order files nu.ntx and tn.ntx.
class TwoOrderTable : public DbfTest {
protected:
    void makeTable(bool orderFiles) {
        ASSERT_TRUE(create("t", {{"NU", "N", 5}, {"TN", "C", 20}}));
        for (int i = 1; i <= kRecords; ++i) {
            ASSERT_TRUE(DBAPPEND());
            ASSERT_TRUE(put("NU", Value::integer(i)));
            ASSERT_TRUE(put("TN", Value::string("titulo " + std::to_string((i * 7919) % 1009))));
        }
        const std::pair<const char*, const char*> orders[] = {{"NU", "nu"}, {"TN", "tn"}};
        for (const auto& [order, file] : orders) {
            ASSERT_TRUE(ORDCREATE(orderFiles ? Value::string(path(file)) : Value(),
                                  Value::string(order), Value::string(order)));
        }
    }
};

class DamagedOrderTest : public TwoOrderTable, public ::testing::WithParamInterface<Damage> {
protected:
    void SetUp() override {
        driver_ = GetParam().driver;
        DbfTest::SetUp();
    }
    bool ntx() const { return driver_ == "DBFNTX"; }
    std::string indexFile() const { return ntx() ? "tn.ntx" : "t.cdx"; }

    // The table with its title order (and, in the bag, a number tag beside it), damaged.
    void makeDamaged() {
        makeTable(ntx());
        DBCLOSEAREA();
        std::string bytes = bytesOf(indexFile());
        GetParam().apply(&bytes);
        writeBytes(indexFile(), bytes);
        tableBefore_ = bytesOf("t.dbf");
        indexBefore_ = bytes;
        if (ntx()) soundBefore_ = bytesOf("nu.ntx");
        takeRaised();
    }

    // The table with its damaged index; false (the damage reported, nothing written) when
    // the opening itself, which goes to the first key, meets the damage.
    bool openDamaged() {
        EXPECT_TRUE(use("t"));
        // The sound order file first: a change writes its key there before it meets the damage.
        if (ntx()) {
            EXPECT_TRUE(ORDLISTADD(Value::string(path("nu.ntx"))));
        }
        if (ORDLISTADD(Value::string(path(indexFile())))) return true;
        expectReportedAndUnchanged();
        return false;
    }

    // The change is refused with the corruption report, and nothing reached either file.
    void expectRefusedAndUnchanged() {
        EXPECT_FALSE(DBCOMMIT());
        expectReportedAndUnchanged();
    }

    void expectReportedAndUnchanged() {
        const std::vector<Raised> raised = takeRaised();
        EXPECT_NE(std::find(raised.begin(), raised.end(), Raised{EG_CORRUPTION, 1012}),
                  raised.end());
        DBCLOSEAREA();
        takeRaised();
        EXPECT_EQ(bytesOf("t.dbf"), tableBefore_);
        EXPECT_EQ(bytesOf(indexFile()), indexBefore_);
        if (ntx()) {
            EXPECT_TRUE(bytesOf("nu.ntx") == soundBefore_) << "the sound order changed";
        }
    }

    std::string tableBefore_, indexBefore_, soundBefore_;
};

TEST_P(DamagedOrderTest, ARecordWhoseKeyMovesThroughTheDamageIsNotWritten) {
    makeDamaged();
    // The title that sorts last, and the one that sorts first: their paths cross the damage.
    for (const char* title : {"zzzz", "    "}) {
        SCOPED_TRACE(title);
        if (!openDamaged()) continue;
        ASSERT_TRUE(DBGOTO(Value::integer(7)));
        const Value old = get("TN");
        ASSERT_TRUE(put("NU", Value::integer(99999)));
        ASSERT_TRUE(put("TN", Value::string(title)));
        expectRefusedAndUnchanged();
        ASSERT_TRUE(use("t"));
        ASSERT_TRUE(DBGOTO(Value::integer(7)));
        EXPECT_EQ(get("TN").asString(), old.asString());
        DBCLOSEAREA();
    }
}

TEST_P(DamagedOrderTest, AnAppendedRecordWhoseKeyCannotGoInIsTakenBack) {
    makeDamaged();
    for (const char* title : {"zzzz", "    "}) {
        SCOPED_TRACE(title);
        if (!openDamaged()) continue;
        ASSERT_TRUE(DBAPPEND());
        ASSERT_TRUE(put("NU", Value::integer(99999)));
        ASSERT_TRUE(put("TN", Value::string(title)));
        expectRefusedAndUnchanged();
    }
}

// A bag whose free-page list leads into pages in use: the change that takes a page from it
// (a leaf that splits) is refused before anything is written, as the checker finds the list
// damaged. The pages the list is made to lead into: the page on the right of the numbers'
// first leaf (the leaf that the new key goes into, so that the operation has touched its
// neighbour), the tag directory's root, the numbers' header and root, and a page past the end.
// The page on the right of a tag's first leaf: down the first children from the root (an
// interior entry holds the key, then the record number and the child, big-endian), then
// along the leaf's right link.
uint32_t secondLeafOf(const std::string& bag, const std::string& tag) {
    const uint32_t header = tagHeaderOf(bag, tag);
    uint32_t page = u32At(bag, header);
    for (int depth = 0; depth < 8 && (u16At(bag, page) & 2) == 0; ++depth) {
        const size_t child = page + 12 + u16At(bag, header + 12) + 4;
        page = 0;
        for (int i = 0; i < 4; ++i)
            page = (page << 8) | static_cast<uint8_t>(bag[child + i]);
    }
    EXPECT_NE(u16At(bag, page) & 2, 0) << tag << " has no leaf at the end of its first children";
    const uint32_t second = u32At(bag, page + 8);
    EXPECT_NE(second, 0xFFFFFFFFu) << tag << " has one leaf";
    return second;
}

// An NTX order's first leaf: down the first children from the root (a page's slot table
// entry 0 names the item whose first four bytes are its child).
uint32_t firstLeafOf(const std::string& order) {
    uint32_t page = u32At(order, 4);
    for (int depth = 0; depth < 8; ++depth) {
        const uint32_t child = u32At(order, page + u16At(order, page + 2));
        if (child == 0) break;
        page = child;
    }
    return page;
}

using ListHeads = std::vector<std::pair<const char*, uint32_t>>;

// A second bag opened on the table: a change whose keys go into the first (sound) one before
// the second's damage is met takes them back before the report, so that a handler that ends
// the program on the report finds every file as the change found it.
TEST_F(TwoOrderTable, AChangeRefusedByASecondDamagedBagLeavesTheFirstAsItWas) {
    driver_ = "DBFCDX";
    makeTable(false);
    ASSERT_TRUE(ORDCREATE(Value::string(path("x")), Value::string("XN"), Value::string("TN")));
    DBCLOSEAREA();
    std::string second = bytesOf("x.cdx");
    put32(&second, tagHeaderOf(second, "TN"), u32At(second, 0));
    writeBytes("x.cdx", second);
    const std::string table = bytesOf("t.dbf");
    const std::string first = bytesOf("t.cdx");
    takeRaised();
    ASSERT_TRUE(use("t"));
    ASSERT_TRUE(ORDLISTADD(Value::string(path("x.cdx"))));
    ASSERT_TRUE(DBGOTO(Value::integer(7)));
    ASSERT_TRUE(put("NU", Value::integer(99999)));
    ASSERT_TRUE(put("TN", Value::string("zzzz")));
    // A handler that looks at the first bag when the report comes, and breaks the operation.
    std::string firstAtTheReport;
    ERRORBLOCK([&](ErrorObject& e) -> Value {
        seen_.push_back(e);
        firstAtTheReport = bytesOf("t.cdx");
        throw HandlerBreak{Value()};
    });
    EXPECT_FALSE(DBCOMMIT());
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{EG_CORRUPTION, 1012}}));
    EXPECT_TRUE(firstAtTheReport == first) << "the first bag's keys were back before the report";
    DBCLOSEAREA();
    takeRaised();
    EXPECT_TRUE(bytesOf("t.dbf") == table);
    EXPECT_TRUE(bytesOf("t.cdx") == first);
    EXPECT_TRUE(bytesOf("x.cdx") == second);
}

class DamagedFreeListTest : public TwoOrderTable {
protected:
    // Whether the checker finds the bag sound (the number tag's keys padded with zeros).
    bool bagChecks() {
        cdx::Bag bag;
        bag.path = path("t.cdx");
        bag.file =
            platform::env().open(bag.path, platform::Access::ReadOnly, platform::Share::Shared);
        cdx::CheckOptions options;
        options.padByte = [](const std::string& tag, const cdx::TagHeader&) {
            return static_cast<uint8_t>(tag == "NU" ? 0 : ' ');
        };
        const bool ok = cdx::checkBag(bag, options).ok();
        platform::env().close(bag.file);
        bag.file = platform::kInvalidHandle;
        return ok;
    }

    void makeOrders(const char* driver, std::vector<std::string> files) {
        driver_ = driver;
        files_ = std::move(files);
        makeTable(driver_ == "DBFNTX");
        DBCLOSEAREA();
        takeRaised();
    }

    // One command's change: the n-th card from the end gets a number that sorts first, so
    // that its key moves into the numbers' first leaf, which splits once it is full (and only
    // it: the title stays). False when refused.
    bool moveFirst(int n) {
        EXPECT_TRUE(use("t"));
        for (const std::string& file : files_)
            EXPECT_TRUE(ORDLISTADD(Value::string(path(file))));
        EXPECT_TRUE(DBGOTO(Value::integer(kRecords + 1 - n)));
        EXPECT_TRUE(put("NU", Value::integer(-n)));
        const bool done = DBCOMMIT();
        DBCLOSEAREA();
        return done;
    }

    // The free list's head (at headAt in `file`, the numbers' file) made to lead into each of
    // the pages that heads(sound bytes) names: the change that first takes a page from the list
    // (or from the file's end, in the sound file) is refused with the corruption report and
    // changes no file; the checker finds the list damaged.
    void expectTakingRefused(const std::string& file, size_t headAt,
                             const std::function<ListHeads(const std::string&)>& heads,
                             const std::function<bool()>& checks) {
        const std::string table = bytesOf("t.dbf");
        const std::string good = bytesOf(file);
        int taking = 0;
        for (int n = 1; n <= 100 && taking == 0; ++n) {
            const std::string before = bytesOf(file);
            ASSERT_TRUE(moveFirst(n));
            const std::string after = bytesOf(file);
            if (after.size() > before.size() || u32At(after, headAt) != u32At(before, headAt))
                taking = n;
        }
        ASSERT_NE(taking, 0) << "no change took a page";
        ASSERT_TRUE(checks()) << "the sound file checks";
        for (const auto& [name, head] : heads(good)) {
            SCOPED_TRACE(name);
            std::string damaged = good;
            put32(&damaged, headAt, head);
            writeBytes("t.dbf", table);
            writeBytes(file, damaged);
            EXPECT_FALSE(checks());
            for (int n = 1; n < taking; ++n)
                ASSERT_TRUE(moveFirst(n));
            std::vector<std::string> before;
            for (const std::string& f : files_)
                before.push_back(bytesOf(f));
            const std::string tableBefore = bytesOf("t.dbf");
            takeRaised();
            EXPECT_FALSE(moveFirst(taking));
            const std::vector<Raised> raised = takeRaised();
            EXPECT_NE(std::find(raised.begin(), raised.end(), Raised{EG_CORRUPTION, 1012}),
                      raised.end());
            EXPECT_TRUE(bytesOf("t.dbf") == tableBefore) << "the table changed";
            for (size_t i = 0; i < files_.size(); ++i)
                EXPECT_TRUE(bytesOf(files_[i]) == before[i]) << files_[i] << " changed";
        }
    }

    std::vector<std::string> files_;
};

TEST_F(DamagedFreeListTest, APageTakenFromABagsListThatLeadsIntoPagesInUseIsRefused) {
    makeOrders("DBFCDX", {"t.cdx"});
    expectTakingRefused(
        "t.cdx", 4,
        [](const std::string& good) {
            const uint32_t nuHeader = tagHeaderOf(good, "NU");
            return ListHeads{
                {"the numbers' second leaf", secondLeafOf(good, "NU")},
                {"the titles' second leaf", secondLeafOf(good, "TN")},
                {"the tag directory's root", u32At(good, 0)},
                {"the numbers' header", nuHeader},
                {"the numbers' root", u32At(good, nuHeader)},
                {"a page past the end", static_cast<uint32_t>(good.size() + 4096)},
            };
        },
        [this] { return bagChecks(); });
}

TEST_F(DamagedFreeListTest, APageTakenFromAnOrderFilesListThatLeadsIntoItsPathIsRefused) {
    makeOrders("DBFNTX", {"nu.ntx", "tn.ntx"});
    expectTakingRefused(
        "nu.ntx", 8,
        [](const std::string& good) {
            return ListHeads{
                {"the root", u32At(good, 4)},
                {"the first leaf", firstLeafOf(good)},
            };
        },
        [this] { return ntx::checkOrderFile(path("nu.ntx")).ok(); });
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedOrderTest, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cf::test
