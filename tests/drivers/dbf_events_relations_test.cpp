// Table events at the points where the driver fires them, and children of relations that
// catch up by record number.
#include <gtest/gtest.h>

#include "engine/commands.h"
#include "engine/table_events.h"
#include "tests/drivers/dbf_fixture.h"

namespace cf {
namespace {

// The table is filled and closed before any event is armed, because events go to the next table
// opened and the preparation must not show among them.
class DbfEventsTest : public test::DbfTest {
protected:
    void SetUp() override {
        DbfTest::SetUp();
        ASSERT_TRUE(create("t", {{"NU", "N", 4}}));
        appendNumbered(3);
        DBCLOSEAREA();
    }
    // Arms all eight events; each appends its number to fired_.
    void armEvents() {
        std::array<Value, kTableEventCount> events;
        // Slot i holds event i + 1, the number that the expectations use. The evaluators write to
        // this fixture, so they may run only while it lives.
        for (int i = 0; i < kTableEventCount; ++i)
            events[static_cast<size_t>(i)] = makeEvaluator([this, i] {
                fired_.push_back(i + 1);
                return Value();
            });
        DBSETEVENTS(events);
    }
    // Empties the list as it answers, so each expectation sees only what fired since the last
    // call.
    std::vector<int> take() { return std::exchange(fired_, {}); }
    std::vector<int> fired_;
};

TEST_F(DbfEventsTest, EachEventFiresWhereItsStepHappens) {
    armEvents();
    ASSERT_TRUE(use("t"));
    EXPECT_EQ(take(), (std::vector<int>{1, 8})) << "opened, then positioned by GoTop";
    get("NU");
    get("NU");
    EXPECT_EQ(take(), (std::vector<int>{6})) << "read once";
    // The new value stays in the record buffer; the write, and with it 7 and 4, comes only when
    // DBSKIP leaves the record.
    ASSERT_TRUE(put("NU", Value::integer(10)));
    ASSERT_TRUE(DBSKIP());
    EXPECT_EQ(take(), (std::vector<int>{7, 4, 8})) << "written, changed, positioned";
    ASSERT_TRUE(DBAPPEND());
    EXPECT_EQ(take(), (std::vector<int>{3}));
    ASSERT_TRUE(DBGOTO(Value::integer(2)));
    EXPECT_EQ(take(), (std::vector<int>{7, 8})) << "an appended record is no change";
    // Record 2 has not been read since the move, so the deletion must load it first: 6 before 5.
    ASSERT_TRUE(DBDELETE());
    EXPECT_EQ(take(), (std::vector<int>{6, 5}));
    DBCLOSEAREA();
    EXPECT_EQ(take(), (std::vector<int>{7, 2})) << "a deleted record is no change";
}

TEST_F(DbfEventsTest, OnlyTheNextTableOpenedTakesTheEvents) {
    armEvents();
    ASSERT_TRUE(create("nuevo", {{"A", "C", 1}}));
    EXPECT_TRUE(take().empty()) << "creation takes no events";
    ASSERT_TRUE(use("t"));
    take();
    ASSERT_FALSE(use("t", false, false, Value::string("OTRA"))) << "held exclusively";
    takeRaised();
    DBCLOSEALL();
    // A single 2 comes from "t"; "nuevo" took no events, and the failed opening left no table to
    // close.
    EXPECT_EQ(take(), (std::vector<int>{2}));
    ASSERT_TRUE(use("t"));
    EXPECT_TRUE(take().empty());
}

class DbfRelationsTest : public test::DbfTest {
protected:
    void SetUp() override {
        DbfTest::SetUp();
        ASSERT_TRUE(create("hijo", {{"NU", "N", 4}}));
        appendNumbered(5);
        child_ = __FSELECT0();
        ASSERT_TRUE(create("padre", {{"REF", "N", 4}}));
        for (int ref : {3, 0, 5}) {
            ASSERT_TRUE(DBAPPEND());
            ASSERT_TRUE(put("REF", Value::integer(ref)));
        }
        parent_ = __FSELECT0();
        ASSERT_TRUE(DBGOTOP());
        // The expression names no work area and only "padre" has REF, so it gives its value only
        // when evaluated with the parent selected.
        const Value byRef = makeEvaluator([] { return FIELDGET(Value::string("REF")); });
        ASSERT_TRUE(DBSETRELATION(Value::integer(child_), byRef, Value::string("REF")));
    }
    // Asking for the record number counts as a use of the child and makes it catch up. The parent
    // is selected again before returning, so that the caller's next DBSKIP moves the parent.
    int64_t childRecord() {
        DBSELECTAREA(Value::integer(child_));
        const int64_t n = __RECNO().asInteger();
        DBSELECTAREA(Value::integer(parent_));
        return n;
    }
    uint16_t child_ = 0, parent_ = 0;
};

TEST_F(DbfRelationsTest, TheChildFollowsItsParentByRecordNumber) {
    EXPECT_EQ(childRecord(), 3);
    ASSERT_TRUE(DBSKIP());
    // The child has 5 records, so its empty record is number 6.
    EXPECT_EQ(childRecord(), 6) << "0 leads to the empty record";
    ASSERT_TRUE(DBSKIP());
    EXPECT_EQ(childRecord(), 5);
    DBSELECTAREA(Value::integer(child_));
    EXPECT_TRUE(__FOUND());
    EXPECT_EQ(get("NU").asInteger(), 5);
    DBSELECTAREA(Value::integer(parent_));
    ASSERT_TRUE(DBSKIP());
    EXPECT_TRUE(__EOF());
    EXPECT_EQ(childRecord(), 6) << "a parent at its end leaves the child on the empty record";
}

TEST_F(DbfRelationsTest, TheChildIsRepositionedOnlyWhenUsed) {
    DBSELECTAREA(Value::integer(child_));
    ASSERT_TRUE(DBGOTO(Value::integer(1)));
    DBSELECTAREA(Value::integer(parent_));
    ASSERT_TRUE(DBSKIP(Value::integer(2)));
    DBSELECTAREA(Value::integer(child_));
    // The member is read directly, since __RECNO() would carry out the pending move and hide that
    // it had been put off.
    EXPECT_EQ(current()->currentRecord, 1u) << "only marked";
    EXPECT_NE(current()->pendingRelation, nullptr);
    EXPECT_EQ(get("NU").asInteger(), 5);
    EXPECT_EQ(current()->pendingRelation, nullptr);
}

TEST_F(DbfRelationsTest, ClearingTheRelationCatchesTheChildUp) {
    // The parent is now on record 3, whose REF is 5, and the child is only marked. Clearing must
    // finish that move first, or the child would stay on its old record with nothing left to bring
    // it along.
    ASSERT_TRUE(DBSKIP(Value::integer(2)));
    DBCLEARREL();
    DBSELECTAREA(Value::integer(child_));
    EXPECT_EQ(current()->pendingRelation, nullptr);
    EXPECT_EQ(current()->currentRecord, 5u);
    DBCLOSEAREA();
    DBSELECTAREA(Value::integer(parent_));
    EXPECT_EQ(DBRELATION(Value::integer(1)), Value::string(""));
}

}  // namespace
}  // namespace cf
