/*
 * Pins down what the engine's Value promises: each factory yields one kind, questions of the wrong
 * kind get a harmless answer, and equality compares kind as well as content, except that numbers
 * compare by amount. Arrays share their elements between copies, and evaluators compute afresh at
 * each call.
 */
#include "engine/value.h"

#include <gtest/gtest.h>

namespace cf {
namespace {

TEST(Value, DefaultIsNil) {
    Value v;
    EXPECT_TRUE(v.isNil());
    EXPECT_FALSE(v.isString());
    EXPECT_EQ(v, Value());
}

TEST(Value, StringsAreCountedAndKeepEveryByte) {
    // The length 5 is given because the bytes contain a zero, at which a plain literal would end.
    const std::string bytes("a\0b\x1A\xFF", 5);
    Value v = Value::string(bytes);
    ASSERT_TRUE(v.isString());
    EXPECT_FALSE(v.isMemo());
    EXPECT_EQ(v.asString().size(), 5u);
    EXPECT_EQ(v.asString(), bytes);
    Value m = Value::memo(bytes);
    EXPECT_TRUE(m.isString());
    EXPECT_TRUE(m.isMemo());
    EXPECT_EQ(m.asString(), bytes);
    EXPECT_NE(v, m);  // same bytes, different kinds
}

TEST(Value, NumbersKeepWidthAndDecimals) {
    Value i = Value::integer(42, 7);
    EXPECT_TRUE(i.isNumber());
    EXPECT_TRUE(i.isInteger());
    EXPECT_EQ(i.asInteger(), 42);
    EXPECT_EQ(i.width(), 7);
    Value d = Value::number(3.25, 10, 2);
    EXPECT_FALSE(d.isInteger());
    EXPECT_DOUBLE_EQ(d.asDouble(), 3.25);
    // Reading as an integer drops the decimals: 3.25 gives 3.
    EXPECT_EQ(d.asInteger(), 3);
    EXPECT_EQ(d.width(), 10);
    EXPECT_EQ(d.decimals(), 2);
    EXPECT_EQ(Value::integer(3), Value::number(3.0));
    // Amounts beyond the range stop at the largest integer instead of overflowing, and a text
    // counts as 0.
    EXPECT_EQ(Value::number(1e300).asInteger(), INT64_MAX);
    EXPECT_EQ(Value::string("x").asInteger(), 0);
}

TEST(Value, DatesAndLogicals) {
    EXPECT_EQ(Value::date(2454529).asDate(), 2454529);
    EXPECT_TRUE(Value::date(0).isDate());
    EXPECT_NE(Value::date(1), Value::integer(1));
    EXPECT_TRUE(Value::logical(true).asLogical());
    EXPECT_NE(Value::logical(true), Value::logical(false));
}

TEST(Value, ArraysAreSharedByReference) {
    Value a = Value::array({Value::integer(1), Value::string("x")});
    Value b = a;
    b.asArray()->push_back(Value::logical(true));
    EXPECT_EQ(a.asArray()->size(), 3u);
    EXPECT_EQ(a, b);
    // Equal elements are not enough: two arrays are equal only if they are the same one.
    EXPECT_NE(a, Value::array({Value::integer(1), Value::string("x"), Value::logical(true)}));
}

TEST(Value, EvaluatorsComputeTheirValue) {
    int calls = 0;
    // The lambda holds calls by reference, so the second evaluation answers 2 and shows that no
    // result is cached.
    Value e = makeEvaluator([&] { return Value::integer(++calls); }, "n+1");
    ASSERT_TRUE(e.isEvaluator());
    Value result;
    EXPECT_EQ(e.asEvaluator()->evaluate(&result), kSuccess);
    EXPECT_EQ(result.asInteger(), 1);
    e.asEvaluator()->evaluate(&result);
    EXPECT_EQ(result.asInteger(), 2);
    EXPECT_EQ(e.asEvaluator()->text(), "n+1");
}

}  // namespace
}  // namespace cf
