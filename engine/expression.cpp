#include "engine/expression.h"

#include "engine/expr_errors.h"
#include "engine/expr_lexer.h"
#include "engine/expr_parser.h"

namespace cf {
namespace {

class CompiledExpression final : public Evaluator {
public:
    CompiledExpression(std::string_view text, expr::NodePtr root)
        : text_(text), root_(std::move(root)) {}

    Status evaluate(Value* result) override {
        try {
            Value v;
            if (root_->eval(&v) != kSuccess) return kFailure;
            *result = std::move(v);
            return kSuccess;
        } catch (...) {
            // Only memory can run out here; the evaluator answers failure rather than throw.
            return kFailure;
        }
    }

    std::string text() const override { return text_; }

private:
    std::string text_;
    expr::NodePtr root_;
};

// The host until the engine installs its own: no table is open, so no field name compiles.
class NoTablesHost final : public ExpressionHost {
public:
    bool isFieldName(std::string_view) override { return false; }
    Status readField(std::string_view, std::string_view name, Value*) override {
        return expr::raiseEvalError(EG_NOVAR, 1003, name, {});
    }
    Status evaluateInArea(const Value& operand, const std::function<Status(Value*)>&,
                          Value*) override {
        return expr::raiseEvalError(EG_NOALIAS, 1002, "", {operand});
    }
    bool deleted() override { return false; }
    Value recNo() override { return Value::integer(0); }
};

NoTablesHost noTablesHost;
ExpressionHost* installedHost = nullptr;

}  // namespace

void setExpressionHost(ExpressionHost* host) {
    installedHost = host;
}

ExpressionHost& expressionHost() {
    return installedHost ? *installedHost : noTablesHost;
}

namespace {

// The text from the offset on, as a syntax error shows it: a few characters, or "the end".
std::string near(std::string_view text, size_t offset) {
    if (offset >= text.size()) return "the end";
    constexpr size_t kShown = 12;
    std::string shown(text.substr(offset, kShown));
    return "\"" + shown + (text.size() - offset > kShown ? "...\"" : "\"");
}

Status compileFailure(CompileProblem* problem, std::string reason, size_t offset) {
    if (problem) *problem = {std::move(reason), offset};
    return kCompileFailure;
}

}  // namespace

Status compileExpression(std::string_view text, Value* evaluator, CompileProblem* problem) {
    *evaluator = Value();
    if (text.size() > kMaxExpressionText)
        return compileFailure(problem, "longer than 256 characters", kMaxExpressionText);
    try {
        size_t unread = 0;
        std::optional<std::vector<expr::Token>> tokens = expr::tokenize(text, &unread);
        if (!tokens)
            return compileFailure(problem, "syntax error near " + near(text, unread), unread);
        expr::ParseProblem parsed;
        expr::NodePtr root = expr::parse(*tokens, expressionHost(), &parsed);
        if (!root) {
            const std::string reason = parsed.reason.empty() ? "syntax error" : parsed.reason;
            return compileFailure(
                problem, parsed.near ? reason + " near " + near(text, parsed.offset) : reason,
                parsed.offset);
        }
        *evaluator = Value::evaluator(std::make_shared<CompiledExpression>(text, std::move(root)));
        return kSuccess;
    } catch (...) {
        return compileFailure(problem, "out of memory", 0);
    }
}

uint16_t defaultNumberWidth(const Value& number) {
    const uint16_t decimals = number.isInteger() ? 0 : number.decimals();
    return static_cast<uint16_t>(decimals ? 11 + decimals : 10);
}

}  // namespace cf
