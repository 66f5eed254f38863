// Key numbers, key counts and key goto of any tag of a work area, relations whose child
// follows its controlling order, and the progress evaluator of a creation: tags made with
// ORDCREATE over a table, answers checked against orders computed here from the records.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "drivers/cdx/cdx_module.h"
#include "drivers/cdx/order_list.h"
#include "engine/commands.h"
#include "engine/method_table.h"
#include "tests/drivers/dbf_fixture.h"

namespace cf::test {
namespace {

constexpr int kRecords = 400;

// The fixture builds one shuffled table with three tags: NU by number, BIG by title for numbers
// above 100, and TN by title, which is created last and controls. SetUp keeps a copy of the data
// in titles_ and numbers_, so the tests compare the driver's answers with a plain sort of the same
// values.
class CdxQueriesTest : public DbfTest {
protected:
    void SetUp() override {
        driver_ = "DBFCDX";
        DbfTest::SetUp();
        ASSERT_TRUE(create("films", {{"NU", "N", 6}, {"TN", "C", 8}}));
        std::mt19937 rng(77);
        std::vector<int> numbers(kRecords);
        // The numbers are a permutation of 1 to kRecords without duplicates. A record's place in
        // NU therefore equals its number, and NU > 100 holds for exactly 300 of the 400 records.
        std::iota(numbers.begin(), numbers.end(), 1);
        std::shuffle(numbers.begin(), numbers.end(), rng);
        for (int i = 0; i < kRecords; ++i) {
            std::string title;
            // The bound is drawn again on each pass. Passes 0 to 2 succeed whatever is drawn and
            // pass 6 cannot, since the bound is at most 6, so a title has 3 to 6 letters from A to
            // F.
            for (int n = 0; n < 3 + static_cast<int>(rng() % 4); ++n)
                title.push_back(static_cast<char>('A' + rng() % 6));
            titles_.push_back(title);
            numbers_.push_back(numbers[i]);
            ASSERT_TRUE(DBAPPEND());
            ASSERT_TRUE(put("NU", Value::integer(numbers[i])));
            ASSERT_TRUE(put("TN", Value::string(title)));
        }
        ASSERT_TRUE(DBCOMMIT());
        ASSERT_TRUE(ORDCREATE(Value(), Value::string("NU"), Value::string("NU")));
        // This condition belongs to the creation of BIG. The conditions are set again below,
        // without a text, before TN is created; if this one carried over, TN would lack 100 keys.
        ASSERT_TRUE(ORDCONDSET({Value::string("NU > 100"), Value(), Value(), Value(), Value(),
                                Value(), Value(), Value(), Value(), Value(), Value(), Value(),
                                Value::logical(true)}));
        ASSERT_TRUE(ORDCREATE(Value(), Value::string("BIG"), Value::string("TN")));
        ASSERT_TRUE(
            ORDCONDSET({Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value(),
                        Value(), Value(), Value(), Value(), Value::logical(true)}));
        ASSERT_TRUE(ORDCREATE(Value(), Value::string("TN"), Value::string("TN")));
        // The tests call DBGOTOP, DBSKIP and ORDKEYNO without setting a focus first, so they
        // depend on the last tag created being the controlling one.
        ASSERT_EQ(ORDNAME().asString(), "TN");
    }

    // Record numbers in an order: by title (upper-case letters only: byte order is the
    // collated order), then record number.
    std::vector<uint32_t> byTitle(const std::function<bool(uint32_t)>& keep = {}) const {
        std::vector<uint32_t> recs;
        for (uint32_t r = 1; r <= kRecords; ++r) {
            if (!keep || keep(r)) recs.push_back(r);
        }
        // The sort has to be stable: the records go in by ascending number and the comparison sees
        // titles alone, so equal titles keep the record order that the tag gives them.
        std::stable_sort(recs.begin(), recs.end(),
                         [&](uint32_t a, uint32_t b) { return titles_[a - 1] < titles_[b - 1]; });
        return recs;
    }
    std::vector<uint32_t> byNumber() const {
        std::vector<uint32_t> recs(kRecords);
        std::iota(recs.begin(), recs.end(), 1u);
        std::sort(recs.begin(), recs.end(),
                  [&](uint32_t a, uint32_t b) { return numbers_[a - 1] < numbers_[b - 1]; });
        return recs;
    }
    // The place counts from 1, and 0 means that the record is not in the order. ORDKEYNO is
    // expected to answer in the same way, so the two can be compared directly.
    static int64_t placeOf(const std::vector<uint32_t>& order, uint32_t rec) {
        const auto it = std::find(order.begin(), order.end(), rec);
        return it == order.end() ? 0 : it - order.begin() + 1;
    }
    uint32_t recno() const { return static_cast<uint32_t>(__RECNO().asInteger()); }

