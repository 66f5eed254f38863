// The compiled form of an expression: a tree of immutable nodes, so one evaluator may run
// inside another (a relation evaluated while a key is computed) without sharing state.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/status.h"
#include "engine/value.h"

namespace cf::expr {

class Node {
public:
    virtual ~Node() = default;
    // Fills out and answers kSuccess, or answers kFailure after the failure was raised.
    virtual Status eval(Value* out) const = 0;
};

using NodePtr = std::unique_ptr<Node>;
using NodeList = std::vector<NodePtr>;

enum class BinaryOp {
    Add,
    Subtract,
    Multiply,
    Divide,
    Modulo,
    Equal,
    ExactEqual,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Contains,
};

enum class UnaryOp { Negate, Plus, Not };

// expr_operators.cpp
NodePtr makeLiteral(Value value);
NodePtr makeBinary(BinaryOp op, NodePtr left, NodePtr right);
NodePtr makeUnary(UnaryOp op, NodePtr operand);
NodePtr makeAnd(NodePtr left, NodePtr right);
NodePtr makeOr(NodePtr left, NodePtr right);

// expr_fields.cpp; names and aliases arrive upper-cased.
NodePtr makeFieldRead(std::string name);
NodePtr makeAliasFieldRead(std::string alias, std::string name);
// alias->(expression) and (n)->...: the operand is the alias text or the work-area number.
NodePtr makeInArea(Value operand, NodePtr inner);

// expr_functions.cpp
struct FunctionDef;
// The function of that upper-cased name, or null.
const FunctionDef* findFunction(std::string_view name);
bool acceptsArgumentCount(const FunctionDef& function, size_t count);
NodePtr makeCall(const FunctionDef& function, NodeList args);

}  // namespace cf::expr
