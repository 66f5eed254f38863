// Positioning by record number, skipping, and the empty record.
#include <gtest/gtest.h>

#include "engine/commands.h"
#include "engine/settings.h"
#include "tests/drivers/dbf_fixture.h"

namespace cf {
namespace {

// A record number alone cannot tell the empty record from a real one, so the tests compare it
// together with both flags.
struct Position {
    int64_t recNo;
    bool bof, eof;
    bool operator==(const Position&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Position& p) {
    return out << "{" << p.recNo << ", " << p.bof << ", " << p.eof << "}";
}

Position here() {
    return {__RECNO().asInteger(), __BOF(), __EOF()};
}

class DbfNavigationTest : public test::DbfTest {
protected:
    void SetUp() override {
        DbfTest::SetUp();
        // One field of each of five types, so that the empty record can be checked for the blank
        // value of each.
        ASSERT_TRUE(create(
            "t", {{"NU", "N", 4}, {"TN", "C", 3}, {"F", "D", 8}, {"L", "L", 1}, {"M", "M", 10}}));
    }
};

TEST_F(DbfNavigationTest, AnEmptyTableRestsOnTheEmptyRecord) {
    // Closed and reopened to see where opening itself leaves an empty table: on record 1, one past
    // the last, with both flags set.
    DBCLOSEAREA();
    ASSERT_TRUE(use("t"));
    EXPECT_EQ(here(), (Position{1, true, true}));
    EXPECT_TRUE(DBSKIP());
    EXPECT_EQ(here(), (Position{1, false, true})) << "a forward skip clears BOF";
    EXPECT_TRUE(DBGOBOTTOM());
    EXPECT_EQ(here(), (Position{1, true, true}));
}

// With three records, the empty record is number 4. Zero, negative and too large numbers all end
// there with BOF and EOF both set, and so does 4 itself; DBGOTO still answers true.
TEST_F(DbfNavigationTest, RecordNumbersOutsideTheTableLandOnTheEmptyRecord) {
    appendNumbered(3);
    for (const Value& target :
         {Value::integer(0), Value::integer(8), Value::integer(-2), Value::integer(4)}) {
        ASSERT_TRUE(DBGOTO(target));
        EXPECT_EQ(here(), (Position{4, true, true})) << target.asInteger();
        EXPECT_EQ(get("NU").asInteger(), 0);
        EXPECT_EQ(get("TN").asString(), "   ");
        EXPECT_EQ(get("F"), Value::date(0));
        EXPECT_EQ(get("L"), Value::logical(false));
        EXPECT_EQ(get("M"), Value::memo(""));
        EXPECT_FALSE(__DELETED());
    }
    // Changing the empty record changes nothing and raises nothing.
    EXPECT_TRUE(put("TN", Value::string("zzz")));
    EXPECT_TRUE(DBDELETE());
    EXPECT_FALSE(__DELETED());
    EXPECT_EQ(get("TN").asString(), "   ");
    EXPECT_EQ(__LASTREC().asInteger(), 3);
    EXPECT_TRUE(takeRaised().empty());
}

// Going past the end rests on the empty record, number 6, with EOF; going past the start stays on
// record 1 with BOF. A skip back from the empty record reaches record 5, and a skip of 0 leaves
// the position alone.
TEST_F(DbfNavigationTest, SkippingStopsAtBothEnds) {
    appendNumbered(5);
    struct Step {
        int start;  // 0: the empty record
        int count;
        Position after;
    };
    const std::vector<Step> steps = {
        {1, -1, {1, true, false}},  {5, 1, {6, false, true}},   {0, 1, {6, false, true}},
        {0, -1, {5, false, false}}, {1, 3, {4, false, false}},  {4, -10, {1, true, false}},
        {2, 0, {2, false, false}},  {3, 100, {6, false, true}},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(DBGOTO(Value::integer(s.start == 0 ? 6 : s.start)));
        ASSERT_TRUE(DBSKIP(Value::integer(s.count)));
        EXPECT_EQ(here(), s.after) << "from " << s.start << " by " << s.count;
        // On the empty record there is no number to compare; elsewhere NU proves that the record's
        // data moved along with its number.
        if (!__EOF()) {
            EXPECT_EQ(get("NU").asInteger(), s.after.recNo);
        }
    }
}

// With 1, 2 and 4 deleted and hidden, just 3 and 5 are visited, and a skip counts visible records:
// one step from 3 leads to 5.
TEST_F(DbfNavigationTest, HiddenDeletedRecordsAreSkipped) {
    appendNumbered(5);
    for (int n : {1, 2, 4}) {
        ASSERT_TRUE(DBGOTO(Value::integer(n)));
        ASSERT_TRUE(DBDELETE());
    }
    settings().deleted = true;
    ASSERT_TRUE(DBGOTOP());
    EXPECT_EQ(here(), (Position{3, false, false}));
    ASSERT_TRUE(DBSKIP());
    EXPECT_EQ(here(), (Position{5, false, false}));
    ASSERT_TRUE(DBSKIP(Value::integer(-1)));
    EXPECT_EQ(here(), (Position{3, false, false}));
    ASSERT_TRUE(DBSKIP(Value::integer(-1)));
    // Nothing visible lies before record 3, so the skip back returns to it with BOF set instead of
    // stopping on hidden record 1.
    EXPECT_EQ(here(), (Position{3, true, false}));
    ASSERT_TRUE(DBGOBOTTOM());
    EXPECT_EQ(here(), (Position{5, false, false}));
    // Positioning by number still reaches records that are hidden or about to be. Once these two
    // are deleted no visible record is left, and DBGOTOP ends with both flags set, as in an empty
    // table.
    for (int n : {3, 5}) {
        ASSERT_TRUE(DBGOTO(Value::integer(n)));
        ASSERT_TRUE(DBDELETE());
    }
    ASSERT_TRUE(DBGOTOP());
    EXPECT_TRUE(__BOF());
    EXPECT_TRUE(__EOF());
    settings().deleted = false;
}

TEST_F(DbfNavigationTest, AFilterHidesRecords) {
    appendNumbered(6);
    // The condition reads NU from whichever record is current when it is evaluated, so it has to
    // run with the candidate record in place. DBGOTOP comes before the loop so that the walk
    // starts on a record that passes.
    Value even = makeEvaluator(
        [] { return Value::logical(FIELDGET(Value::string("NU")).asInteger() % 2 == 0); });
    ASSERT_TRUE(DBSETFILTER(even, Value::string("NU % 2 = 0")));
    ASSERT_TRUE(DBGOTOP());
    std::vector<int64_t> seen;
    while (!__EOF()) {
        seen.push_back(get("NU").asInteger());
        ASSERT_TRUE(DBSKIP());
    }
    EXPECT_EQ(seen, (std::vector<int64_t>{2, 4, 6}));
}

// The string "2" is refused rather than converted, though record 2 exists, and the failed call
// leaves the position on record 1.
TEST_F(DbfNavigationTest, RecordIdentitiesMustBeNumbers) {
    appendNumbered(2);
    ASSERT_TRUE(DBGOTO(Value::integer(1)));
    EXPECT_FALSE(DBGOTO(Value::string("2")));
    EXPECT_EQ(takeRaised(), (std::vector<test::Raised>{{33, 1020}}));
    EXPECT_EQ(__RECNO().asInteger(), 1);
}

}  // namespace
}  // namespace cf