    // Both vectors are indexed by record number less one, because record numbers start at 1.
    std::vector<std::string> titles_;
    std::vector<int> numbers_;
};

TEST_F(CdxQueriesTest, ItsOwnTableHoldsExactlyTheOrderOperations) {
    const Slot own[] = {Slot::GoBottom,
                        Slot::Goto,
                        Slot::GoTop,
                        Slot::Seek,
                        Slot::SkipRaw,
                        Slot::Flush,
                        Slot::GoCold,
                        Slot::GoHot,
                        Slot::Close,
                        Slot::StructSize,
                        Slot::SysName,
                        Slot::Pack,
                        Slot::Sort,
                        Slot::Zap,
                        Slot::ForceRel,
                        Slot::OrderListAdd,
                        Slot::OrderListClear,
                        Slot::OrderListFocus,
                        Slot::OrderListRebuild,
                        Slot::OrderCondition,
                        Slot::OrderCreate,
                        Slot::OrderDestroy,
                        Slot::OrderInfo};
    const MethodTable& table = __cdxOwnTable();
    int filled = 0;
    for (int slot = 0; slot < kSlotCount; ++slot)
        filled += table.has(slot) ? 1 : 0;
    // The list names each slot once, so an extra slot in the table fails this count, while a
    // missing one is reported by name in the loop below.
    EXPECT_EQ(filled, static_cast<int>(std::size(own)));
    for (Slot slot : own)
        EXPECT_TRUE(table.has(static_cast<int>(slot))) << slotName(static_cast<int>(slot));
}

TEST_F(CdxQueriesTest, KeyNumberAndCountOfATagThatIsNotControlling) {
    const auto numberOrder = byNumber();
    const auto bigOrder = byTitle([this](uint32_t r) { return numbers_[r - 1] > 100; });
    const auto titleOrder = byTitle();
    ASSERT_TRUE(DBGOTOP());
    // From the first key, 57 steps lead to index 57 of the computed order, which is key number 58.
    ASSERT_TRUE(DBSKIP(Value::integer(57)));
    const uint32_t r = recno();
    ASSERT_EQ(r, titleOrder[57]);
    EXPECT_EQ(ORDKEYNO(Value::string("NU")).asInteger(), placeOf(numberOrder, r));
    // If the record's number is 100 or less, BIG has no key for it and both sides are 0.
    EXPECT_EQ(ORDKEYNO(Value::string("BIG")).asInteger(), placeOf(bigOrder, r));
    EXPECT_EQ(ORDKEYCOUNT(Value::string("BIG")).asInteger(), static_cast<int64_t>(bigOrder.size()));
    EXPECT_EQ(ORDKEYCOUNT(Value::string("NU")).asInteger(), kRecords);
    EXPECT_EQ(ORDKEYNO().asInteger(), 58);
    // The work area stays where it was, along its own order.
    EXPECT_EQ(recno(), r);
    EXPECT_EQ(ORDNAME().asString(), "TN");
    // Steps in both directions show that asking about NU and BIG left the TN cursor alone: index
    // 57 moves to 58, then two back to 56.
    ASSERT_TRUE(DBSKIP(Value::integer(1)));
    EXPECT_EQ(recno(), titleOrder[58]);
    ASSERT_TRUE(DBSKIP(Value::integer(-2)));
    EXPECT_EQ(recno(), titleOrder[56]);
    // In natural order every count is the record count.
    ORDSETFOCUS(Value::integer(0));
    // BIG still holds 300 keys, yet the answer is 400. The key number below is also 400, whatever
    // the record's place in NU.
    EXPECT_EQ(ORDKEYCOUNT(Value::string("BIG")).asInteger(), kRecords);
    EXPECT_EQ(ORDKEYNO(Value::string("NU")).asInteger(), kRecords);
}

TEST_F(CdxQueriesTest, WithATopScopeAndAFilterOnlyRecordsThatPassAreCounted) {
    ORDSCOPE(Value::integer(0), Value::string("C"));
    ASSERT_TRUE(DBSETFILTER(
        makeEvaluator([this] { return Value::logical(get("NU").asInteger() % 3 == 0); }),
        Value::string("NU % 3 = 0")));
    const auto passing =
        byTitle([this](uint32_t r) { return titles_[r - 1] >= "C" && numbers_[r - 1] % 3 == 0; });
    ASSERT_FALSE(passing.empty());
    EXPECT_EQ(ORDKEYCOUNT().asInteger(), static_cast<int64_t>(passing.size()));
    ASSERT_TRUE(DBGOTOP());
    EXPECT_EQ(recno(), passing[0]);
    ASSERT_TRUE(DBSKIP(Value::integer(9)));
    // Filtered keys take no number: nine skips from the first passing key give 10, however many
    // rejected keys lie between.
    EXPECT_EQ(ORDKEYNO().asInteger(), 10);
    EXPECT_EQ(recno(), passing[9]);
    // Without the top scope the count runs over the leaves from the first passing key to
    // the last one, every key between them counted.
    ORDSCOPE(Value::integer(0));
    const auto all = byTitle();
    const auto first =
        std::find_if(all.begin(), all.end(), [&](uint32_t r) { return numbers_[r - 1] % 3 == 0; });
    const auto last = std::find_if(all.rbegin(), all.rend(),
                                   [&](uint32_t r) { return numbers_[r - 1] % 3 == 0; });
    // The distance from a reverse iterator to rend is the element's index plus one. With the first
    // passing key at index 2 and the last at 397, the count is 398 - 2 = 396, rejected keys
    // between them included.
    EXPECT_EQ(ORDKEYCOUNT().asInteger(), (all.rend() - last) - (first - all.begin()));
}

TEST_F(CdxQueriesTest, KeyGotoGoesToTheKthKeyWithinTheScopes) {
    ORDSCOPE(Value::integer(0), Value::string("B"));
    ORDSCOPE(Value::integer(1), Value::string("D"));
    // The bottom scope works as a prefix: "DFA" sorts after "D" as a string but lies within the
    // scope, so just the first letter is compared with it.
    const auto inScope = byTitle([this](uint32_t r) {
        const std::string& s = titles_[r - 1];
        return s >= "B" && s.substr(0, 1) <= "D";
    });
    ASSERT_GT(inScope.size(), 20u);
    const int64_t n = static_cast<int64_t>(inScope.size());
    const struct {
        int64_t k;
        uint32_t expected;  // 0: end of file
    } cases[] = {{1, inScope[0]}, {7, inScope[6]}, {n, inScope[n - 1]},
                 {n + 1, 0},      {0, 0},          {-3, 0}};
    // Places count from 1 within the scopes. Zero, a negative place and n + 1 all lead to end of
    // file, not to the nearest key.
    for (const auto& c : cases) {
        ORDKEYGOTO(Value::integer(c.k));
        if (c.expected == 0) {
            EXPECT_TRUE(__EOF()) << c.k;
        } else {
            EXPECT_EQ(recno(), c.expected) << c.k;
            EXPECT_EQ(ORDKEYNO().asInteger(), c.k);
            // The cursor follows: the next skip continues from the key reached.
            if (c.k < n) {
                // Since k counts from 1, inScope[k] is the key after the one reached: from place 7
                // the skip goes to index 7, the eighth key. The last key has no successor, hence
                // the guard.
                ASSERT_TRUE(DBSKIP(Value::integer(1)));
                EXPECT_EQ(recno(), inScope[c.k]) << c.k;
            }
        }
    }
    // Key goto in a tag that is not controlling, named through its order number.
    ORDSCOPE(Value::integer(0));
    ORDSCOPE(Value::integer(1));
    DBORDERINFO(Value::integer(3), Value(), Value::string("NU"), Value::integer(5));
    EXPECT_EQ(numbers_[recno() - 1], 5);
    ASSERT_TRUE(DBSKIP(Value::integer(1)));
    const auto titles = byTitle();
    // placeOf counts from 1, so used as an index it names the record that follows in title order.
    EXPECT_EQ(recno(), titles[placeOf(titles, byNumber()[4])]) << "the skip runs along TN";
}

TEST_F(CdxQueriesTest, ARelationIntoAnOrderedChildSeeksTheParentsValue) {
    // The child's area number has to be taken now, because create makes the new table's area the
    // current one.
    const uint16_t child = static_cast<uint16_t>(current()->uiArea);
    ASSERT_TRUE(create("rents", {{"FI", "C", 8}}));
    // Titles use the letters A to F, so "ZZZ" matches none, while the other two are known to
    // exist.
    const std::vector<std::string> wanted = {titles_[10], "ZZZ", titles_[200]};
    for (const std::string& w : wanted) {
        ASSERT_TRUE(DBAPPEND());
        ASSERT_TRUE(put("FI", Value::string(w)));
    }
    ASSERT_TRUE(DBCOMMIT());
    const uint16_t parent = static_cast<uint16_t>(current()->uiArea);
    ASSERT_TRUE(DBSETRELATION(Value::integer(child), makeEvaluator([this] { return get("FI"); }),
                              Value::string("FI")));
    const auto titleOrder = byTitle();
    // The loop runs one past the last parent record: with three parents, p = 4 puts the parent at
    // end of file.
    for (uint32_t p = 1; p <= wanted.size() + 1; ++p) {
        ASSERT_TRUE(DBGOTO(Value::integer(p)));
        DBSELECTAREA(Value::integer(child));
        if (p == 2 || p == 4) {
            EXPECT_TRUE(__EOF()) << p << (p == 2 ? ": no such title" : ": the parent at end");
            EXPECT_FALSE(__FOUND()) << p;
        } else {
            ASSERT_FALSE(__EOF()) << p;
            // The field is padded, so only its leading part is compared. A longer title with the
            // same beginning would pass here; the record comparison below rules that out.
            EXPECT_EQ(get("TN").asString().substr(0, wanted[p - 1].size()), wanted[p - 1]);
            // The first key of the title, as a seek finds it.
            const auto first = std::find_if(titleOrder.begin(), titleOrder.end(), [&](uint32_t r) {
                return titles_[r - 1] == wanted[p - 1];
            });
            EXPECT_EQ(recno(), *first);
            EXPECT_TRUE(__FOUND());
        }
        DBSELECTAREA(Value::integer(parent));
    }
}

TEST_F(CdxQueriesTest, TheProgressEvaluatorRunsEveryNRecordsAndMayStopTheBuild) {
    const struct {
        int every;
        int stopAtCall;  // 0: never answers false
        int calls;       // counted: the visits, then once on the empty record
        int64_t keys;
    } cases[] = {
        {10, 0, kRecords / 10 + 1, kRecords}, {0, 0, kRecords + 1, kRecords},
        {-4, 0, kRecords + 1, kRecords},      {7, 3, 4, 0},
        {kRecords + 1, 0, 1, kRecords},
    };
    // An interval of 10 gives 40 visits and the closing call, 41 in all. Zero and negative
    // intervals visit each record, giving 401, and an interval above the record count leaves just
    // the closing call.
    for (const auto& c : cases) {
        int calls = 0;
        int onEmpty = 0;
        const Value eval = makeEvaluator([&] {
            ++calls;
            if (__EOF()) ++onEmpty;
            // With stopAtCall 3 the first two calls answer true and the third false, so the build
            // stops there and the closing call is the fourth.
            return Value::logical(c.stopAtCall == 0 || calls < c.stopAtCall);
        });
        std::vector<Value> args(15);
        args[4] = eval;
        args[5] = Value::integer(c.every);
        args[12] = Value::logical(true);
        ASSERT_TRUE(ORDCONDSET(args));
        ASSERT_TRUE(ORDCREATE(Value(), Value::string("EV"), Value::string("TN")));
        EXPECT_EQ(calls, c.calls) << c.every;
        EXPECT_EQ(onEmpty, 1) << c.every;
        // A stopped build still counts as a successful creation, but its tag is left without keys.
        EXPECT_EQ(ORDKEYCOUNT().asInteger(), c.keys) << c.every;
        // The conditions went with the creation.
        calls = 0;
        ASSERT_TRUE(ORDCREATE(Value(), Value::string("EW"), Value::string("TN")));
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(ORDKEYCOUNT().asInteger(), kRecords);
    }
    // A rebuild runs it too, for every tag, and a false answer empties each one.
    int calls = 0;
    std::vector<Value> args(15);
    // Odd calls answer false and even ones true. The first call for a tag stops its build and the
    // second is the closing one, so the next tag starts on an odd call again.
    args[4] = makeEvaluator([&] { return Value::logical(++calls % 2 == 0); });
    args[5] = Value::integer(1);
    ASSERT_TRUE(ORDCONDSET(args));
    // The number of tags is asked for because the loop above has created EV and EW five times
    // each.
    const int64_t tags = DBORDERINFO(Value::integer(9)).asInteger();
    ASSERT_TRUE(ORDLISTREBUILD());
    EXPECT_EQ(calls, static_cast<int>(2 * tags)) << "each tag: one stopping call, one closing";
    EXPECT_EQ(ORDKEYCOUNT().asInteger(), 0);
}

TEST_F(CdxQueriesTest, AKeyThatNamesACharacterFieldIsCopiedFromTheRecord) {
    const struct {
        const char* text;
        int field;
    } cases[] = {{"TN", 1},         {" tn ", 1},   {"Field->TN", 1},
                 {"_FIELD->tn", 1}, {"NU", -1},    {"UPPER(TN)", -1},
                 {"FILMS->TN", -1}, {"TN+TN", -1}, {"FIELD->XX", -1}};
    // Answers are field positions from 0, so TN is 1. Case, outer blanks and the two field
    // prefixes make no difference; a numeric field, an expression, the table's own alias and an
    // unknown name give -1.
    for (const auto& c : cases)
        EXPECT_EQ(cdx::keyFieldOf(current(), c.text), c.field) << c.text;
}

}  // namespace
}  // namespace cf::test
