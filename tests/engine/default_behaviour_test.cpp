// The default work-area methods at work: skipping over hidden records, evaluating over a
// scope, relations, field and work-area information. Over the tests' in-memory driver.
#include <gtest/gtest.h>

#include "engine/area.h"
#include "engine/commands.h"
#include "engine/default_methods.h"
#include "engine/engine.h"
#include "engine/names.h"
#include "engine/registry.h"
#include "engine/settings.h"
#include "engine/workareas.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/memory_driver.h"

namespace cf {
namespace {

// Every test starts with the nine-record table t9 open in work area 1. NU holds the record's own
// number, so an expected field value can be read straight off a record number, and FE is the same
// date throughout. Errors raised along the way are gathered in seen_ instead of reaching the
// default handler.
class DefaultBehaviourTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        test::startEngineWithMemoryDriver();
        ERRORBLOCK(test::recordingHandler(&seen_));
        std::vector<std::vector<Value>> rows;
        for (int i = 1; i <= 9; ++i)
            rows.push_back({Value::integer(i, 10), Value::date(2454529)});
        test::makeMemoryTable(
            "t9", {{"NU", FieldType::Numeric, 0, 10, 0}, {"FE", FieldType::Date, 0, 8, 0}}, rows);
        ASSERT_TRUE(DBUSEAREA(Value::logical(true), Value(), Value::string("t9")));
    }
    void TearDown() override {
        // The engine stops before the tables are cleared, so that areas still open do not outlive
        // the rows behind them.
        engineStop();
        test::memoryTables().clear();
        EngineTest::TearDown();
    }
    int64_t recno() { return __RECNO().asInteger(); }
    // Moves the record pointer to each record it deletes, so a test has to position the area again
    // before it relies on the current record.
    void deleteRecords(std::initializer_list<int> numbers) {
        for (int n : numbers) {
            DBGOTO(Value::integer(n));
            DBDELETE();
        }
    }
    std::vector<ErrorObject> seen_;
};

Value filterOf(std::function<Value()> f) {
    return makeEvaluator(std::move(f));
}

TEST_F(DefaultBehaviourTest, FilterYieldingANumberShowsEveryRecord) {
    // The number 0 does not count as false here: the filter hides nothing and all nine records are
    // visited. Its text is still kept and returned by DBFILTER.
    DBSETFILTER(filterOf([] { return Value::integer(0); }), Value::string("0"));
    DBGOTOP();
    int visited = 0;
    while (!__EOF()) {
        ++visited;
        DBSKIP();
    }
    EXPECT_EQ(visited, 9);
    EXPECT_EQ(DBFILTER(), Value::string("0"));
}

TEST_F(DefaultBehaviourTest, FilterHidingEverythingLeavesBofAndEof) {
    DBSETFILTER(filterOf([] { return Value::logical(false); }));
    // With no visible record to rest on, going to the top or the bottom sets both BOF and EOF. A
    // further skip stays at the end.
    DBGOTOP();
    EXPECT_TRUE(__BOF());
    EXPECT_TRUE(__EOF());
    DBSKIP(Value::integer(1));
    EXPECT_TRUE(__EOF());
    // Nine records put the empty record after the last one at number 10.
    EXPECT_EQ(recno(), 10);
    DBGOBOTTOM();
    EXPECT_TRUE(__BOF());
    EXPECT_TRUE(__EOF());
}

