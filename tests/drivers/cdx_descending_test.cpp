// Descending tags in a work area: the keys are stored ascending and walked from the greatest
// down, so every positioning (top, bottom, skips both ways, key numbers and counts) is the
// ascending order read backwards. A descending tag's top scope bounds the walk from above and
// its bottom scope from below: the first key in scope is the greatest one not beyond the top
// scope, the last one the smallest not before the bottom scope. Seeks work in the stored
// order whatever the direction. Everything is checked against a sorted list of the table's
// keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "drivers/cdx/key_encoding.h"
#include "engine/commands.h"
#include "tests/drivers/cdx_fixture.h"

namespace cf::test {
namespace {

using namespace cdx;

constexpr uint16_t kTitle = 6;
constexpr int kRecords = 1500;

const uint8_t* u8(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// One descending tag of the table and the keys its records give.
struct Order {
    std::string name;
    KeyModel ascending;              // the stored order
    std::vector<uint32_t> walked;    // the order of traversal: the stored order backwards
    std::vector<std::string> keyOf;  // record n's key at n - 1
};

class CdxDescendingTest : public CdxAreaTest {
protected:
    void SetUp() override {
        CdxAreaTest::SetUp();
        ASSERT_TRUE(create("films", {{"NU", "N", 6}, {"TN", "C", kTitle}}));
        std::mt19937 rng(515);
        static const char letters[] = "ABNO\xC1\xD1 ab";
        for (int i = 0; i < kRecords; ++i) {
            std::string title;
            const size_t n = 1 + rng() % 4;
            for (size_t j = 0; j < n; ++j)
                title.push_back(letters[rng() % (sizeof letters - 1)]);
            const int number = static_cast<int>(rng() % 401) - 200;
            ASSERT_TRUE(DBAPPEND());
            ASSERT_TRUE(put("NU", Value::integer(number)));
            ASSERT_TRUE(put("TN", Value::string(title)));
            title.resize(kTitle, ' ');
            titles_.keyOf.push_back(title);
            numbers_.keyOf.push_back(numberKey(number));
        }
        ASSERT_TRUE(createTag(Value(), "TD", "TN", TagCreation().asDescending()));
        ASSERT_TRUE(createTag(Value(), "ND", "NU", TagCreation().asDescending()));
        titles_.name = "TD";
        titles_.ascending.shape = {kTitle, kPadSpace, false};
        numbers_.name = "ND";
        numbers_.ascending.shape = {8, kPadZero, false};
        for (Order* o : {&titles_, &numbers_}) {
            for (uint32_t rec = 1; rec <= kRecords; ++rec)
                o->ascending.add(o->keyOf[rec - 1], rec);
            o->ascending.normalize();
            o->walked.assign(o->ascending.records.rbegin(), o->ascending.records.rend());
        }
    }

    void focus(const Order& o) {
        ORDSETFOCUS(Value::string(o.name));
        ASSERT_EQ(ORDNAME().asString(), o.name);
    }
    int64_t recNo() { return __RECNO().asInteger(); }

    Order titles_;
    Order numbers_;
};

TEST_F(CdxDescendingTest, TopBottomAndWalksReadTheKeysFromTheGreatestDown) {
    for (const Order* o : {&titles_, &numbers_}) {
        focus(*o);
        EXPECT_TRUE(ORDDESCEND().asLogical());
        ASSERT_TRUE(DBGOTOP());
        EXPECT_EQ(recNo(), o->walked.front()) << o->name;
        ASSERT_TRUE(DBGOBOTTOM());
        EXPECT_EQ(recNo(), o->walked.back()) << o->name;
        EXPECT_EQ(walk(), o->walked) << o->name;
        std::vector<uint32_t> back(o->walked.rbegin(), o->walked.rend());
        EXPECT_EQ(walk(true), back) << o->name;
        // Past either end: the top with the beginning-of-file flag, the end of the file.
        ASSERT_TRUE(DBGOTOP());
        ASSERT_TRUE(DBSKIP(Value::integer(-1)));
        EXPECT_TRUE(__BOF());
        EXPECT_EQ(recNo(), o->walked.front());
        ASSERT_TRUE(DBGOBOTTOM());
        ASSERT_TRUE(DBSKIP());
        EXPECT_TRUE(__EOF());
    }
    EXPECT_TRUE(takeRaised().empty());
}

TEST_F(CdxDescendingTest, SkipsOfAnyLengthFromAnyKey) {
    std::mt19937 rng(8);
    for (const Order* o : {&titles_, &numbers_}) {
        focus(*o);
        const auto size = static_cast<int64_t>(o->walked.size());
        for (int i = 0; i < 150; ++i) {
            int64_t at = static_cast<int64_t>(rng() % o->walked.size());
            ASSERT_TRUE(DBGOTO(Value::integer(o->walked[static_cast<size_t>(at)])));
            // A few skips in a row: the first re-finds the record's key, the others go on
            // from where the cursor stands.
            for (int step = 0; step < 3; ++step) {
                const int64_t n = static_cast<int64_t>(rng() % 301) - 150;
                ASSERT_TRUE(DBSKIP(Value::integer(n)));
                const int64_t to = at + n;
                if (to >= size) {
                    EXPECT_TRUE(__EOF()) << o->name << " " << at << " " << n;
                    break;
                }
                if (to < 0) {
                    EXPECT_TRUE(__BOF()) << o->name << " " << at << " " << n;
                    EXPECT_EQ(recNo(), o->walked.front());
                    break;
                }
                EXPECT_FALSE(__EOF() || __BOF());
                EXPECT_EQ(recNo(), o->walked[static_cast<size_t>(to)])
                    << o->name << " " << at << " " << n;
                at = to;
            }
        }
    }
}

// Where a seek lands in the stored order: the first place whose key is >= value over its
// comparison length (with findLast, the last of the keys equal to it there), and whether that
// key equals the value. Past the last key the place is the model's size.
size_t seekPlace(const KeyModel& m, const Value& value, bool findLast, bool* equal) {
    std::string key(m.shape.keyLength, static_cast<char>(m.shape.pad));
    const int n =
        encodeKey(value, m.shape.keyLength, m.shape.pad, reinterpret_cast<uint8_t*>(key.data()));
    const auto same = [&](size_t i) {
        return i < m.size() && compareKeys(m.shape.pad, u8(m.keys[i]), u8(key), n) == 0;
    };
    size_t i = 0;
    while (i < m.size() && compareKeys(m.shape.pad, u8(m.keys[i]), u8(key), n) < 0)
        ++i;
    *equal = same(i);
    while (findLast && *equal && same(i + 1))
        ++i;
    return i;
}

TEST_F(CdxDescendingTest, SeeksLandInTheStoredOrderAndSkipsGoOnDownwards) {
    const KeyModel& tm = titles_.ascending;
    const std::string present = tm.keys[tm.size() / 3].substr(0, 2);
    bool equal = false;
    ASSERT_LT(seekPlace(tm, Value::string(present), false, &equal) + 1,
              seekPlace(tm, Value::string(present), true, &equal))
        << "a prefix that several keys share";
    seekPlace(tm, Value::string("B\x01"), false, &equal);
    ASSERT_FALSE(equal);

    struct Case {
        const char* what;
        const Order* order;
        Value value;
        bool soft;
        bool findLast;
    } cases[] = {
        {"exact: the first equal key stored", &titles_, Value::string(present), false, false},
        {"last: the last equal key stored", &titles_, Value::string(present), false, true},
        {"soft miss: the next greater key", &titles_, Value::string("B\x01"), true, false},
        {"exact miss", &titles_, Value::string("B\x01"), false, false},
        {"soft beyond every key", &titles_, Value::string("zz"), true, false},
        {"exact number", &numbers_, Value::integer(13), false, false},
        {"last number", &numbers_, Value::integer(13), false, true},
        {"soft number", &numbers_, Value::number(12.5), true, false},
        {"below every number", &numbers_, Value::integer(-1000), true, false},
    };
    for (const Case& c : cases) {
        focus(*c.order);
        const KeyModel& m = c.order->ascending;
        const size_t place = seekPlace(m, c.value, c.findLast, &equal);
        DBSEEK(c.value, Value::logical(c.soft), Value::logical(c.findLast));
        EXPECT_EQ(__FOUND(), equal) << c.what;
        if ((!c.soft && !equal) || place == m.size()) {
            EXPECT_TRUE(__EOF()) << c.what;
            continue;
        }
        ASSERT_FALSE(__EOF()) << c.what;
        EXPECT_EQ(recNo(), m.records[place]) << c.what;
        // The walk goes on towards the smaller keys.
        ASSERT_TRUE(DBSKIP());
        if (place == 0) {
            EXPECT_TRUE(__EOF()) << c.what;
        } else {
            EXPECT_EQ(recNo(), m.records[place - 1]) << c.what;
        }
    }
}

TEST_F(CdxDescendingTest, KeyNumbersCountFromTheGreatestKey) {
    for (const Order* o : {&titles_, &numbers_}) {
        focus(*o);
        const size_t n = o->walked.size();
        EXPECT_EQ(ORDKEYCOUNT().asInteger(), static_cast<int64_t>(n));
        for (size_t k : {size_t{0}, size_t{1}, n / 2, n - 2, n - 1}) {
            ASSERT_TRUE(DBGOTO(Value::integer(o->walked[k])));
            EXPECT_EQ(ORDKEYNO().asInteger(), static_cast<int64_t>(k + 1)) << o->name << k;
            EXPECT_EQ(recNo(), o->walked[k]);  // the record pointer stays
        }
    }
}

// The keys of the walk that lie within the scopes, or none when the top scope lies below
// the bottom scope (compared over the whole key).
std::vector<uint32_t> inScope(const Order& o, const Value& top, const Value& bottom) {
    const KeyShape& s = o.ascending.shape;
    const auto encoded = [&](const Value& v, int* length) {
        std::string key(s.keyLength, static_cast<char>(s.pad));
        *length = encodeKey(v, s.keyLength, s.pad, reinterpret_cast<uint8_t*>(key.data()));
        return key;
    };
    int topLength = 0;
    int bottomLength = 0;
    const std::string topKey = top.isNil() ? "" : encoded(top, &topLength);
    const std::string bottomKey = bottom.isNil() ? "" : encoded(bottom, &bottomLength);
    if (!top.isNil() && !bottom.isNil() &&
        compareKeys(s.pad, u8(topKey), u8(bottomKey), s.keyLength) < 0) {
        return {};
    }
    std::vector<uint32_t> kept;
    for (uint32_t rec : o.walked) {
        const std::string& key = o.keyOf[rec - 1];
        if (!top.isNil() && compareKeys(s.pad, u8(key), u8(topKey), topLength) > 0) continue;
        if (!bottom.isNil() && compareKeys(s.pad, u8(key), u8(bottomKey), bottomLength) < 0) {
            continue;
        }
        kept.push_back(rec);
    }
    return kept;
}

TEST_F(CdxDescendingTest, ScopesBoundTheWalkFromTheTopScopeDown) {
    const Value none;
    struct Case {
        const char* what;
        const Order* order;
        Value top;
        Value bottom;
    } cases[] = {
        {"top and bottom", &titles_, Value::string("N"), Value::string("B")},
        {"top only", &titles_, Value::string("B"), none},
        {"bottom only", &titles_, none, Value::string("O")},
        {"one letter", &titles_, Value::string("B"), Value::string("B")},
        {"a longer top", &titles_, Value::string("BA"), Value::string("B")},
        {"\xD1 lies between N and O", &titles_, Value::string("\xD1"), Value::string("N")},
        {"top below bottom: empty", &titles_, Value::string("B"), Value::string("N")},
        {"top above every key", &titles_, Value::string("z"), none},
        {"top below every key", &titles_, Value::string("\x01"), none},
        {"bottom above every key", &titles_, none, Value::string("z")},
        {"numbers", &numbers_, Value::integer(50), Value::integer(-20)},
        {"numbers, top only", &numbers_, Value::integer(0), none},
        {"numbers, bottom only", &numbers_, none, Value::integer(100)},
        {"one number", &numbers_, Value::integer(7), Value::integer(7)},
        {"numbers, empty", &numbers_, Value::integer(-20), Value::integer(50)},
    };
    for (const Case& c : cases) {
        focus(*c.order);
        if (!c.top.isNil()) ORDSCOPE(Value::integer(0), c.top);
        if (!c.bottom.isNil()) ORDSCOPE(Value::integer(1), c.bottom);
        const std::vector<uint32_t> expected = inScope(*c.order, c.top, c.bottom);
        ASSERT_TRUE(DBGOTOP());
        if (expected.empty()) {
            EXPECT_TRUE(__EOF()) << c.what;
        } else {
            EXPECT_EQ(recNo(), expected.front()) << c.what;
        }
        ASSERT_TRUE(DBGOBOTTOM());
        if (expected.empty()) {
            EXPECT_TRUE(__EOF()) << c.what;
        } else {
            EXPECT_EQ(recNo(), expected.back()) << c.what;
        }
        EXPECT_EQ(walk(), expected) << c.what;
        EXPECT_EQ(walk(true), std::vector<uint32_t>(expected.rbegin(), expected.rend())) << c.what;
        EXPECT_EQ(ORDKEYCOUNT().asInteger(), static_cast<int64_t>(expected.size())) << c.what;
        // From the end of the file a step back reaches the last key in scope.
        ASSERT_TRUE(DBGOTO(Value::integer(kRecords + 1)));
        ASSERT_TRUE(DBSKIP(Value::integer(-1)));
        if (!expected.empty()) {
            EXPECT_EQ(recNo(), expected.back()) << c.what;
            const size_t mid = expected.size() / 2;
            ASSERT_TRUE(DBGOTO(Value::integer(expected[mid])));
            EXPECT_EQ(ORDKEYNO().asInteger(), static_cast<int64_t>(mid + 1)) << c.what;
        }
        for (uint32_t rec : c.order->walked) {
            if (std::find(expected.begin(), expected.end(), rec) != expected.end()) continue;
            ASSERT_TRUE(DBGOTO(Value::integer(rec)));
            EXPECT_EQ(ORDKEYNO().asInteger(), 0) << c.what << ": record " << rec;
            break;
        }
        ORDSCOPE(Value::integer(0));
        ORDSCOPE(Value::integer(1));
    }
    EXPECT_EQ(walk(), numbers_.walked);
    EXPECT_TRUE(takeRaised().empty());
}

}  // namespace
}  // namespace cf::test
