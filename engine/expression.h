// The expression language: key, condition, filter and relation texts become evaluators.
//
// Nothing in this language opens files, runs commands or reaches outside the work areas:
// index files, which carry these texts, may come from anywhere.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/status.h"
#include "engine/value.h"

namespace cf {

inline constexpr size_t kMaxExpressionText = 256;
inline constexpr Status kCompileFailure = 2;

// What compiled expressions need of the work areas; the engine installs its own at start,
// tests may install another.
class ExpressionHost {
public:
    virtual ~ExpressionHost() = default;
    // A field of this name exists in some open table (unknown names do not compile).
    virtual bool isFieldName(std::string_view name) = 0;
    // Reads a field: with an empty alias, of the current work area (plain names and
    // FIELD->name); else of the work area bearing the alias (alias->name), the selection
    // unchanged. A failure has been raised already.
    virtual Status readField(std::string_view alias, std::string_view name, Value* out) = 0;
    // alias->(expression): the operand is a work-area number or an alias; the work area is
    // selected while fn runs, and the previous selection restored afterwards.
    virtual Status evaluateInArea(const Value& operand, const std::function<Status(Value*)>& fn,
                                  Value* out) = 0;
    // DELETED() and RECNO() of the current work area.
    virtual bool deleted() = 0;
    virtual Value recNo() = 0;
};

void setExpressionHost(ExpressionHost* host);
ExpressionHost& expressionHost();

// Why a text did not compile: "unknown field X", "syntax error near \"...\"", "longer than
// 256 characters"..., and the offset in the text where it was found.
struct CompileProblem {
    std::string reason;
    size_t offset = 0;
};

// Compiles a text into an evaluator (its text() is the text given). Answers 0, or
// kCompileFailure for a syntax error, an unknown name or function, or a text longer than
// 256 characters; *problem, when given, then tells which.
Status compileExpression(std::string_view text, Value* evaluator,
                         CompileProblem* problem = nullptr);

}  // namespace cf

namespace cf {

// The display width of a number that has none: 10, and with decimals one more for the point
// and one for each decimal (STR shows numbers without a width in it).
uint16_t defaultNumberWidth(const Value& number);

}  // namespace cf