// FIELDGET without an alias reads the current work area. The default methods must therefore select
// the filter's own area while it runs and put the previous one back afterwards, or the filter
// would look for NU in area 5.
TEST_F(DefaultBehaviourTest, FilterIsEvaluatedWithItsAreaSelected) {
    // Seen from another current work area, the filter still reads its own table.
    DBSETFILTER(filterOf(
        [] { return Value::logical(FIELDGET(Value::string("NU")).asInteger() % 3 == 0); }));
    DBSELECTAREA(Value::integer(5));
    Area* t9 = areaByNumber(1);
    // The slots are called directly on t9 because commands such as DBGOTOP would act on area 5,
    // which is the current one.
    call<Slot::GoTop>(t9);
    std::vector<int64_t> shown;
    while (!t9->fEof) {
        Value r;
        call<Slot::RecNo>(t9, &r);
        shown.push_back(r.asInteger());
        call<Slot::Skip>(t9, 1);
    }
    EXPECT_EQ(shown, (std::vector<int64_t>{3, 6, 9}));
    // Area 5 is still current after all the filter evaluations, which proves that the selection
    // was restored.
    EXPECT_EQ(__FSELECT0(), 5);
}

TEST_F(DefaultBehaviourTest, DeletedRecordsHiddenWhenTheSettingIsOn) {
    // This leaves 3, 4, 6, 7 and 8 visible. Skipping 2 from record 3 counts visible records only,
    // so it passes 4, steps over 5 and lands on 6.
    deleteRecords({1, 2, 5, 9});
    settings().deleted = true;
    DBGOTOP();
    EXPECT_EQ(recno(), 3);
    DBSKIP(Value::integer(2));
    EXPECT_EQ(recno(), 6);
    DBGOBOTTOM();
    EXPECT_EQ(recno(), 8);
    // Only four visible records lie before 8, so skipping back 10 runs out of them. The area then
    // returns to record 3 with BOF set, and EOF stays clear.
    DBSKIP(Value::integer(-10));
    EXPECT_EQ(recno(), 3);  // rests on the first visible record
    EXPECT_TRUE(__BOF());
    EXPECT_FALSE(__EOF());
    // With these five gone too, all nine records are deleted and the area behaves like one whose
    // filter hides everything.
    deleteRecords({3, 4, 6, 7, 8});
    DBGOTOP();
    EXPECT_TRUE(__BOF());
    EXPECT_TRUE(__EOF());
}

TEST_F(DefaultBehaviourTest, SkipBackwardsPastTheFirstRecord) {
    settings().deleted = true;  // so that skipping goes through the default Skip
    DBGOTO(Value::integer(1));
    // Record 1 has nothing before it, so the pointer stays there and only BOF tells that the skip
    // failed.
    DBSKIP(Value::integer(-1));
    EXPECT_EQ(recno(), 1);
    EXPECT_TRUE(__BOF());
    EXPECT_FALSE(__EOF());
    DBGOTO(Value::integer(9));
    DBSKIP(Value::integer(1));
    EXPECT_TRUE(__EOF());
    EXPECT_FALSE(__BOF());
    // Skipping on from the end does not advance any further: the record number stays at 10.
    DBSKIP(Value::integer(1));
    EXPECT_TRUE(__EOF());
    EXPECT_EQ(recno(), 10);
}

TEST_F(DefaultBehaviourTest, EvaluatingOverAScope) {
    // A nil next, record or rest means that this part of the scope was not given. The handled list
    // must match in order as well as in content.
    struct Case {
        const char* what;
        int start;
        Value next, record, rest;
        bool whileBelow7;
        std::vector<int64_t> handled;
        bool eofAfter;
    };
    // "Next 3" from record 8 handles 8 and 9 and then meets the end, so EOF is set, while "next 2"
    // from 4 stops after 5 without reaching it. Without any scope the starting record is ignored
    // and evaluation begins at record 1. A while condition alone keeps the starting record: from 5
    // it handles 5 and 6, then stops at 7, where the condition fails.
    const Case cases[] = {
        {"next 3 from record 8", 8, Value::integer(3), {}, {}, false, {8, 9}, true},
        {"next 0", 4, Value::integer(0), {}, {}, false, {}, false},
        {"next 2 from 4", 4, Value::integer(2), {}, {}, false, {4, 5}, false},
        {"record 6", 2, {}, Value::integer(6), {}, false, {6}, false},
        {"rest from 7", 7, {}, {}, Value::logical(true), false, {7, 8, 9}, true},
        {"while from 5", 5, {}, {}, {}, true, {5, 6}, false},
        {"all", 5, {}, {}, {}, false, {1, 2, 3, 4, 5, 6, 7, 8, 9}, true},
    };
    for (const Case& c : cases) {
        // Each case positions the area itself, because the previous evaluation left it elsewhere,
        // possibly at the end.
        DBGOTO(Value::integer(c.start));
        std::vector<int64_t> handled;
        Value body = makeEvaluator([&] {
            handled.push_back(__RECNO().asInteger());
            return Value();
        });
        Value whileBelow7 =
            c.whileBelow7 ? makeEvaluator([] { return Value::logical(__RECNO().asInteger() < 7); })
                          : Value();
        EXPECT_TRUE(DBEVAL(body, Value(), whileBelow7, c.next, c.record, c.rest)) << c.what;
        EXPECT_EQ(handled, c.handled) << c.what;
        EXPECT_EQ(__EOF(), c.eofAfter) << c.what;
    }
}

