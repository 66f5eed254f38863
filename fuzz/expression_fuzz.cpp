// Compiles each input as an expression over the fake film tables and evaluates it. Index
// files may come from anywhere, so no text may crash, hang or throw; an evaluator that
// compiled must keep its text and give the same answer twice.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/error_launch.h"
#include "engine/expression.h"
#include "tests/engine/expr_fake_host.h"

namespace {

// Lets every failure pass so that evaluation carries on: default when allowed, 0 for a
// division by zero, a break otherwise (taken again below).
cf::Value passingHandler(cf::ErrorObject& e) {
    if (e.flags() & cf::EF_CANSUBSTITUTE) return cf::Value::integer(0);
    if (e.flags() & cf::EF_CANDEFAULT) return cf::Value::logical(false);
    throw cf::HandlerBreak{cf::Value()};
}

cf::test::FakeExpressionHost& host() {
    static cf::test::FakeExpressionHost h = [] {
        cf::test::FakeExpressionHost made;
        cf::test::addFilmTables(made);
        made.failingField = "ROTO";
        return made;
    }();
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cf::setExpressionHost(&host());
    cf::ERRORBLOCK(passingHandler);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    cf::Value evaluator;
    if (cf::compileExpression(text, &evaluator) != cf::kSuccess) return 0;
    if (!evaluator.isEvaluator() || evaluator.asEvaluator()->text() != text) __builtin_trap();
    cf::Value first, second;
    const cf::Status s1 = evaluator.asEvaluator()->evaluate(&first);
    cf::takePendingBreak();
    const cf::Status s2 = evaluator.asEvaluator()->evaluate(&second);
    cf::takePendingBreak();
    if (s1 != s2 || (s1 == cf::kSuccess && first.type() != second.type())) __builtin_trap();
    host().log.clear();
    host().selectedDuring.clear();
    return 0;
}
