// Failures while evaluating: the report that reaches the handler, the substitution of a
// division by zero, and a break.
#include <gtest/gtest.h>

#include "engine/default_error.h"
#include "engine/error_codes.h"
#include "tests/engine/expr_fixture.h"

namespace cf {
namespace {

using test::sameValue;

// A text whose evaluation fails and the report expected from it; args holds the operands as the
// failing operation received them, from left to right.
struct ErrorCase {
    std::string text;
    uint16_t genCode;
    uint16_t subCode;
    std::string operation;
    Array args;
};

class ExprErrors : public test::ExpressionTest {
protected:
    // The report of a failed evaluation of text, which must raise exactly one.
    void expectReport(const ErrorCase& c, bool canDefault) {
        // The ASSERTs below leave this helper and not the calling test, so a loop goes on to its
        // next case. canDefault is false for a division by zero, which permits substitution
        // instead.
        SCOPED_TRACE(c.text);
        seen_.clear();
        std::shared_ptr<Evaluator> e = test::compiled(c.text);
        ASSERT_TRUE(e);
        // A failed evaluation must leave the output as it was, unlike a failed compilation, which
        // sets it to nil.
        Value result = Value::string("untouched");
        EXPECT_EQ(e->evaluate(&result), kFailure);
        EXPECT_TRUE(sameValue(result, Value::string("untouched")));
        ASSERT_EQ(seen_.size(), 1u);
        const ErrorObject& r = seen_[0];
        EXPECT_TRUE(sameValue(r.get("SUBSYSTEM"), Value::string("BASE")));
        EXPECT_EQ(r.severity(), ES_ERROR);
        EXPECT_EQ(r.genCode(), c.genCode);
        EXPECT_EQ(r.subCode(), c.subCode);
        EXPECT_TRUE(sameValue(r.get("OPERATION"), Value::string(c.operation)));
        EXPECT_TRUE(sameValue(r.get("DESCRIPTION"), Value::string(errorCodeText(c.genCode))));
        EXPECT_TRUE(sameValue(r.get("CANDEFAULT"), Value::logical(canDefault)));
        EXPECT_TRUE(sameValue(r.get("CANRETRY"), Value::logical(false)));
        const Value args = r.get("ARGS");
        // Kind and size are asserted before the loop, which indexes both arrays by the expected
        // size.
        ASSERT_TRUE(args.isArray());
        ASSERT_EQ(args.asArray()->size(), c.args.size());
        for (size_t i = 0; i < c.args.size(); ++i)
            EXPECT_TRUE(sameValue((*args.asArray())[i], c.args[i])) << "argument " << i;
    }
};

Value S(std::string_view s) {
    return Value::string(s);
}
Value I(int64_t n) {
    return Value::integer(n);
}
Value L(bool b) {
    return Value::logical(b);
}

TEST_F(ExprErrors, OperatorsOnWrongKindsReachTheHandler) {
    // Both spellings of "not equal" share one report: # is named <> and has the same sub-code
    // 1072. Unary plus shares 1081 with addition, while unary minus has 1080, apart from the 1082
    // of subtraction. A wrong left operand of .AND. is reported alone, but a wrong right operand
    // comes together with the left one.
    const ErrorCase cases[] = {
        {"'A'+1", EG_ARG, 1081, "+", {S("A"), I(1)}},
        {"'A'-1", EG_ARG, 1082, "-", {S("A"), I(1)}},
        {"STOD('')+STOD('')", EG_ARG, 1081, "+", {Value::date(0), Value::date(0)}},
        {"1-STOD('')", EG_ARG, 1082, "-", {I(1), Value::date(0)}},
        {"'A'*2", EG_ARG, 1083, "*", {S("A"), I(2)}},
        {"'A'/2", EG_ARG, 1084, "/", {S("A"), I(2)}},
        {"'A'%2", EG_ARG, 1085, "%", {S("A"), I(2)}},
        {"-'A'", EG_ARG, 1080, "-", {S("A")}},
        {"-STOD('')", EG_ARG, 1080, "-", {Value::date(0)}},
        {"+'A'", EG_ARG, 1081, "+", {S("A")}},
        {"1=='A'", EG_ARG, 1070, "==", {I(1), S("A")}},
        {"1='A'", EG_ARG, 1071, "=", {I(1), S("A")}},
        {"1<>'A'", EG_ARG, 1072, "<>", {I(1), S("A")}},
        {"1#.T.", EG_ARG, 1072, "<>", {I(1), L(true)}},
        {"1<'A'", EG_ARG, 1073, "<", {I(1), S("A")}},
        {"1<='A'", EG_ARG, 1074, "<=", {I(1), S("A")}},
        {"1>'A'", EG_ARG, 1075, ">", {I(1), S("A")}},
        {"1>='A'", EG_ARG, 1076, ">=", {I(1), S("A")}},
        {"1$'A'", EG_ARG, 1109, "$", {I(1), S("A")}},
        {".NOT. 1", EG_ARG, 1077, ".NOT.", {I(1)}},
        {"1 .AND. .T.", EG_ARG, 1078, ".AND.", {I(1)}},
        {".T. .AND. 1", EG_ARG, 1078, ".AND.", {L(true), I(1)}},
        {".F. .OR. 'x'", EG_ARG, 1079, ".OR.", {L(false), S("x")}},
        {"NOTAS*2", EG_ARG, 1083, "*", {Value::memo("Bogart"), I(2)}},
        // Only the first failure is raised: evaluation stops there.
        {"('A'+1)+('B'+2)", EG_ARG, 1081, "+", {S("A"), I(1)}},
        // Results that no number or date can hold.
        {"ENORME*ENORME",
         EG_NUMOVERFLOW,
         1083,
         "*",
         {Value::number(1e300, 20, 0), Value::number(1e300, 20, 0)}},
        {"STOD('20240101')+9999999999",
         EG_NUMOVERFLOW,
         1081,
         "+",
         {Value::date(julianFromCivil(2024, 1, 1)), I(9999999999)}},
        {"STOD('')-1", EG_NUMOVERFLOW, 1082, "-", {Value::date(0), I(1)}},
    };
    // The last three cases have operands of the right kind but no result that fits: 1e300 times
    // 1e300 exceeds the range of a double, and the empty date, 0, minus 1 would be negative. They
    // too permit the default.
    for (const ErrorCase& c : cases)
        expectReport(c, true);
}

TEST_F(ExprErrors, FunctionsOnWrongKindsReachTheHandler) {
    // TRIM and RTRIM share sub-code 1100, yet the report names the function as it was called. A
    // width of 0 for STR is a bad argument, while 70000 is of the right kind but too long and
    // raises EG_STROVERFLOW. IIF reports its condition alone. In the nested case LEFT fails first,
    // so UPPER raises nothing.
    const ErrorCase cases[] = {
        {"UPPER(1)", EG_ARG, 1102, "UPPER", {I(1)}},
        {"LOWER(1)", EG_ARG, 1103, "LOWER", {I(1)}},
        {"LTRIM(1)", EG_ARG, 1101, "LTRIM", {I(1)}},
        {"RTRIM(1)", EG_ARG, 1100, "RTRIM", {I(1)}},
        {"TRIM(1)", EG_ARG, 1100, "TRIM", {I(1)}},
        {"ALLTRIM(1)", EG_ARG, 1104, "ALLTRIM", {I(1)}},
        {"SUBSTR(1,2)", EG_ARG, 1110, "SUBSTR", {I(1), I(2)}},
        {"SUBSTR('a','b')", EG_ARG, 1110, "SUBSTR", {S("a"), S("b")}},
        {"SUBSTR('a',1,'c')", EG_ARG, 1110, "SUBSTR", {S("a"), I(1), S("c")}},
        {"LEFT(1,1)", EG_ARG, 1124, "LEFT", {I(1), I(1)}},
        {"RIGHT('a','b')", EG_ARG, 1125, "RIGHT", {S("a"), S("b")}},
        {"PADR(.T.,2)", EG_ARG, 1126, "PADR", {L(true), I(2)}},
        {"PADL('a','b')", EG_ARG, 1127, "PADL", {S("a"), S("b")}},
        {"PADL('a',2,3)", EG_ARG, 1127, "PADL", {S("a"), I(2), I(3)}},
        {"PADR('a',70000)", EG_STROVERFLOW, 1126, "PADR", {S("a"), I(70000)}},
        {"LEN(1)", EG_ARG, 1111, "LEN", {I(1)}},
        {"STR('1')", EG_ARG, 1099, "STR", {S("1")}},
        {"STR(1,'2')", EG_ARG, 1099, "STR", {I(1), S("2")}},
        {"STR(1,0)", EG_ARG, 1099, "STR", {I(1), I(0)}},
        {"STR(1,70000)", EG_STROVERFLOW, 1099, "STR", {I(1), I(70000)}},
        {"VAL(1)", EG_ARG, 1098, "VAL", {I(1)}},
        {"DTOS('x')", EG_ARG, 1120, "DTOS", {S("x")}},
        {"STOD(1)", EG_ARG, 1121, "STOD", {I(1)}},
        {"DTOC(1)", EG_ARG, 1118, "DTOC", {I(1)}},
        {"CTOD(1)", EG_ARG, 1119, "CTOD", {I(1)}},
        {"YEAR(1)", EG_ARG, 1112, "YEAR", {I(1)}},
        {"MONTH('x')", EG_ARG, 1113, "MONTH", {S("x")}},
        {"DAY(.T.)", EG_ARG, 1114, "DAY", {L(true)}},
        {"IIF(1,2,3)", EG_ARG, 1066, "IIF", {I(1)}},
        {"UPPER(LEFT(NU,1))", EG_ARG, 1124, "LEFT", {Value::integer(42, 5), I(1)}},
    };
    for (const ErrorCase& c : cases)
        expectReport(c, true);
}

// A handler that records and substitutes a number of its own.
ErrorHandler substituting(std::vector<ErrorObject>* seen, Value answer) {
    // The list is held by pointer and must outlive the handler, which stays installed until
    // replaced; the answer is copied into it.
    return [seen, answer](ErrorObject& e) {
        seen->push_back(e);
        return answer;
    };
}

TEST_F(ExprErrors, DivisionByZeroTakesTheHandlersValue) {
    const ErrorCase cases[] = {
        {"1/0", EG_ZERODIV, 1340, "/", {I(1), I(0)}},
        {"1.5/0.0", EG_ZERODIV, 1340, "/", {Value::number(1.5, 0, 1), Value::number(0, 0, 1)}},
        {"7%0", EG_ZERODIV, 1341, "%", {I(7), I(0)}},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        seen_.clear();
        // Installed again on every pass, since the end of the previous one put the recording
        // handler in its place.
        ERRORBLOCK(substituting(&seen_, I(99)));
        // Division binds tighter than the added +1, so for 1/0+1 the handler's 99 replaces the
        // quotient and the result is 99 + 1 = 100.
        const std::optional<Value> v = test::evaluated(c.text + "+1");
        ASSERT_TRUE(v.has_value());
        EXPECT_TRUE(sameValue(*v, I(100)));
        ASSERT_EQ(seen_.size(), 1u);
        EXPECT_EQ(seen_[0].genCode(), c.genCode);
        EXPECT_EQ(seen_[0].subCode(), c.subCode);
        EXPECT_TRUE(sameValue(seen_[0].get("CANSUBSTITUTE"), L(true)));
        EXPECT_TRUE(sameValue(seen_[0].get("OPERATION"), S(c.operation)));
        // The recording handler breaks when it cannot default: the evaluation fails.
        ERRORBLOCK(test::recordingHandler(&seen_));
        expectReport(c, false);
        EXPECT_TRUE(breakPending());
        // The break outlives the failed evaluation; taking it leaves none pending for the next
        // case.
        takePendingBreak();
    }
}

TEST_F(ExprErrors, DivisionByZeroUnderTheDefaultHandlerIsZero) {
    // Replaces the fixture's recording handler by the default one, which substitutes 0 without
    // opening a box. So 7+PRECIO/0 gives 7 + 0 = 7, and STR writes the 0 right-aligned in ten
    // characters.
    ERRORSYS();
    const std::pair<std::string, Value> cases[] = {
        {"1/0", I(0)},
        {"NU%0", I(0)},
        {"7+PRECIO/0", I(7)},
        {"STR(1/0)", S("         0")},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const std::optional<Value> v = test::evaluated(text);
        ASSERT_TRUE(v.has_value());
        EXPECT_TRUE(sameValue(*v, expected));
    }
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(ExprErrors, BreakMakesTheEvaluationFail) {
    int calls = 0;
    // The return type is spelled out because a body that throws and has no return would be deduced
    // as void.
    ERRORBLOCK([&calls](ErrorObject&) -> Value {
        ++calls;
        throw HandlerBreak{Value::string("out")};
    });
    // An operator, a division that permits substitution and a function nested in IIF: the break
    // ends each of them after a single call of the handler.
    for (const char* text : {"'A'+1", "1/0", "IIF(.T.,UPPER(1),0)"}) {
        SCOPED_TRACE(text);
        calls = 0;
        std::shared_ptr<Evaluator> e = test::compiled(text);
        ASSERT_TRUE(e);
        Value v;
        EXPECT_EQ(e->evaluate(&v), kFailure);
        EXPECT_EQ(calls, 1);
        ASSERT_TRUE(breakPending());
        // Taking the value empties the pending break, so the check in the next pass proves a new
        // one.
        EXPECT_TRUE(sameValue(*takePendingBreak(), Value::string("out")));
    }
}

}  // namespace
}  // namespace cf