TEST_F(DefaultBehaviourTest, EvaluatingOneRecordIgnoresTheDeletedSetting) {
    deleteRecords({4});
    settings().deleted = true;
    std::vector<int64_t> handled;
    Value body = makeEvaluator([&] {
        handled.push_back(__RECNO().asInteger());
        return Value();
    });
    // Naming a record goes straight to it and does not skip, so record 4 is handled although it is
    // deleted and the setting is on.
    DBEVAL(body, Value(), Value(), Value(), Value::integer(4));
    EXPECT_EQ(handled, std::vector<int64_t>{4});
    handled.clear();
    // The second argument chooses which of the visited records reach the body. The even numbers
    // are 2, 4, 6 and 8, and 4 never comes up.
    DBEVAL(body, makeEvaluator([] { return Value::logical(__RECNO().asInteger() % 2 == 0); }));
    EXPECT_EQ(handled, (std::vector<int64_t>{2, 6, 8}));  // 4 is hidden while skipping
}

TEST_F(DefaultBehaviourTest, RelationsPositionTheChildAndComeOffWhenItCloses) {
    // The same table is opened a second time, in area 2 and under its own alias, so parent and
    // child keep separate record pointers over the same rows.
    ASSERT_TRUE(
        DBUSEAREA(Value::logical(true), Value(), Value::string("t9"), Value::string("hijo")));
    DBSELECTAREA(Value::integer(1));
    // The child follows the parent's record number times two.
    Value rel =
        makeEvaluator([] { return Value::integer(FIELDGET(Value::string("NU")).asInteger() * 2); });
    ASSERT_TRUE(DBSETRELATION(Value::string("hijo"), rel, Value::string("NU*2")));
    // The child may be named by alias or by area number; both relations lead to area 2.
    ASSERT_TRUE(DBSETRELATION(Value::integer(2), rel, Value::string("segunda")));
    DBGOTO(Value::integer(3));
    // Parent record 3 has NU 3, the relation yields 6, and the child stands on record 6, whose NU
    // is 6.
    EXPECT_EQ(FIELDGET(Value::string("NU"), Value::string("hijo")).asInteger(), 6);
    DBGOTO(Value::integer(7));  // 14 is past the end: the child is on its empty record
    DBSELECTAREA(Value::integer(2));
    EXPECT_TRUE(__EOF());
    EXPECT_FALSE(__FOUND());
    DBSELECTAREA(Value::integer(1));
    // Relation numbers start at 1, and 0 gives the first relation as well. A number past the last
    // one gives an empty text, not an error.
    EXPECT_EQ(DBRELATION(Value::integer(0)), Value::string("NU*2"));
    EXPECT_EQ(DBRELATION(Value::integer(1)), Value::string("NU*2"));
    EXPECT_EQ(DBRELATION(Value::integer(2)), Value::string("segunda"));
    EXPECT_EQ(DBRELATION(Value::integer(3)), Value::string(""));
    EXPECT_EQ(DBRSELECT(Value::integer(1)), 2);
    EXPECT_EQ(DBINFO(Value::integer(22)).asInteger(), 2);
    // The count goes up once for each relation, not once for each parent area: one parent with two
    // relations makes 2.
    EXPECT_EQ(areaByNumber(2)->uiParents, 2);
    // Closing the child removes its relations from the parent.
    DBSELECTAREA(Value::integer(2));
    // The parent must drop its relations when the child closes, otherwise its next movement would
    // try to position an area that is gone.
    DBCLOSEAREA();
    DBSELECTAREA(Value::integer(1));
    EXPECT_EQ(DBRELATION(Value::integer(1)), Value::string(""));
    EXPECT_EQ(DBRSELECT(Value::integer(1)), 0);
    DBGOTO(Value::integer(2));  // nothing left to synchronise
    EXPECT_EQ(recno(), 2);
}

