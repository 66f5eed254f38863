// Which texts compile: the limits of length and nesting, and every kind of bad text.
#include <gtest/gtest.h>

#include "engine/expr_parser.h"
#include "tests/engine/expr_fixture.h"

namespace cf {
namespace {

using test::ExpressionTest;

std::string nested(int levels, const std::string& open, const std::string& inner,
                   const std::string& close) {
    // For example, nested(2, "(-", "1", ")") gives (-(-1)). Prefix operators pass an empty close.
    std::string s;
    for (int i = 0; i < levels; ++i)
        s += open;
    s += inner;
    for (int i = 0; i < levels; ++i)
        s += close;
    return s;
}

// A valid sum padded with blanks to exactly `length` characters.
std::string sumOfLength(size_t length) {
    // The three other characters are 1, + and 1, so a length of 256 takes 253 blanks. A length
    // below 3 would wrap around, as size_t is unsigned.
    return "1" + std::string(length - 3, ' ') + "+1";
}

class ExprCompile : public ExpressionTest {};

TEST_F(ExprCompile, BadTextsFailToCompile) {
    // The pairs of ( and - exceed the limit together although neither kind does alone. The text
    // with an embedded zero is built with an explicit length of 4; from the bare literal it would
    // stop at 1, which is valid.
    const std::string cases[] = {
        "",
        "   ",
        sumOfLength(kMaxExpressionText + 1),
        std::string(10000, '(') + "1" + std::string(10000, ')'),
        nested(expr::kMaxNesting + 1, "(", "1", ")"),
        nested(expr::kMaxNesting + 1, "-", "1", ""),
        nested(expr::kMaxNesting + 1, "!", ".T.", ""),
        // Every kind of nesting counts towards one limit.
        nested(expr::kMaxNesting / 2 + 1, "(-", "1", ")"),
        "UNKNOWN(1)",
        "NOSUCHFIELD",
        "FIELD->NOSUCH",
        "Peliculas->NOSUCH",
        "(2)->NOSUCH",
        "(1+2",
        "1+2)",
        "((1)",
        "UPPER('a'",
        "UPPER('a'))",
        "()",
        "1 +",
        "* 2",
        "1 2",
        "NU NU",
        "1 = = 2",
        "1,2",
        ",",
        "'abc",
        "\"abc",
        "[abc",
        "1 @ 2",
        "NU;NU",
        "&NU",
        "{1}",
        "1 ? 2",
        std::string("1\0+2", 4),
        "\x01",
        "\xE9",
        "NU\x7F",
        ".X.",
        ".T",
        ".AND.",
        "1 .AND.",
        "1.",
        "UPPER()",
        "SUBSTR('a')",
        "SUBSTR('a',1,2,3)",
        "LEFT('a',1,2)",
        "IIF(.T.,1)",
        "DELETED(1)",
        "RECNO(NU)",
        "SUBSTR('a',,2)",
        "UPPER('a',)",
        "M->NU",
        "MEMVAR->NU",
        "FIELD->(NU)",
        "FIELD->",
        "Peliculas->",
        "Peliculas->1",
        "(1+1)->NU",
        "(1.5)->NU",
        "NU->",
        "FIELD->UPPER('a')",
        "Peliculas->UPPER('a')",
        "NU(1)",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        // Starting from a string shows that a failure resets the output to nil instead of leaving
        // it alone.
        Value e = Value::string("left over");
        EXPECT_EQ(compileExpression(text, &e), kCompileFailure);
        EXPECT_TRUE(e.isNil());
    }
    // A failed compilation is told through the status; the handler is not called.
    EXPECT_TRUE(seen_.empty());
}

// A text that does not compile says why and where (an offset in the text).
TEST_F(ExprCompile, AFailureTellsTheReasonAndWhere) {
    struct Case {
        std::string text;
        std::string reason;
        size_t offset;
    };
    // Offsets count from 0. For UPPER('ab' the offset 10 is the length of the text, as the problem
    // lies at its end; for the overlong text 256 is the first character past the limit. An unknown
    // field is reported in upper case however it was written, and a wrong argument count points at
    // the function's name. A long remainder is quoted by its first 12 characters and three dots.
    const std::vector<Case> cases = {
        {"NOSUCH", "unknown field NOSUCH", 0},
        {"NU + nosuch", "unknown field NOSUCH", 5},
        {"FIELD->NOSUCH", "unknown field NOSUCH", 7},
        {"UPPER('ab'", "syntax error near the end", 10},
        {"1 + @2", "syntax error near \"@2\"", 4},
        {"(1+2))", "syntax error near \")\"", 5},
        {"1 + * 2 + 3 + 4 + 5 + 6", "syntax error near \"* 2 + 3 + 4 ...\"", 4},
        {"NOFUNC(1)", "unknown function NOFUNC", 0},
        {"1 + SUBSTR('a')", "wrong number of arguments for SUBSTR", 4},
        {"M->NU", "memory variables are not known", 0},
        {nested(expr::kMaxNesting + 1, "(", "1", ")"), "nested too deeply", 65},
        {sumOfLength(kMaxExpressionText + 1), "longer than 256 characters", 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Value e;
        CompileProblem problem;
        EXPECT_EQ(compileExpression(c.text, &e, &problem), kCompileFailure);
        EXPECT_EQ(problem.reason, c.reason);
        EXPECT_EQ(problem.offset, c.offset);
    }
}

// The limits themselves compile, and the evaluator keeps the text it came from.
TEST_F(ExprCompile, TextsAtTheLimitsCompile) {
    // Each (- pair counts as two levels, so half of kMaxNesting pairs reach the limit.
    const std::string cases[] = {
        sumOfLength(kMaxExpressionText),
        nested(expr::kMaxNesting, "(", "1", ")"),
        nested(expr::kMaxNesting, "-", "1", ""),
        nested(expr::kMaxNesting, "!", ".T.", ""),
        nested(expr::kMaxNesting / 2, "(-", "1", ")"),
        "Actores->(Peliculas->(UPPER(LEFT(TITULO,2))))",
        "Field->NU",
        "_field->nu",
        "peliculas->NU",
        "Actores->NOMBRE",
        " NU ",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        Value e;
        ASSERT_EQ(compileExpression(text, &e), kSuccess);
        ASSERT_TRUE(e.isEvaluator());
        // The text is kept unchanged, including the blanks around NU and the letter case.
        EXPECT_EQ(e.asEvaluator()->text(), text);
        Value v;
        // Evaluating too shows that the deepest accepted nesting also runs.
        EXPECT_EQ(e.asEvaluator()->evaluate(&v), kSuccess);
    }
}

// Without a host installed no table is open: field names do not compile, the rest does.
TEST_F(ExprCompile, WithoutHostNoFieldNameCompiles) {
    setExpressionHost(nullptr);
    Value e;
    // Field names are looked up through the host while compiling, so both fail here, before any
    // evaluation.
    EXPECT_EQ(compileExpression("NU", &e), kCompileFailure);
    EXPECT_EQ(compileExpression("Peliculas->NU", &e), kCompileFailure);
    EXPECT_EQ(compileExpression("1+1", &e), kSuccess);
}

}  // namespace
}  // namespace cf
