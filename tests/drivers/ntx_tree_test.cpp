// The tree of an order under changes: orders of every key shape built large enough that the
// next insertion splits every level, then random changes, appends and conditions checked after
// every step against a plain model of the table and with the checker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/collation.h"
#include "engine/commands.h"
#include "engine/date.h"
#include "tests/drivers/ntx_fixture.h"

namespace cf::test {
namespace {

struct Shape {
    const char* what;
    FieldDef field;
    uint32_t records;  // before the order is built
    int steps;
    bool unique = false;
    bool descending = false;
    std::string forText;  // over NU
};

// A random value of the field's type and the key bytes the format makes of it, computed here
// from the layout's rules.
struct Generated {
    Value value;
    std::string key;
};

Generated generate(const FieldDef& f, std::mt19937& rng) {
    if (f.type == "C") {
        static const char letters[] =
            "AB\xD1"
            "CDab\xE9 ";
        std::string text;
        const size_t n = 1 + rng() % std::min<size_t>(f.length, 6);
        for (size_t i = 0; i < n; ++i)
            text.push_back(letters[rng() % (sizeof letters - 1)]);
        std::string key = text;
        key.resize(static_cast<size_t>(f.length), ' ');
        return {Value::string(text), key};
    }
    if (f.type == "N") {
        const int scale = f.decimals == 0 ? 1 : 100;
        const double v = static_cast<double>(static_cast<int>(rng() % 200001) - 100000) / scale;
        return {
            Value::number(v, static_cast<uint16_t>(f.length), static_cast<uint16_t>(f.decimals)),
            numberKeyText(v, f.length, f.decimals)};
    }
    const int day = julianFromCivil(1900, 1, 1) + static_cast<int>(rng() % 60000);
    return {Value::date(day), dateToDigits(day)};
}

int compare(const std::string& a, const std::string& b, bool descending) {
    const int c = collatedCompare(reinterpret_cast<const uint8_t*>(a.data()),
                                  reinterpret_cast<const uint8_t*>(b.data()), a.size());
    return descending ? -c : c;
}

class NtxTreeTest : public NtxTest, public ::testing::WithParamInterface<Shape> {
protected:
    // The table: NU numbers the records, K holds the key's field.
    void build(const Shape& s) {
        ASSERT_TRUE(create("t", {{"NU", "N", 8}, s.field}));
        rng_.seed(20240517);
        for (uint32_t i = 0; i < s.records; ++i)
            appendRow(s);
        ASSERT_TRUE(DBCOMMIT());
        ASSERT_TRUE(createOrder("k.ntx", "K", s.unique, s.forText, s.descending));
    }

    void appendRow(const Shape& s) {
        ASSERT_TRUE(DBAPPEND());
        const uint32_t nu = static_cast<uint32_t>(keys_.size() + 1);
        ASSERT_TRUE(put("NU", Value::integer(nu)));
        setKey(s, static_cast<uint32_t>(keys_.size() + 1), true);
    }

    // A new key for record rec (the current record), one of the existing ones now and then.
    void setKey(const Shape& s, uint32_t rec, bool appended) {
        Generated g = generate(s.field, rng_);
        if (!keys_.empty() && rng_() % 4 == 0) {
            const size_t other = rng_() % values_.size();
            g = {values_[other], keys_[other]};
        }
        ASSERT_TRUE(put("K", g.value));
        if (appended) {
            keys_.push_back(g.key);
            values_.push_back(g.value);
        } else {
            keys_[rec - 1] = g.key;
            values_[rec - 1] = g.value;
        }
    }

    bool passes(const Shape& s, uint32_t rec) const {
        return s.forText.empty() || rec % 3 != 0;  // the FOR text of the table: NU % 3 != 0
    }

    // The walk in both directions against the model.
    void expectModel(const Shape& s, const std::string& when) {
        const std::vector<uint32_t> forward = walk(keys_.size() + 5);
        std::vector<uint32_t> backward = walkBack(keys_.size() + 5);
        std::reverse(backward.begin(), backward.end());
        ASSERT_EQ(forward, backward) << when;
        for (size_t i = 1; i < forward.size(); ++i) {
            const int c = compare(keys_[forward[i - 1] - 1], keys_[forward[i] - 1], s.descending);
            ASSERT_TRUE(s.unique ? c < 0 : c <= 0) << when << " at " << i;
        }
        std::vector<uint32_t> expected;
        std::set<std::string> values;
        for (uint32_t rec = 1; rec <= keys_.size(); ++rec) {
            if (!passes(s, rec)) continue;
            expected.push_back(rec);
            values.insert(keys_[rec - 1]);
        }
        if (s.unique) {
            // One key per distinct value, each held by a record that has the value.
            ASSERT_EQ(forward.size(), values.size()) << when;
            for (uint32_t rec : forward)
                ASSERT_TRUE(passes(s, rec)) << when;
        } else {
            std::vector<uint32_t> got = forward;
            std::sort(got.begin(), got.end());
            ASSERT_EQ(got, expected) << when;
        }
        const ntx::CheckResult r = check("k.ntx");
        ASSERT_TRUE(r.ok()) << when << ": " << r.faults.front();
        EXPECT_EQ(r.keyCount, forward.size());
        depth_ = r.depth;
    }

