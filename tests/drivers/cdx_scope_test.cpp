// Scopes of a tag, counting keys between two cursor places, and the descent past a prefix.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "drivers/cdx/key_encoding.h"
#include "drivers/cdx/page_cache.h"
#include "drivers/cdx/tag_header.h"
#include "drivers/cdx/tag_scope.h"
#include "drivers/cdx/tag_tree.h"
#include "tests/drivers/cdx_fixture.h"

namespace cf::test {
namespace {

using namespace cdx;

const uint8_t* u8(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

const KeyShape kText{4, kPadSpace, false};

// A scope bound works as a prefix and takes in every key that starts with it, so "B" to "D" admits
// "DZZZ" but not "E   ". The "\xD1" case expects "O   " inside and "N   " outside, so keys do not
// rank by raw byte value here.
TEST(CdxScopes, KeysInScopeByTraversalOrder) {
    struct Case {
        const char* top;  // nullptr: not set
        const char* bottom;
        bool descending;
        // True when top lies past bottom in traversal order: "D" to "B" ascending, "B" to "D"
        // descending.
        bool empty;
        // Each key is spelled out to the four bytes of kText, because inScope gets a bare pointer
        // without a length.
        std::vector<std::pair<const char*, bool>> keys;
    } cases[] = {
        {"B",
         "D",
         false,
         false,
         {{"A   ", false}, {"B   ", true}, {"CZZZ", true}, {"DZZZ", true}, {"E   ", false}}},
        {"D", "B", false, true, {{"C   ", false}}},
        {"D", "B", true, false, {{"A   ", false}, {"B   ", true}, {"DZZZ", true}, {"E   ", false}}},
        {"B", "D", true, true, {{"C   ", false}}},
        {nullptr, "B", false, false, {{"\x01   ", true}, {"BZZZ", true}, {"C   ", false}}},
        {"\xD1", nullptr, false, false, {{"N   ", false}, {"\xD1U  ", true}, {"O   ", true}}},
    };
    for (const Case& c : cases) {
        Scopes s;
        bool accepted = false;
        // The first argument picks the side, false for top and true for bottom. An unset side is
        // never passed, which leaves it open.
        if (c.top) s.set(false, Value::string(c.top), kText, c.descending, &accepted);
        if (c.bottom) s.set(true, Value::string(c.bottom), kText, c.descending, &accepted);
        EXPECT_EQ(s.empty, c.empty) << c.top << c.bottom;
        for (const auto& [key, in] : c.keys) {
            EXPECT_EQ(s.inScope(kText, u8(key), c.descending), in) << key;
        }
    }
}

// The padded key keeps its unpadded length, and raised is the prefix with its last byte one
// higher: "AB" gives "AC  ", above every key that starts with "AB".
TEST(CdxScopes, SettingAndClearingAnswerThePreviousValue) {
    Scopes s;
    bool accepted = false;
    EXPECT_TRUE(s.set(false, Value::string("AB"), kText, false, &accepted).isNil());
    EXPECT_TRUE(accepted);
    EXPECT_EQ(s.top.length, 2);
    EXPECT_EQ(std::string(s.top.key.begin(), s.top.key.end()), "AB  ");
    EXPECT_EQ(std::string(s.top.raised.begin(), s.top.raised.end()), "AC  ");
    EXPECT_EQ(s.set(false, Value::string("C"), kText, false, &accepted).asString(), "AB");
    s.set(true, Value::string("B"), kText, false, &accepted);
    EXPECT_TRUE(s.empty);
    EXPECT_EQ(s.clear(true).asString(), "B");
    EXPECT_FALSE(s.empty);
    EXPECT_TRUE(s.clear(true).isNil());
    // An array cannot be a key, so the call reports refusal through accepted, yet still answers
    // the value in force, "C".
    EXPECT_EQ(s.set(false, Value::array(), kText, false, &accepted).asString(), "C");
    EXPECT_FALSE(accepted);
    const KeyShape number{8, kPadZero, false};
    Scopes n;
    n.set(true, Value::integer(5), number, false, &accepted);
    // A number fills its whole key, so its length is the full 8 and not a shorter prefix.
    EXPECT_EQ(n.bottom.length, 8);
}

class CdxCounting : public CdxTest {
protected:
    void SetUp() override {
        CdxTest::SetUp();
        std::mt19937 rng(21);
        def_ = TagDef("T", randomModel({10, kPadSpace, false}, 5000, 6000, rng),
                      buildLeafParams(10, 6000));
        file_ = std::make_unique<BagFile>(path("c.cdx"));
        const uint32_t header = writeBag(file_->bag(), {def_})[0];
        TagHeader h;
        ASSERT_TRUE(readTagHeader(file_->bag(), header, &h));
        // The tree points into file_, so it may be used only while file_ lives.
        tree_.bag = &file_->bag();
        tree_.shape = def_.model.shape;
        tree_.root = h.root;
    }
    void TearDown() override {
        file_.reset();
        CdxTest::TearDown();
    }
    // Searching by key and record number tells entries with equal keys apart. The level is
    // returned by value because the next descent moves the shared cursor.
    CursorLevel at(size_t i) {
        const KeyModel& m = def_.model;
        EXPECT_EQ(descend(tree_, u8(m.keys[i]), 10, Descend::KeyAndRecord, m.records[i]),
                  m.records[i]);
        return tree_.cursor.stack.back();
    }

    TagDef def_;
    std::unique_ptr<BagFile> file_;
    TagTree tree_;
};

TEST_F(CdxCounting, KeysBetweenTwoPlacesInEitherDirection) {
    std::mt19937 rng(2);
    CacheBracket bracket(file_->bag());
    const size_t n = def_.model.size();
    for (int k = 0; k < 200; ++k) {
        size_t i = rng() % n;
        size_t j = rng() % n;
        if (i > j) std::swap(i, j);
        const CursorLevel a = at(i);
        const CursorLevel b = at(j);
        // Both ends count: places 3 and 7 give 5, and a place with itself gives 1.
        EXPECT_EQ(keysBetween(tree_, a, b, 1), j - i + 1) << i << " " << j;
        EXPECT_EQ(keysBetween(tree_, b, a, -1), j - i + 1) << i << " " << j;
        // Going forward from the later place never meets the earlier one, hence 0. This is checked
        // only across different pages.
        if (a.page != b.page) {
            EXPECT_EQ(keysBetween(tree_, b, a, 1), 0u);
        }
    }
    bracket.end();
}

TEST_F(CdxCounting, DescentAfterAPrefixPassesEveryKeyThatStartsWithIt) {
    const KeyModel& m = def_.model;
    CacheBracket bracket(file_->bag());
    for (size_t i = 0; i < m.size(); i += 37) {
        for (uint16_t length : {1, 2, 5, 10}) {
            size_t j = i;
            // Finds the expected answer by a plain scan: the first key whose leading bytes rank
            // above the prefix. At length 10 only entries with the same whole key are passed over.
            while (j < m.size() &&
                   compareKeys(kPadSpace, u8(m.keys[j]), u8(m.keys[i]), length) <= 0) {
                ++j;
            }
            // Record number 0 stands for no key after the prefix.
            EXPECT_EQ(descend(tree_, u8(m.keys[i]), length, Descend::After),
                      j < m.size() ? m.records[j] : 0u);
        }
    }
    bracket.end();
}

}  // namespace
}  // namespace cf::test
