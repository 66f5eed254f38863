// Field access through the host: plain names, FIELD->, alias->name, alias->(expression) and
// (n)->..., with the selection restored after an aliased expression.
#include <gtest/gtest.h>

#include "tests/engine/expr_fixture.h"

namespace cf {
namespace {

using test::sameValue;

struct AccessCase {
    std::string text;
    Value expected;
    std::vector<std::string> log;          // what the host was asked, in order
    std::vector<uint16_t> selectedDuring;  // areas selected for aliased expressions
};

class ExprFields : public test::ExpressionTest {};

TEST_F(ExprFields, NamesReachTheRightWorkArea) {
    const AccessCase cases[] = {
        {"NU", Value::integer(42, 5), {".NU"}, {}},
        {"nu", Value::integer(42, 5), {".NU"}, {}},
        {"Field->Nu", Value::integer(42, 5), {".NU"}, {}},
        {"_FIELD->NU", Value::integer(42, 5), {".NU"}, {}},
        {"Actores->NU", Value::integer(7, 5), {"ACTORES.NU"}, {}},
        {"actores -> nombre", Value::string("Bergman"), {"ACTORES.NOMBRE"}, {}},
        {"NU+Actores->NU", Value::integer(49), {".NU", "ACTORES.NU"}, {}},
        {"Actores->(NOMBRE+STR(NU))",
         Value::string("Bergman    7"),
         {"in ACTORES", ".NOMBRE", ".NU"},
         {2}},
        {"(2)->NOMBRE", Value::string("Bergman"), {"in 2", ".NOMBRE"}, {2}},
        {"(2)->(NU*2)", Value::integer(14), {"in 2", ".NU"}, {2}},
        {"Actores->(Peliculas->NU+NU)+NU",
         Value::integer(91),
         {"in ACTORES", "PELICULAS.NU", ".NU", ".NU"},
         {2}},
        {"Actores->(Peliculas->(NU)+NU)",
         Value::integer(49),
         {"in ACTORES", "in PELICULAS", ".NU", ".NU"},
         {2, 1}},
        {"Actores->(RECNO())", Value::integer(3, 7), {"in ACTORES"}, {2}},
        {"Actores->(DELETED()) .AND. !DELETED()", Value::logical(true), {"in ACTORES"}, {2}},
    };
    for (const AccessCase& c : cases) {
        SCOPED_TRACE(c.text);
        host_.log.clear();
        host_.selectedDuring.clear();
        const std::optional<Value> v = test::evaluated(c.text);
        ASSERT_TRUE(v.has_value());
        EXPECT_TRUE(sameValue(*v, c.expected));
        EXPECT_EQ(host_.log, c.log);
        EXPECT_EQ(host_.selectedDuring, c.selectedDuring);
        EXPECT_EQ(host_.current, 1);
    }
    EXPECT_TRUE(seen_.empty());
}

// A compiled expression reads the record as it is when it runs, in the area selected then.
TEST_F(ExprFields, EvaluationReadsTheCurrentRecord) {
    std::shared_ptr<Evaluator> e = test::compiled("NU*2");
    ASSERT_TRUE(e);
    Value v;
    ASSERT_EQ(e->evaluate(&v), kSuccess);
    EXPECT_TRUE(sameValue(v, Value::integer(84)));
    host_.areas[1].fields["NU"] = Value::integer(5, 5);
    ASSERT_EQ(e->evaluate(&v), kSuccess);
    EXPECT_TRUE(sameValue(v, Value::integer(10)));
    host_.current = 2;
    ASSERT_EQ(e->evaluate(&v), kSuccess);
    EXPECT_TRUE(sameValue(v, Value::integer(14)));
}

// The host raises its own failures; the evaluator only answers failure and raises nothing.
TEST_F(ExprFields, FailedReadsFailTheEvaluation) {
    host_.failingField = "ROTO";
    const char* cases[] = {
        "ROTO",
        "UPPER(ROTO)+'x'",
        "Peliculas->ROTO",
        "Actores->(Peliculas->ROTO)",
        "NOMBRE",       // compiles, but the current area has no such field
        "Nadie->(NU)",  // no work area bears the alias
        "(9)->NU",      // nor the number
        ".T. .AND. ROTO='x'",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        std::shared_ptr<Evaluator> e = test::compiled(text);
        ASSERT_TRUE(e);
        Value v = Value::string("untouched");
        EXPECT_EQ(e->evaluate(&v), kFailure);
        EXPECT_TRUE(sameValue(v, Value::string("untouched")));
        EXPECT_EQ(host_.current, 1);
    }
    EXPECT_TRUE(seen_.empty());
}

// The host installed when an expression runs is the one it reaches.
TEST_F(ExprFields, EvaluationUsesTheInstalledHost) {
    std::shared_ptr<Evaluator> e = test::compiled("NU");
    ASSERT_TRUE(e);
    test::FakeExpressionHost other;
    test::addFilmTables(other);
    other.areas[1].fields["NU"] = Value::integer(1, 5);
    setExpressionHost(&other);
    Value v;
    ASSERT_EQ(e->evaluate(&v), kSuccess);
    EXPECT_TRUE(sameValue(v, Value::integer(1, 5)));
    EXPECT_EQ(&expressionHost(), &other);
    EXPECT_TRUE(host_.log.empty());
}

}  // namespace
}  // namespace cf
