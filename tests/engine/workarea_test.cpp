// Work areas and table commands over the tests' in-memory driver.
#include <gtest/gtest.h>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/names.h"
#include "engine/workareas.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/memory_driver.h"

namespace cf {
namespace {

// Decimals come last and default to 0, so the columns below need only a name, a type and a length.
FieldInfo field(const char* name, FieldType type, uint16_t length, uint16_t decimals = 0) {
    return {name, type, 0, length, decimals};
}

class WorkAreaTest : public test::EngineTest {
protected:
    // The engine and its driver start first, then errors are directed to seen_, then the tables
    // are made. Both main tables have a field NU with different values, 1 to 9 against 5 and 7, so
    // a test can tell from NU which area was read.
    void SetUp() override {
        EngineTest::SetUp();
        test::startEngineWithMemoryDriver();
        ERRORBLOCK(test::recordingHandler(&seen_));
        std::vector<std::vector<Value>> rows;
        for (int i = 1; i <= 9; ++i)
            rows.push_back({Value::integer(i, 10),
                            Value::string(std::string("T").append(std::to_string(i))),
                            Value::date(2454529 + i)});
        test::makeMemoryTable(
            "peliculas",
            {field("NU", FieldType::Numeric, 10), field("TN", FieldType::Character, 45),
             field("FECHA", FieldType::Date, 8)},
            rows);
        test::makeMemoryTable(
            "actores",
            {field("NU", FieldType::Numeric, 10), field("NOMBRE", FieldType::Character, 20)},
            {{Value::integer(5, 10), Value::string("Ana")},
             {Value::integer(7, 10), Value::string("Luis")}});
        // The hyphen makes this name useless as an alias, and the table has no rows.
        test::makeMemoryTable("mis-datos", {field("X", FieldType::Logical, 1)}, {});
    }
    // The tables live in a store outside the engine. They are cleared only after engineStop, when
    // no area uses them any more, and they must be cleared so that the next test does not find
    // them.
    void TearDown() override {
        engineStop();
        test::memoryTables().clear();
        EngineTest::TearDown();
    }
    // Opens in a new area unless told otherwise. The nil second argument leaves the choice of
    // driver to the default.
    bool open(const char* name, const Value& alias = {}, bool newArea = true) {
        return DBUSEAREA(Value::logical(newArea), Value(), Value::string(name), alias);
    }
    std::vector<ErrorObject> seen_;
};

TEST_F(WorkAreaTest, AfterStartNothingIsOpen) {
    EXPECT_EQ(__FSELECT0(), 1);
    EXPECT_FALSE(USED());
    // An area without a table is at its end and at its beginning at once, so a loop that runs
    // until either one stops immediately.
    EXPECT_TRUE(__EOF());
    EXPECT_TRUE(__BOF());
    EXPECT_FALSE(__FOUND());
    EXPECT_EQ(__RECNO().asInteger(), 0);
    EXPECT_EQ(__LASTREC().asInteger(), 0);
    EXPECT_EQ(ALIAS(), Value::string(""));
    EXPECT_TRUE(seen_.empty());
}

TEST_F(WorkAreaTest, NewAreaOpensInTheLowestEmptyOneUnderItsAlias) {
    // The three tables take areas 1, 2 and 3. The same table may be open twice as long as the
    // aliases differ; without an alias the table's name serves, in upper case.
    ASSERT_TRUE(open("actores"));
    ASSERT_TRUE(open("actores", Value::string("otro")));
    ASSERT_TRUE(open("peliculas"));
    EXPECT_EQ(__FSELECT0(), 3);
    EXPECT_EQ(__FSELECT1(Value::string("peliculas")), 3);
    EXPECT_EQ(__FSELECT1(Value::string("OTRO")), 2);
    // An unknown alias answers 0 here and raises nothing, unlike DBSELECTAREA.
    EXPECT_EQ(__FSELECT1(Value::string("nada")), 0);
    EXPECT_EQ(ALIAS(), Value::string("PELICULAS"));
    EXPECT_EQ(ALIAS(Value::integer(1)), Value::string("ACTORES"));
    // A number out of range and a number without a table get the same empty answer.
    EXPECT_EQ(ALIAS(Value::integer(256)), Value::string(""));
    EXPECT_EQ(ALIAS(Value::integer(9)), Value::string(""));
    EXPECT_EQ(RDDNAME(), Value::string("MEMORY"));
    // Closing the middle one frees its number for the next new area.
    DBSELECTAREA(Value::integer(2));
    DBCLOSEAREA();
    // Closing does not change the current area: number 2 stays selected, now empty, and is the
    // lowest one free for the next table.
    EXPECT_EQ(__FSELECT0(), 2);
    EXPECT_FALSE(USED());
    ASSERT_TRUE(open("mis-datos"));
    EXPECT_EQ(__FSELECT0(), 2);
}

TEST_F(WorkAreaTest, AliasInUseFailsAndLeavesTheFirstTableAlone) {
    ASSERT_TRUE(open("peliculas"));
    // Aliases are compared in upper case, so "Peliculas" collides with the first table.
    EXPECT_FALSE(open("actores", Value::string("Peliculas")));
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].get("GENCODE"), Value::integer(18));
    EXPECT_EQ(seen_[0].get("SUBCODE"), Value::integer(1011));
    EXPECT_EQ(seen_[0].get("SUBSYSTEM"), Value::string("DBCMD"));
    EXPECT_EQ(seen_[0].get("OPERATION"), Value::string("PELICULAS"));
    EXPECT_EQ(seen_[0].flags(), EF_CANDEFAULT);
    // The new area had been selected before the alias was refused, and it stays current without a
    // table. A caller that wants its old area back must select it.
    EXPECT_EQ(__FSELECT0(), 2);
    EXPECT_FALSE(USED());
    EXPECT_EQ(areaOfAlias("PELICULAS"), 1);
    // The failed table's fields were unbound again: NOMBRE is no field of any table now.
    EXPECT_EQ(findNameEntry("NOMBRE")->fields, nullptr);
    DBSELECTAREA(Value::integer(1));
    EXPECT_EQ(__LASTREC().asInteger(), 9);
}

