// Field reads and aliased expressions: everything that reaches the work areas goes through
// the expression host, which raises its own failures.
#include "engine/expr_node.h"
#include "engine/expression.h"

namespace cf::expr {
namespace {

class FieldReadNode final : public Node {
public:
    FieldReadNode(std::string alias, std::string name)
        : alias_(std::move(alias)), name_(std::move(name)) {}
    Status eval(Value* out) const override {
        return expressionHost().readField(alias_, name_, out) == kSuccess ? kSuccess : kFailure;
    }

private:
    std::string alias_;  // empty: the current work area
    std::string name_;
};

class InAreaNode final : public Node {
public:
    InAreaNode(Value operand, NodePtr inner)
        : operand_(std::move(operand)), inner_(std::move(inner)) {}
    Status eval(Value* out) const override {
        const Status s = expressionHost().evaluateInArea(
            operand_, [this](Value* v) { return inner_->eval(v); }, out);
        return s == kSuccess ? kSuccess : kFailure;
    }

private:
    Value operand_;
    NodePtr inner_;
};

}  // namespace

NodePtr makeFieldRead(std::string name) {
    return std::make_unique<FieldReadNode>(std::string(), std::move(name));
}

NodePtr makeAliasFieldRead(std::string alias, std::string name) {
    return std::make_unique<FieldReadNode>(std::move(alias), std::move(name));
}

NodePtr makeInArea(Value operand, NodePtr inner) {
    return std::make_unique<InAreaNode>(std::move(operand), std::move(inner));
}

}  // namespace cf::expr
