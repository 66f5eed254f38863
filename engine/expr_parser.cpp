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
        if (!node || peek().kind != TokenKind::End) return nullptr;
        return node;
    }

private:
    // One level deeper while it lives; `ok` is false beyond the limit.
    struct Nest {
        explicit Nest(Parser& p) : parser(p), ok(++p.depth_ <= kMaxNesting) {}
        ~Nest() { --parser.depth_; }
        Parser& parser;
        bool ok;
    };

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
        if (!nest.ok) return nullptr;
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
        if (!nest.ok) return nullptr;
        NodePtr operand = parseUnary();
        return operand ? makeUnary(op, std::move(operand)) : nullptr;
    }

    // "(" expression ")", the opening parenthesis already taken.
    NodePtr parseGroup() {
        Nest nest(*this);
        if (!nest.ok) return nullptr;
        NodePtr inner = parseOr();
        if (!inner || !accept(TokenKind::RightParen)) return nullptr;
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
                return parseName(asciiUpper(t.name));
            default:
                return nullptr;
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
        // An alias computed by an expression is not part of the language.
        if (!inner || peek().kind == TokenKind::Arrow) return nullptr;
        return inner;
    }

    NodePtr parseName(std::string name) {
        if (accept(TokenKind::LeftParen)) return parseCall(name);
        if (accept(TokenKind::Arrow)) return parseAliased(std::move(name));
        return fieldRead(std::move(name));
    }

    NodePtr fieldRead(std::string name) {
        if (!host_.isFieldName(name)) return nullptr;
        return makeFieldRead(std::move(name));
    }

    // The field name after "->", upper-cased and known to the host; empty when there is none.
    std::string fieldNameAfterArrow() {
        if (peek().kind != TokenKind::Name) return {};
        std::string name = asciiUpper(tokens_[pos_++].name);
        return host_.isFieldName(name) ? name : std::string();
    }

    NodePtr parseAliased(std::string alias) {
        if (alias == "FIELD" || alias == "_FIELD") {
            std::string name = fieldNameAfterArrow();
            return name.empty() ? nullptr : makeFieldRead(std::move(name));
        }
        // Memory variables are not part of the language.
        if (alias == "M" || alias == "MEMVAR") return nullptr;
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

    NodePtr parseCall(const std::string& name) {
        const FunctionDef* function = findFunction(name);
        if (!function) return nullptr;
        Nest nest(*this);
        if (!nest.ok) return nullptr;
        NodeList args;
        if (!accept(TokenKind::RightParen)) {
            do {
                NodePtr arg = parseOr();
                if (!arg) return nullptr;
                args.push_back(std::move(arg));
            } while (accept(TokenKind::Comma));
            if (!accept(TokenKind::RightParen)) return nullptr;
        }
        if (!acceptsArgumentCount(*function, args.size())) return nullptr;
        return makeCall(*function, std::move(args));
    }

    const std::vector<Token>& tokens_;
    ExpressionHost& host_;
    size_t pos_ = 0;
    int depth_ = 0;
};

}  // namespace

NodePtr parse(const std::vector<Token>& tokens, ExpressionHost& host) {
    if (tokens.empty()) return nullptr;
    return Parser(tokens, host).parseAll();
}

}  // namespace cf::expr