TEST_F(WorkAreaTest, NameThatIsNoValidAliasLeavesTheAreaWithout) {
    ASSERT_TRUE(open("mis-datos"));
    EXPECT_TRUE(USED());
    // An unusable name is no failure when no alias was asked for: the table opens and can be
    // reached by its area number alone.
    EXPECT_EQ(ALIAS(), Value::string(""));
    EXPECT_TRUE(seen_.empty());
}

TEST_F(WorkAreaTest, SelectingByNumberTextAndAlias) {
    ASSERT_TRUE(open("peliculas"));
    ASSERT_TRUE(open("actores"));
    // A text of digits counts as a number, leading blanks included.
    DBSELECTAREA(Value::string("  1"));
    EXPECT_EQ(__FSELECT0(), 1);
    DBSELECTAREA(Value::string("actores"));
    EXPECT_EQ(__FSELECT0(), 2);
    // Areas 1 and 2 are taken, so the lowest empty one is 3. Asking again with 0 gives 3 once
    // more, because selecting an area does not fill it.
    DBSELECTAREA(Value::integer(300));  // 256 or more counts as 0: the lowest empty one
    EXPECT_EQ(__FSELECT0(), 3);
    DBSELECTAREA(Value::integer(0));
    EXPECT_EQ(__FSELECT0(), 3);
    DBSELECTAREA(Value::string("nada"));
    EXPECT_EQ(__FSELECT0(), 3);  // unchanged
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].get("GENCODE"), Value::integer(15));
    EXPECT_EQ(seen_[0].get("SUBSYSTEM"), Value::string("BASE"));
    EXPECT_EQ(seen_[0].get("SUBCODE"), Value::integer(1002));
    EXPECT_EQ(seen_[0].get("OPERATION"), Value::string("NADA"));
}