TEST_F(DefaultBehaviourTest, ClearingRelationsReleasesTheChildren) {
    ASSERT_TRUE(
        DBUSEAREA(Value::logical(true), Value(), Value::string("t9"), Value::string("hijo")));
    DBSELECTAREA(Value::integer(1));
    DBSETRELATION(Value::integer(2), makeEvaluator([] { return Value::integer(1); }));
    // Clearing from the parent's side leaves the child open and brings its parent count back to 0.
    DBCLEARREL();
    EXPECT_EQ(areaByNumber(2)->uiParents, 0);
    EXPECT_EQ(DBINFO(Value::integer(22)).asInteger(), 0);
}

TEST_F(DefaultBehaviourTest, FieldInformation) {
    Area* a = currentArea();
    struct Case {
        uint16_t field, kind;
        Value expected;
    };
    // Fields are numbered from 1. For kinds 1 to 4 the answers are the field's name, type letter,
    // length and decimals.
    const Case cases[] = {
        {1, 1, Value::string("NU")}, {1, 2, Value::string("N")}, {1, 3, Value::integer(10)},
        {1, 4, Value::integer(0)},   {2, 2, Value::string("D")}, {2, 3, Value::integer(8)},
    };
    for (const Case& c : cases) {
        Value v;
        EXPECT_EQ(call<Slot::FieldInfo>(a, c.field, c.kind, &v), kSuccess);
        EXPECT_EQ(v, c.expected) << c.field << "/" << c.kind;
    }
    Value v;
    // A field number outside 1 to 2 fails silently, while an unknown kind for a valid field also
    // raises an error with GENCODE 30. That is why seen_ is checked both before and after the last
    // call.
    EXPECT_EQ(call<Slot::FieldInfo>(a, uint16_t{0}, uint16_t{2}, &v), kFailure);
    EXPECT_EQ(call<Slot::FieldInfo>(a, uint16_t{3}, uint16_t{2}, &v), kFailure);
    EXPECT_TRUE(seen_.empty());
    EXPECT_EQ(call<Slot::FieldInfo>(a, uint16_t{1}, uint16_t{9}, &v), kFailure);
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].get("GENCODE"), Value::integer(30));
}

