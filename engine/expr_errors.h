// How evaluation failures of the expression language are raised: SUBSYSTEM "BASE", SEVERITY
// 2, OPERATION the operator or function, ARGS its operands.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/error_codes.h"
#include "engine/status.h"
#include "engine/value.h"

namespace cf::expr {

// Sub-codes of the operators (functions carry theirs in their table).
inline constexpr uint16_t kSubExactEqual = 1070;
inline constexpr uint16_t kSubEqual = 1071;
inline constexpr uint16_t kSubNotEqual = 1072;
inline constexpr uint16_t kSubLess = 1073;
inline constexpr uint16_t kSubLessEqual = 1074;
inline constexpr uint16_t kSubGreater = 1075;
inline constexpr uint16_t kSubGreaterEqual = 1076;
inline constexpr uint16_t kSubNot = 1077;
inline constexpr uint16_t kSubAnd = 1078;
inline constexpr uint16_t kSubOr = 1079;
inline constexpr uint16_t kSubNegate = 1080;
inline constexpr uint16_t kSubAdd = 1081;
inline constexpr uint16_t kSubSubtract = 1082;
inline constexpr uint16_t kSubMultiply = 1083;
inline constexpr uint16_t kSubDivide = 1084;
inline constexpr uint16_t kSubModulo = 1085;
inline constexpr uint16_t kSubContains = 1109;
inline constexpr uint16_t kSubZeroDivide = 1340;
inline constexpr uint16_t kSubZeroModulo = 1341;

// Raises the failure (CANDEFAULT: the evaluator carries on by answering failure) and answers
// kFailure whatever the handler answers.
Status raiseEvalError(uint16_t genCode, uint16_t subCode, std::string_view operation, Array args);

// Division by zero: GENCODE 5 with CANSUBSTITUTE. The handler's answer becomes the result;
// after a break the answer is kFailure.
Status raiseZeroDivision(uint16_t subCode, std::string_view operation, Array args, Value* out);

}  // namespace cf::expr