TEST_F(WorkAreaTest, FieldNameReadsTheFieldOfTheCurrentArea) {
    ASSERT_TRUE(open("peliculas"));
    ASSERT_TRUE(open("actores"));
    // Moves area 2 to its second and last record, Luis with 7. Area 1 keeps its own position, and
    // the reads below depend on that.
    DBGOBOTTOM();
    EXPECT_EQ(FIELDGET(Value::string("nu")).asInteger(), 7);
    EXPECT_EQ(FIELDGET(Value::string("nombre")), Value::string("Luis"));
    DBSELECTAREA(Value::integer(1));
    DBGOTO(Value::integer(4));
    EXPECT_EQ(FIELDGET(Value::string("NU")).asInteger(), 4);
    // The alias reads from the other area, still at 7, without selecting it: the next read is
    // again from area 1.
    EXPECT_EQ(FIELDGET(Value::string("NU"), Value::string("actores")).asInteger(), 7);
    EXPECT_EQ(FIELDGET(Value::string("NU")).width(), 10);
    EXPECT_TRUE(FIELDPUT(Value::string("tn"), Value::string("Nuevo")));
    EXPECT_EQ(FIELDGET(Value::string("TN")), Value::string("Nuevo"));
    EXPECT_TRUE(seen_.empty());
    // A name that the current table does not have is no variable either.
    EXPECT_TRUE(FIELDGET(Value::string("NOMBRE")).isNil());
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].get("GENCODE"), Value::integer(14));
    EXPECT_EQ(seen_[0].get("SUBCODE"), Value::integer(1003));
    EXPECT_EQ(seen_[0].get("CANRETRY"), Value::logical(true));
}

TEST_F(WorkAreaTest, ClosingUnbindsFieldsAndAlias) {
    ASSERT_TRUE(open("peliculas"));
    ASSERT_TRUE(open("actores"));
    // One entry serves the name NU in all areas, with one binding for each open table that has the
    // field. The entry outlives the tables, so the pointer is still good after everything has been
    // closed.
    NameEntry* nu = findNameEntry("NU");
    ASSERT_NE(fieldInArea(nu, 1), nullptr);
    ASSERT_NE(fieldInArea(nu, 2), nullptr);
    EXPECT_EQ(nu->fields->areaNo, 2);  // most recently opened first
    // Area 2 is current, so ACTORES closes and only its binding goes. DBCLOSEALL removes the rest
    // and selects area 1 again.
    DBCLOSEAREA();
    EXPECT_EQ(fieldInArea(nu, 2), nullptr);
    EXPECT_EQ(areaOfAlias("ACTORES"), 0);
    DBCLOSEALL();
    EXPECT_EQ(nu->fields, nullptr);
    EXPECT_EQ(__FSELECT0(), 1);
    for (uint16_t n = 1; n <= kMaxAreas; ++n)
        EXPECT_EQ(areaByNumber(n), nullptr);
}

TEST_F(WorkAreaTest, AliasedExpressionRunsInTheAliasAreaOrTheLowestEmptyOne) {
    ASSERT_TRUE(open("peliculas"));
    ASSERT_TRUE(open("actores"));
    // __AXPRIN selects the area of the alias and answers the one that was current. That number has
    // to go back to __AXPROUT, or the program stays in the other area.
    uint16_t previous = __AXPRIN(Value::string("peliculas"));
    EXPECT_EQ(__FSELECT0(), 1);
    __AXPROUT(previous);
    EXPECT_EQ(__FSELECT0(), 2);
    // An unknown alias raises nothing at this point. It leads to an empty area, 3 here, where
    // reading finds no table.
    previous = __AXPRIN(Value::string("nadie"));
    EXPECT_EQ(__FSELECT0(), 3);
    __AXPROUT(previous);
    // The catalogue closes its table this way.
    previous = __AXPRIN(Value::string("PELICULAS"));
    DBCLOSEAREA();
    // Returning works although the area visited has lost its table, because the number kept is
    // that of the area left, 2.
    __AXPROUT(previous);
    EXPECT_EQ(__FSELECT0(), 2);
    EXPECT_EQ(areaOfAlias("PELICULAS"), 0);
}