TEST_F(DefaultBehaviourTest, WorkAreaInformation) {
    DBGOTO(Value::integer(9));
    // Skipping off record 9 puts the area past its end before the queries.
    DBSKIP();
    struct Case {
        int kind;
        Value expected;
    };
    const Case cases[] = {
        {1, Value::logical(false)},  {27, Value::logical(true)}, {26, Value::logical(false)},
        {29, Value::logical(false)}, {30, Value::integer(2)},    {33, Value::string("T9")},
        {28, Value::string("")},     {102, Value::integer(3)},   {22, Value::integer(0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DBINFO(Value::integer(c.kind)), c.expected) << c.kind;
    // An unknown kind answers nil and raises nothing, unlike the unknown kind in the field
    // information above.
    EXPECT_TRUE(DBINFO(Value::integer(555)).isNil());
    EXPECT_TRUE(seen_.empty());
    Value r;
    Area* a = currentArea();
    // The record is given as an argument and is independent of the area's position, which is past
    // the end at this point.
    EXPECT_EQ(call<Slot::RecInfo>(a, Value::integer(4), uint16_t{4}, &r), kSuccess);
    EXPECT_EQ(r, Value::integer(4));
    EXPECT_EQ(call<Slot::RecInfo>(a, Value::integer(4), uint16_t{5}, &r), kSuccess);
    EXPECT_EQ(r, Value::logical(false));
}

TEST_F(DefaultBehaviourTest, TableEventsGoToTheNextTableOpened) {
    int opened = 0;
    std::array<Value, kTableEventCount> events;
    events[0] = makeEvaluator([&] {
        ++opened;
        return Value();
    });
    events[1] = Value::integer(3);  // not an evaluator: cleared
    // The events wait until something takes them. Taking them empties the waiting list, so one set
    // of handlers cannot attach itself to two tables.
    DBSETEVENTS(events);
    const auto taken = takePendingTableEvents();
    EXPECT_TRUE(taken[0].isEvaluator());
    EXPECT_TRUE(taken[1].isNil());
    EXPECT_TRUE(takePendingTableEvents()[0].isNil());  // taken once only
    // Only one of these three calls finds an evaluator to run. The event whose entry is nil and
    // the null list are both passed over, so the count stays at 1.
    fireTableEvent(taken.data(), kEventOpened);
    fireTableEvent(taken.data(), kEventClosed);
    fireTableEvent(nullptr, kEventOpened);
    EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace cf

namespace cf {
namespace {

// Builds an area by hand, without the engine or an open table, so the test itself must release
// what the default methods allocate.
TEST(CreateFields, ReadsTheStructureListInEitherCaseAndStopsAtABadElement) {
    Area area{};
    MethodTable table = __waFuncTable;
    area.lprfsHost = &table;
    _waNew(&area);
    auto element = [](const char* name, const char* type, int length, int decimals) {
        return Value::array({Value::string(name), Value::string(type), Value::integer(length),
                             Value::integer(decimals)});
    };
    // Names are stored in upper case. Type "F" becomes numeric but keeps 70, the character code of
    // F, as its subtype. The whole word "character" is accepted, and an unknown letter gives the
    // Unknown type without failing the call.
    const Value good = Value::array({element("nu", "n", 10, 0), element("Pr", "F", 8, 2),
                                     element("tn", "character", 45, 0), element("x", "?", 3, 0)});
    ASSERT_EQ(_waCreateFields(&area, good), kSuccess);
    ASSERT_EQ(area.uiFieldCount, 4);
    EXPECT_EQ(area.lpFields[0].type, FieldType::Numeric);
    EXPECT_EQ(area.lpFields[0].name->name, "NU");
    EXPECT_EQ(area.lpFields[1].type, FieldType::Numeric);
    EXPECT_EQ(area.lpFields[1].subType, 70);
    EXPECT_EQ(area.lpFields[1].decimals, 2);
    EXPECT_EQ(area.lpFields[2].type, FieldType::Character);
    EXPECT_EQ(area.lpFields[2].length, 45);
    EXPECT_EQ(area.lpFields[3].type, FieldType::Unknown);
    // The second element has a name but no type, length or decimals. The call fails there, and the
    // field count covers only the one element read before it.
    const Value bad = Value::array({element("a", "C", 1, 0), Value::array({Value::string("b")})});
    EXPECT_EQ(_waCreateFields(&area, bad), kFailure);
    EXPECT_EQ(area.uiFieldCount, 1);
    // The field array is released with free and the other members with delete; the two must not be
    // swapped.
    std::free(area.lpFields);
    delete area.valResult;
    delete area.dbsi;
    delete area.dbfiCondition;
    delete area.dbfiText;
}

}  // namespace
}  // namespace cf