    std::mt19937 rng_;
    std::vector<std::string> keys_;
    std::vector<Value> values_;
    uint32_t depth_ = 0;
};

TEST_P(NtxTreeTest, ChangesAndAppendsKeepTheOrder) {
    const Shape s = GetParam();
    build(s);
    expectModel(s, "after the build");
    const uint32_t builtDepth = depth_;
    EXPECT_GE(builtDepth, 3u) << "the build makes a tree of three levels at least";
    for (int step = 0; step < s.steps; ++step) {
        const std::string when = "step " + std::to_string(step);
        const int op = static_cast<int>(rng_() % 10);
        if (op < 3) {
            appendRow(s);
        } else {
            const uint32_t rec = 1 + rng_() % static_cast<uint32_t>(keys_.size());
            DBGOTO(Value::integer(rec));
            setKey(s, rec, false);
        }
        if (HasFatalFailure()) return;
        expectModel(s, when);
        if (HasFatalFailure()) return;
    }
    EXPECT_TRUE(takeRaised().empty());
    // Rebuilt from the table, the order holds what the changes left.
    ASSERT_TRUE(ORDLISTREBUILD());
    expectModel(s, "after the rebuild");
}

const Shape kShapes[] = {
    {"C1", {"K", "C", 1}, 8300, 40, false, false, ""},
    {"C8", {"K", "C", 8}, 3100, 60, false, false, ""},
    {"C10", {"K", "C", 10}, 2700, 80, false, false, ""},
    {"C45", {"K", "C", 45}, 320, 150, false, false, ""},
    {"C256", {"K", "C", 256}, 30, 200, false, false, ""},
    {"C256desc", {"K", "C", 256}, 30, 200, false, true, ""},
    {"N9dec", {"K", "N", 9, 2}, 2900, 80, false, false, ""},
    {"N7neg", {"K", "N", 7, 0}, 3600, 80, false, false, ""},
    {"D8", {"K", "D", 8}, 3100, 60, false, false, ""},
    {"C10desc", {"K", "C", 10}, 2700, 80, false, true, ""},
    {"C10for", {"K", "C", 10}, 4000, 80, false, false, "NU % 3 != 0"},
    {"C45unique", {"K", "C", 45}, 700, 200, true, false, ""},
    {"C256unique", {"K", "C", 256}, 40, 200, true, false, ""},
};

// A changed record's key is found among many equal keys whether they stand in record order (as
// the build left them) or not (a key that came back goes after its equals).
TEST_F(NtxTest, AChangedKeyIsFoundAmongEqualKeysInAnyOrder) {
    ASSERT_TRUE(create("t", {{"NU", "N", 6}, {"K", "C", 10}}));
    for (int i = 1; i <= 120; ++i) {
        ASSERT_TRUE(DBAPPEND());
        ASSERT_TRUE(put("NU", Value::integer(i)));
        ASSERT_TRUE(put("K", Value::string(i % 40 == 0 ? "B" : "A")));
    }
    ASSERT_TRUE(createOrder("k.ntx", "K"));
    const auto retitle = [&](int rec, const char* key) {
        ASSERT_TRUE(DBGOTO(Value::integer(rec)));
        ASSERT_TRUE(put("K", Value::string(key)));
        ASSERT_TRUE(DBGOTO(Value::integer(1)));
    };
    retitle(10, "C");
    retitle(10, "A");  // now after every other A
    retitle(70, "C");
    retitle(10, "C");
    retitle(71, "C");
    retitle(1, "A");  // unchanged
    std::vector<uint32_t> expected;
    for (uint32_t i = 1; i <= 120; ++i)
        if (i % 40 != 0 && i != 10 && i != 70 && i != 71) expected.push_back(i);
    for (const uint32_t i : {40, 80, 120, 70, 10, 71})
        expected.push_back(i);
    EXPECT_EQ(walk(), expected);
    const ntx::CheckResult r = check("k.ntx");
    EXPECT_TRUE(r.ok()) << r.faults.front();
    EXPECT_EQ(r.keyCount, 120u);
    EXPECT_TRUE(takeRaised().empty());
}

INSTANTIATE_TEST_SUITE_P(Shapes, NtxTreeTest, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace cf::test