TEST_F(WorkAreaTest, CommandsOnAnEmptyAreaRaiseTheNoTableFailure) {
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    // Each name is the text expected as OPERATION and is compared exactly, underscores included.
    const Case cases[] = {
        {"DBGOTOP", [] { DBGOTOP(); }},
        {"DBGOBOTTOM", [] { DBGOBOTTOM(); }},
        {"DBGOTO", [] { DBGOTO(Value::integer(1)); }},
        {"DBSKIP", [] { DBSKIP(); }},
        {"DBSEEK", [] { DBSEEK(Value::string("X")); }},
        {"DBAPPEND", [] { DBAPPEND(); }},
        {"DBDELETE", [] { DBDELETE(); }},
        {"DBRECALL", [] { DBRECALL(); }},
        {"__DBPACK", [] { __DBPACK(); }},
        {"__DBZAP", [] { __DBZAP(); }},
        {"DBCOMMIT", [] { DBCOMMIT(); }},
        {"DBRLOCK", [] { DBRLOCK(); }},
        {"__FLOCK", [] { __FLOCK(); }},
        {"DBUNLOCK", [] { DBUNLOCK(); }},
        {"DBSETFILTER", [] { DBSETFILTER(); }},
        {"DBINFO", [] { DBINFO(Value::integer(1)); }},
        {"ORDLISTADD", [] { ORDLISTADD(Value::string("x")); }},
        {"ORDCREATE", [] { ORDCREATE(); }},
        {"RDDNAME", [] { RDDNAME(); }},
    };
    for (const Case& c : cases) {
        // Without this the errors of earlier cases would add up, and seen_[0] would stay that of
        // the first.
        seen_.clear();
        c.run();
        ASSERT_EQ(seen_.size(), 1u) << c.name;
        EXPECT_EQ(seen_[0].get("GENCODE"), Value::integer(35)) << c.name;
        EXPECT_EQ(seen_[0].get("SUBCODE"), Value::integer(2001)) << c.name;
        EXPECT_EQ(seen_[0].get("OPERATION"), Value::string(c.name));
    }
    // These answer empty and raise nothing.
    seen_.clear();
    // These are used for cleaning up or for asking, so a missing table is an ordinary situation
    // for them.
    DBCLOSEAREA();
    DBCOMMITALL();
    DBUNLOCKALL();
    DBCLEARREL();
    EXPECT_EQ(DBRELATION(Value::integer(1)), Value::string(""));
    EXPECT_EQ(DBRSELECT(Value::integer(1)), 0);
    EXPECT_EQ(DBFILTER(), Value::string(""));
    EXPECT_FALSE(ORDCONDSET({}));
    EXPECT_FALSE(ORDDESTROY());
    EXPECT_EQ(INDEXORD(), 0);
    EXPECT_EQ(__FIELDNAME(Value::integer(1)), Value::string(""));
    // The extension comes from the driver, so no open table is needed.
    EXPECT_EQ(DBTABLEEXT(), Value::string(".mem"));
    EXPECT_TRUE(seen_.empty());
}

TEST_F(WorkAreaTest, ArgumentFailuresOfTheCommands) {
    ASSERT_TRUE(open("peliculas"));
    struct Case {
        uint16_t subCode;
        const char* operation;
        std::function<void()> run;
    };
    // Each case breaks one argument of one command. Two DBGOTO calls show that a list must hold
    // exactly one element; the three DBSEEK calls lack the key, pass a number as second argument
    // and pass a text as third. FIELDNAME is reported without the underscores of the function's
    // name. The relation fails because area 9 is empty.
    const Case cases[] = {
        {1003, "DBGOTO", [] { DBGOTO(Array{}); }},
        {1003, "DBGOTO",
         [] {
             DBGOTO(Array{Value::integer(1), Value::integer(2)});
         }},
        {1001, "DBSEEK", [] { DBSEEK(); }},
        {1001, "DBSEEK", [] { DBSEEK(Value::string("x"), Value::integer(1)); }},
        {1001, "DBSEEK", [] { DBSEEK(Value::string("x"), Value(), Value::string("T")); }},
        {1005, "DBUSEAREA", [] { DBUSEAREA(Value::logical(true)); }},
        {1015, "DBUSEAREA",
         [] { DBUSEAREA(Value::logical(true), Value::string("NODRIVER"), Value::string("x")); }},
        {1014, "DBCREATE", [] { DBCREATE(Value::string("x"), Value::array()); }},
        {1014, "DBCREATE", [] { DBCREATE(Value::integer(1), Value::array({Value::array()})); }},
        {1009, "FIELDNAME", [] { __FIELDNAME(Value::string("1")); }},
        {1034, "DBINFO", [] { DBINFO(Value::string("1")); }},
        {1033, "DBORDERINFO", [] { DBORDERINFO(); }},
        {1008, "ORDLISTADD", [] { ORDLISTADD(Value::integer(1)); }},
        {1006, "ORDCREATE", [] { ORDCREATE(Value::string("b"), Value::string("t")); }},
        {1021, "ORDBAGNAME", [] { ORDBAGNAME(Value::logical(true)); }},
        {1022, "ORDFOR", [] { ORDFOR(Value::logical(true)); }},
        {1023, "ORDKEY", [] { ORDKEY(Value::logical(true)); }},
        {1024, "ORDNAME", [] { ORDNAME(Value::logical(true)); }},
        {1025, "ORDNUMBER", [] { ORDNUMBER(Value::logical(true)); }},
        {2019, "DBEVAL", [] { DBEVAL(); }},
        {1004, "DBSETRELATION",
         [] { DBSETRELATION(Value::integer(9), makeEvaluator([] { return Value(); })); }},
    };
    for (const Case& c : cases) {
        // A case such as DBUSEAREA with a new area can leave an empty area selected, and the next
        // command would then raise the failure for a missing table instead of its own.
        DBSELECTAREA(Value::integer(1));
        seen_.clear();
        c.run();
        ASSERT_EQ(seen_.size(), 1u) << c.operation << " " << c.subCode;
        EXPECT_EQ(seen_[0].get("GENCODE"), Value::integer(1)) << c.operation;
        EXPECT_EQ(seen_[0].get("SUBCODE"), Value::integer(c.subCode)) << c.operation;
        EXPECT_EQ(seen_[0].get("SUBSYSTEM"), Value::string("DBCMD")) << c.operation;
        EXPECT_EQ(seen_[0].get("OPERATION"), Value::string(c.operation));
        // No flag is set, so the handler is offered neither a retry nor a default.
        EXPECT_EQ(seen_[0].flags(), 0) << c.operation;
    }
    // A relation to itself is its own failure, which the caller may default.
    DBSELECTAREA(Value::integer(1));
    seen_.clear();
    // The alias is that of the current area itself. This is found after the arguments have been
    // accepted, and gets 1013 instead of 1004.
    DBSETRELATION(Value::string("peliculas"), makeEvaluator([] { return Value(); }));
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].get("SUBCODE"), Value::integer(1013));
    EXPECT_EQ(seen_[0].flags(), EF_CANDEFAULT);
}

