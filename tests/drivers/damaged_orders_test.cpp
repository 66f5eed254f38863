// Changes of records whose keys would go into a damaged index: a tag's root that names a page
// another structure of the bag uses (the tag directory's root, the file header, another tag's
// header), an order file cut short or naming a child past its end. The change is refused
// with the corruption report before anything is written: the table and its index file keep
// every byte, and the record keeps its old values.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/commands.h"
#include "engine/error_codes.h"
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

class DamagedOrderTest : public DbfTest, public ::testing::WithParamInterface<Damage> {
protected:
    void SetUp() override {
        driver_ = GetParam().driver;
        DbfTest::SetUp();
    }
    bool ntx() const { return driver_ == "DBFNTX"; }
    std::string indexFile() const { return ntx() ? "tn.ntx" : "t.cdx"; }

    // The table with its title order (and, in the bag, a number tag beside it), damaged.
    void makeDamaged() {
        ASSERT_TRUE(create("t", {{"NU", "N", 5}, {"TN", "C", 20}}));
        for (int i = 1; i <= kRecords; ++i) {
            ASSERT_TRUE(DBAPPEND());
            ASSERT_TRUE(put("NU", Value::integer(i)));
            ASSERT_TRUE(put("TN", Value::string("titulo " + std::to_string((i * 7919) % 1009))));
        }
        if (!ntx()) {
            ASSERT_TRUE(ORDCREATE(Value(), Value::string("NU"), Value::string("NU")));
        }
        ASSERT_TRUE(ORDCREATE(ntx() ? Value::string(path("tn")) : Value(), Value::string("TN"),
                              Value::string("TN")));
        DBCLOSEAREA();
        std::string bytes = bytesOf(indexFile());
        GetParam().apply(&bytes);
        writeBytes(indexFile(), bytes);
        tableBefore_ = bytesOf("t.dbf");
        indexBefore_ = bytes;
        takeRaised();
    }

    // The table with its damaged index; false (the damage reported, nothing written) when
    // the opening itself, which goes to the first key, meets the damage.
    bool openDamaged() {
        EXPECT_TRUE(use("t"));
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
    }

    std::string tableBefore_, indexBefore_;
};

TEST_P(DamagedOrderTest, ARecordWhoseKeyMovesThroughTheDamageIsNotWritten) {
    makeDamaged();
    // The title that sorts last, and the one that sorts first: their paths cross the damage.
    for (const char* title : {"zzzz", "    "}) {
        SCOPED_TRACE(title);
        if (!openDamaged()) continue;
        ASSERT_TRUE(DBGOTO(Value::integer(7)));
        const Value old = get("TN");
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
        ASSERT_TRUE(put("TN", Value::string(title)));
        expectRefusedAndUnchanged();
    }
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedOrderTest, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cf::test
