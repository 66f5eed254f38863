#include "engine/expr_parser.h"

#include <algorithm>

#include "engine/nation_upper.h"

namespace cf::expr {
namespace {

class Parser {
public:
    Parser(const std::vector<Token>& tokens, ExpressionHost& host) : tokens_(tokens), host_(host) {}

    NodePtr parseAll() {
        NodePtr node = parseOr();
        if (node && peek().kind != TokenKind::End) return syntaxError();
        return node;
    }

    const ParseProblem& problem() const { return problem_; }

private:
    // One level deeper while it lives; `ok` is false beyond the limit.
    struct Nest {
        explicit Nest(Parser& p) : parser(p), ok(++p.depth_ <= kMaxNesting) {}
        ~Nest() { --parser.depth_; }
        Parser& parser;
        bool ok;
    };

    // Keeps the first problem found (the innermost: the callers fail after it) and answers
    // null.
    NodePtr fail(std::string reason, size_t offset, bool near = false) {
        if (problem_.reason.empty()) problem_ = {std::move(reason), offset, near};
        return nullptr;
    }
    NodePtr syntaxError() { return fail("syntax error", peek().offset, true); }
    NodePtr tooDeep() { return fail("nested too deeply", peek().offset); }

    const Token& peek(size_t ahead = 0) const {
        const size_t i = std::min(pos_ + ahead, tokens_.size() - 1);
        return tokens_[i];
    }

    bool accept(TokenKind kind) {
        if (peek().kind != kind) return false;
        ++pos_;
        return true;
    }

    NodePtr parseOr() {
        NodePtr left = parseAnd();
        while (left && accept(TokenKind::Or)) {
            NodePtr right = parseAnd();
            if (!right) return nullptr;
            left = makeOr(std::move(left), std::move(right));
        }
        return left;
    }

    NodePtr parseAnd() {
        NodePtr left = parseNot();
        while (left && accept(TokenKind::And)) {
            NodePtr right = parseNot();
            if (!right) return nullptr;
            left = makeAnd(std::move(left), std::move(right));
        }
        return left;
    }

    NodePtr parseNot() {
        if (!accept(TokenKind::Not)) return parseComparison();
        Nest nest(*this);
        if (!nest.ok) return tooDeep();
        NodePtr operand = parseNot();
        return operand ? makeUnary(UnaryOp::Not, std::move(operand)) : nullptr;
    }

    static bool comparison(TokenKind kind, BinaryOp* op) {
        switch (kind) {
            case TokenKind::Equal:
                *op = BinaryOp::Equal;
                return true;
            case TokenKind::ExactEqual:
                *op = BinaryOp::ExactEqual;
                return true;
            case TokenKind::NotEqual:
                *op = BinaryOp::NotEqual;
                return true;
            case TokenKind::Less:
                *op = BinaryOp::Less;
                return true;
            case TokenKind::LessEqual:
                *op = BinaryOp::LessEqual;
                return true;
            case TokenKind::Greater:
                *op = BinaryOp::Greater;
                return true;
            case TokenKind::GreaterEqual:
                *op = BinaryOp::GreaterEqual;
                return true;
            case TokenKind::Dollar:
                *op = BinaryOp::Contains;
                return true;
            default:
                return false;
        }
    }

    NodePtr parseComparison() {
        NodePtr left = parseSum();
        BinaryOp op;
        while (left && comparison(peek().kind, &op)) {
            ++pos_;
            NodePtr right = parseSum();
            if (!right) return nullptr;
            left = makeBinary(op, std::move(left), std::move(right));
        }
        return left;
    }

    NodePtr parseSum() {
        NodePtr left = parseProduct();
        while (left && (peek().kind == TokenKind::Plus || peek().kind == TokenKind::Minus)) {
            const BinaryOp op =
                tokens_[pos_++].kind == TokenKind::Plus ? BinaryOp::Add : BinaryOp::Subtract;
            NodePtr right = parseProduct();
            if (!right) return nullptr;
            left = makeBinary(op, std::move(left), std::move(right));
        }
        return left;
    }

    NodePtr parseProduct() {
        NodePtr left = parseUnary();
        while (left) {
            BinaryOp op;
            if (accept(TokenKind::Star)) {
                op = BinaryOp::Multiply;
            } else if (accept(TokenKind::Slash)) {
                op = BinaryOp::Divide;
            } else if (accept(TokenKind::Percent)) {
                op = BinaryOp::Modulo;
            } else {
                break;
            }
            NodePtr right = parseUnary();
            if (!right) return nullptr;
            left = makeBinary(op, std::move(left), std::move(right));
        }
        return left;
    }

    NodePtr parseUnary() {
        UnaryOp op;
        if (accept(TokenKind::Minus)) {
            op = UnaryOp::Negate;
        } else if (accept(TokenKind::Plus)) {
            op = UnaryOp::Plus;
        } else {
            return parsePrimary();
        }
        Nest nest(*this);
        if (!nest.ok) return tooDeep();
        NodePtr operand = parseUnary();
        return operand ? makeUnary(op, std::move(operand)) : nullptr;
    }