TEST_F(WorkAreaTest, CreateWithoutNewAreaFlagLeavesTheTableClosed) {
    ASSERT_TRUE(open("actores"));
    // The third element is no list and ends the structure there, so ND is never read and two
    // fields remain. DBCREATE still succeeds.
    const Value structure = Value::array({
        Value::array(
            {Value::string("nu"), Value::string("N"), Value::integer(10), Value::integer(0)}),
        Value::array(
            {Value::string("TN"), Value::string("C"), Value::integer(45), Value::integer(0)}),
        Value::string("not a list"),
        Value::array(
            {Value::string("ND"), Value::string("D"), Value::integer(8), Value::integer(0)}),
    });
    ASSERT_TRUE(DBCREATE(Value::string("nueva"), structure));
    // The table was created and closed again, and the area that was current before is selected as
    // if nothing had happened.
    EXPECT_EQ(__FSELECT0(), 1);
    EXPECT_EQ(ALIAS(), Value::string("ACTORES"));
    EXPECT_EQ(areaOfAlias("NUEVA"), 0);
    const test::MemoryTable& t = test::memoryTables().at("nueva");
    ASSERT_EQ(t.fields.size(), 2u);  // the third element ended the list
    // Field names are stored in upper case, whatever the structure says.
    EXPECT_EQ(t.fields[0].name, "NU");
    // With the flag true the new table is open, current and at its (empty) end.
    ASSERT_TRUE(DBCREATE(Value::string("otra"), structure, Value(), Value::logical(true),
                         Value::string("otra")));
    EXPECT_EQ(__FSELECT0(), 2);
    EXPECT_EQ(ALIAS(), Value::string("OTRA"));
    EXPECT_TRUE(__EOF());
    // An empty table stands one past its last record: 0 records give number 1.
    EXPECT_EQ(__RECNO().asInteger(), 1);
}

TEST_F(WorkAreaTest, RecnoHasDisplayWidthSeven) {
    ASSERT_TRUE(open("peliculas"));
    DBGOTO(Value::integer(3));
    EXPECT_EQ(__RECNO().asInteger(), 3);
    // The width belongs to the answer and not to the number: a 3 is still shown in seven places.
    EXPECT_EQ(__RECNO().width(), 7);
    EXPECT_EQ(__FCOUNT(), 3);
    EXPECT_EQ(__FIELDNAME(Value::integer(2)), Value::string("TN"));
    // Fields count from 1, and a number past the last of the three gives an empty text without an
    // error.
    EXPECT_EQ(__FIELDNAME(Value::integer(4)), Value::string(""));
}

}  // namespace
}  // namespace cf
