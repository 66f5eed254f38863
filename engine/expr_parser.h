// Parsing the tokens of an expression into its tree, checking names as it goes.
//
// Precedence, from the loosest: .OR.; .AND.; .NOT. and !; the comparisons = == != <> # <
// <= > >= and $ (all of one level, left to right); + and -; * / and %; unary - and +. At most
// kMaxNesting levels of parentheses, calls, aliased expressions and unary operators nest,
// which bounds the recursion of parsing, evaluating and freeing a tree.
#pragma once

#include <string>
#include <vector>

#include "engine/expr_lexer.h"
#include "engine/expr_node.h"
#include "engine/expression.h"

namespace cf::expr {

inline constexpr int kMaxNesting = 64;

// Why a token list gave no tree: the reason, and the offset in the text of the token where it
// was found. `near` asks for the text from there to be shown ("syntax error near ...").
struct ParseProblem {
    std::string reason;
    size_t offset = 0;
    bool near = false;
};

// The tree of the whole token list, or null for a syntax error or a name that the host does
// not know as a field or that is no function (*problem, when given, tells which).
NodePtr parse(const std::vector<Token>& tokens, ExpressionHost& host,
              ParseProblem* problem = nullptr);

}  // namespace cf::expr