    // "(" expression ")", the opening parenthesis already taken.
    NodePtr parseGroup() {
        Nest nest(*this);
        if (!nest.ok) return tooDeep();
        NodePtr inner = parseOr();
        if (!inner) return nullptr;
        if (!accept(TokenKind::RightParen)) return syntaxError();
        return inner;
    }

    NodePtr parsePrimary() {
        const Token& t = peek();
        switch (t.kind) {
            case TokenKind::Number:
            case TokenKind::String:
            case TokenKind::Logical:
                ++pos_;
                return makeLiteral(t.literal);
            case TokenKind::LeftParen:
                return parseParenthesized();
            case TokenKind::Name:
                ++pos_;
                return parseName(asciiUpper(t.name), t.offset);
            default:
                return syntaxError();
        }
    }

    // A group, or (n)->... naming a work area by its number.
    NodePtr parseParenthesized() {
        if (peek(1).kind == TokenKind::Number && peek(1).literal.isInteger() &&
            peek(2).kind == TokenKind::RightParen && peek(3).kind == TokenKind::Arrow) {
            Value area = peek(1).literal;
            pos_ += 4;
            return parseInArea(std::move(area));
        }
        ++pos_;
        NodePtr inner = parseGroup();
        if (!inner) return nullptr;
        // An alias computed by an expression is not part of the language.
        if (peek().kind == TokenKind::Arrow) return syntaxError();
        return inner;
    }

    NodePtr parseName(std::string name, size_t offset) {
        if (accept(TokenKind::LeftParen)) return parseCall(name, offset);
        if (accept(TokenKind::Arrow)) return parseAliased(std::move(name), offset);
        return fieldRead(std::move(name), offset);
    }

    NodePtr fieldRead(std::string name, size_t offset) {
        if (!host_.isFieldName(name)) return fail("unknown field " + name, offset);
        return makeFieldRead(std::move(name));
    }

    // The field name after "->", upper-cased and known to the host; empty when there is none
    // (the problem is then noted).
    std::string fieldNameAfterArrow() {
        if (peek().kind != TokenKind::Name) {
            syntaxError();
            return {};
        }
        const Token& t = tokens_[pos_++];
        std::string name = asciiUpper(t.name);
        if (host_.isFieldName(name)) return name;
        fail("unknown field " + name, t.offset);
        return {};
    }

    NodePtr parseAliased(std::string alias, size_t offset) {
        if (alias == "FIELD" || alias == "_FIELD") {
            std::string name = fieldNameAfterArrow();
            return name.empty() ? nullptr : makeFieldRead(std::move(name));
        }
        // Memory variables are not part of the language.
        if (alias == "M" || alias == "MEMVAR")
            return fail("memory variables are not known", offset);
        if (peek().kind == TokenKind::LeftParen) return parseInArea(Value::string(alias));
        std::string name = fieldNameAfterArrow();
        return name.empty() ? nullptr : makeAliasFieldRead(std::move(alias), std::move(name));
    }

    // After "->" with the work area given by an alias or a number: "(" expression ")" or a
    // field name.
    NodePtr parseInArea(Value area) {
        NodePtr inner;
        if (accept(TokenKind::LeftParen)) {
            inner = parseGroup();
        } else {
            std::string name = fieldNameAfterArrow();
            if (!name.empty()) inner = makeFieldRead(std::move(name));
        }
        return inner ? makeInArea(std::move(area), std::move(inner)) : nullptr;
    }

    NodePtr parseCall(const std::string& name, size_t offset) {
        const FunctionDef* function = findFunction(name);
        if (!function) return fail("unknown function " + name, offset);
        Nest nest(*this);
        if (!nest.ok) return tooDeep();
        NodeList args;
        if (!accept(TokenKind::RightParen)) {
            do {
                NodePtr arg = parseOr();
                if (!arg) return nullptr;
                args.push_back(std::move(arg));
            } while (accept(TokenKind::Comma));
            if (!accept(TokenKind::RightParen)) return syntaxError();
        }
        if (!acceptsArgumentCount(*function, args.size()))
            return fail("wrong number of arguments for " + name, offset);
        return makeCall(*function, std::move(args));
    }

    const std::vector<Token>& tokens_;
    ExpressionHost& host_;
    size_t pos_ = 0;
    int depth_ = 0;
    ParseProblem problem_;
};

}  // namespace

NodePtr parse(const std::vector<Token>& tokens, ExpressionHost& host, ParseProblem* problem) {
    if (tokens.empty()) return nullptr;
    Parser parser(tokens, host);
    NodePtr root = parser.parseAll();
    if (!root && problem) *problem = parser.problem();
    return root;
}

}  // namespace cf::expr
