// Helpers of the expression tests: compiling and evaluating a text, and comparing values
// including the number details (integral or not, width, decimals) that STR and keys rely on.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/expression.h"

namespace cf::test {

inline std::string describe(const Value& v) {
    switch (v.type()) {
        case ValueType::Nil:
            return "nil";
        case ValueType::Logical:
            return v.asLogical() ? ".T." : ".F.";
        case ValueType::Number:
            return (v.isInteger() ? "integer " + std::to_string(v.asInteger())
                                  : "number " + std::to_string(v.asDouble())) +
                   " width " + std::to_string(v.width()) + " decimals " +
                   std::to_string(v.decimals());
        case ValueType::Date:
            return "date " + std::to_string(v.asDate());
        case ValueType::String:
            return "string \"" + v.asString() + "\"";
        case ValueType::Memo:
            return "memo \"" + v.asString() + "\"";
        case ValueType::Array:
            return "array";
        case ValueType::Evaluator:
            return "evaluator";
    }
    return "?";
}

inline ::testing::AssertionResult sameValue(const Value& actual, const Value& expected) {
    bool same = actual == expected;
    if (same && actual.isNumber()) {
        same = actual.isInteger() == expected.isInteger() && actual.width() == expected.width() &&
               actual.decimals() == expected.decimals();
    }
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << describe(actual) << ", expected " << describe(expected);
}

// The evaluator of a text that must compile.
inline std::shared_ptr<Evaluator> compiled(std::string_view text) {
    Value e;
    const Status s = compileExpression(text, &e);
    EXPECT_EQ(s, kSuccess) << "compiling " << text;
    EXPECT_TRUE(s != kSuccess || e.isEvaluator()) << text;
    return s == kSuccess && e.isEvaluator() ? e.asEvaluator() : nullptr;
}

// The value of a text, or nullopt when it does not compile or its evaluation fails.
inline std::optional<Value> evaluated(std::string_view text) {
    std::shared_ptr<Evaluator> e = compiled(text);
    Value v;
    if (!e || e->evaluate(&v) != kSuccess) return std::nullopt;
    return v;
}

}  // namespace cf::test
