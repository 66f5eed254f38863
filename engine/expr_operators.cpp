// Literals and operators. Results of arithmetic carry no display width (they read with the
// default width); their decimals follow the operands: the larger of the two for sums,
// differences and remainders, the sum of both for products, and for a quotient that is not
// a whole division of two integers the larger of the two and at least 2. A result that is
// not a finite number, or a date outside the day numbers, is a numeric overflow.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/collation.h"
#include "engine/expr_errors.h"
#include "engine/expr_node.h"

namespace cf::expr {
namespace {

// Upper limit for the decimals of a computed result. Products add the decimals of their operands,
// so a chain of multiplications would otherwise keep raising the count.
constexpr int kMaxDecimals = 255;

struct OperatorName {
    const char* text;
    uint16_t subCode;
};

// Supplies the operator text and subcode that go into a raised error. The text is one fixed
// spelling per operator, so a comparison written with # or != is reported as <>.
OperatorName nameOf(BinaryOp op) {
    switch (op) {
        case BinaryOp::Add:
            return {"+", kSubAdd};
        case BinaryOp::Subtract:
            return {"-", kSubSubtract};
        case BinaryOp::Multiply:
            return {"*", kSubMultiply};
        case BinaryOp::Divide:
            return {"/", kSubDivide};
        case BinaryOp::Modulo:
            return {"%", kSubModulo};
        case BinaryOp::Equal:
            return {"=", kSubEqual};
        case BinaryOp::ExactEqual:
            return {"==", kSubExactEqual};
        case BinaryOp::NotEqual:
            return {"<>", kSubNotEqual};
        case BinaryOp::Less:
            return {"<", kSubLess};
        case BinaryOp::LessEqual:
            return {"<=", kSubLessEqual};
        case BinaryOp::Greater:
            return {">", kSubGreater};
        case BinaryOp::GreaterEqual:
            return {">=", kSubGreaterEqual};
        case BinaryOp::Contains:
            return {"$", kSubContains};
    }
    return {"?", 0};
}

// Integers count as having no decimals, whatever the value itself carries, so 2 + 1.25 takes its
// two decimals from the right operand alone.
uint16_t decimalsOf(const Value& v) {
    return v.isInteger() ? 0 : v.decimals();
}

// The limit is applied while the count is still an int, before narrowing: 200 + 100 decimals give
// 255.
uint16_t clampDecimals(int decimals) {
    return static_cast<uint16_t>(std::min(decimals, kMaxDecimals));
}

Status typeError(BinaryOp op, const Value& a, const Value& b) {
    const OperatorName name = nameOf(op);
    return raiseEvalError(EG_ARG, name.subCode, name.text, {a, b});
}

// Common exit for floating results. The operands a and b are passed along only to be shown in the
// overflow error; out stays untouched in that case.
Status floating(double d, int decimals, BinaryOp op, const Value& a, const Value& b, Value* out) {
    if (!std::isfinite(d)) {
        const OperatorName name = nameOf(op);
        return raiseEvalError(EG_NUMOVERFLOW, name.subCode, name.text, {a, b});
    }
    *out = Value::number(d, 0, clampDecimals(decimals));
    return kSuccess;
}

Status dateResult(double day, BinaryOp op, const Value& a, const Value& b, Value* out) {
    // Written as a negated range test so that a NaN, for which both comparisons are false, is
    // refused as well. It must precede the cast, since converting an out-of-range double to
    // int32_t is undefined.
    if (!(day >= 0 && day <= std::numeric_limits<int32_t>::max())) {
        const OperatorName name = nameOf(op);
        return raiseEvalError(EG_NUMOVERFLOW, name.subCode, name.text, {a, b});
    }
    *out = Value::date(static_cast<int32_t>(day));
    return kSuccess;
}

// Integer arithmetic stays integral until it would overflow.
Status arithmetic(BinaryOp op, const Value& a, const Value& b, Value* out) {
    // Expects two numbers; the callers check that. A break from the switch means that r holds an
    // exact integer result, while the other paths return directly. x and y are used only when both
    // operands are integers.
    const bool integers = a.isInteger() && b.isInteger();
    const int64_t x = a.asInteger(), y = b.asInteger();
    const int da = decimalsOf(a), db = decimalsOf(b);
    int64_t r = 0;
    switch (op) {
        case BinaryOp::Add:
            // The builtin reports overflow instead of invoking undefined behaviour. The sum is
            // then computed again in doubles, so the largest int64_t plus 1 gives a floating value
            // of about 9.22e18 with no decimals.
            if (integers && !__builtin_add_overflow(x, y, &r)) break;
            return floating(a.asDouble() + b.asDouble(), std::max(da, db), op, a, b, out);
        case BinaryOp::Subtract:
            if (integers && !__builtin_sub_overflow(x, y, &r)) break;
            return floating(a.asDouble() - b.asDouble(), std::max(da, db), op, a, b, out);
        case BinaryOp::Multiply:
            if (integers && !__builtin_mul_overflow(x, y, &r)) break;
            // The decimals add up: 1.25 * 0.5 has 2 + 1 = 3 of them and reads 0.625.
            return floating(a.asDouble() * b.asDouble(), da + db, op, a, b, out);
        case BinaryOp::Divide:
            // Zero has to be ruled out before the integer path below, where x % y with a zero y is
            // undefined.
            if (b.asDouble() == 0) return raiseZeroDivision(kSubZeroDivide, "/", {a, b}, out);
            // The smallest int64_t divided by -1 does not fit, and even its remainder is
            // undefined, so that pair is excluded before x % y is evaluated. 6 / 3 stays the
            // integer 2; 7 / 2 leaves a remainder and becomes 3.5 with two decimals.
            if (integers && !(x == std::numeric_limits<int64_t>::min() && y == -1) && x % y == 0) {
                r = x / y;
                break;
            }
            return floating(a.asDouble() / b.asDouble(), std::max({da, db, 2}), op, a, b, out);
        case BinaryOp::Modulo:
            if (b.asDouble() == 0) return raiseZeroDivision(kSubZeroModulo, "%", {a, b}, out);
            if (integers) {
                // Every integer leaves remainder 0 for -1; answering that directly avoids the
                // overflowing case of the smallest int64_t. Otherwise the sign follows the left
                // operand, as with fmod below: -7 % 3 is -1.
                r = y == -1 ? 0 : x % y;
                break;
            }
            return floating(std::fmod(a.asDouble(), b.asDouble()), std::max(da, db), op, a, b, out);
        default:
            return typeError(op, a, b);
    }
    *out = Value::integer(r);
    return kSuccess;
}

// "-" joins two texts with the left one's trailing blanks moved to the end.
std::string joinMovingBlanks(const std::string& left, const std::string& right) {
    // The result is as long as both texts together: "AB  " - "CD" gives "ABCD  ". A left text of
    // nothing but blanks puts all of them behind the right one.
    size_t kept = left.size();
    while (kept > 0 && left[kept - 1] == ' ')
        --kept;
    std::string out = left.substr(0, kept);
    out += right;
    out.append(left.size() - kept, ' ');
    return out;
}

Status add(const Value& a, const Value& b, Value* out) {
    if (a.isNumber() && b.isNumber()) return arithmetic(BinaryOp::Add, a, b, out);
    if (a.isString() && b.isString()) {
        *out = Value::string(a.asString() + b.asString());
        return kSuccess;
    }
    // A date moves by whole days, the fraction being cut toward zero: adding 1.9 moves one day
    // forward, adding -1.9 one day back. The sum is formed in double, so it cannot wrap before
    // dateResult() checks its range.
    if (a.isDate() && b.isNumber())
        return dateResult(a.asDate() + std::trunc(b.asDouble()), BinaryOp::Add, a, b, out);
    if (a.isNumber() && b.isDate())
        return dateResult(b.asDate() + std::trunc(a.asDouble()), BinaryOp::Add, a, b, out);
    return typeError(BinaryOp::Add, a, b);
}

// Unlike add(), this is not symmetric: a number minus a date is a type error, while a date minus a
// date gives the days between them, negative when the left one is earlier.
Status subtract(const Value& a, const Value& b, Value* out) {
    if (a.isNumber() && b.isNumber()) return arithmetic(BinaryOp::Subtract, a, b, out);
    if (a.isString() && b.isString()) {
        *out = Value::string(joinMovingBlanks(a.asString(), b.asString()));
        return kSuccess;
    }
    if (a.isDate() && b.isNumber())
        return dateResult(a.asDate() - std::trunc(b.asDouble()), BinaryOp::Subtract, a, b, out);
    if (a.isDate() && b.isDate()) {
        *out = Value::integer(static_cast<int64_t>(a.asDate()) - b.asDate());
        return kSuccess;
    }
    return typeError(BinaryOp::Subtract, a, b);
}

template <class T>
int threeWay(T x, T y) {
    return x < y ? -1 : (y < x ? 1 : 0);
}

// The classic comparison of texts: only as much of the left text as the right one is long
// takes part, so an empty right text equals anything and "ABC" = "AB". The common part
// compares by collation weight, then by byte, so that equal means equal bytes.
int compareTexts(const std::string& left, const std::string& right) {
    if (right.empty()) return 0;
    const size_t common = std::min(left.size(), right.size());
    const auto* l = reinterpret_cast<const uint8_t*>(left.data());
    const auto* r = reinterpret_cast<const uint8_t*>(right.data());
    int c = collatedCompare(l, r, common);
    // Different bytes may share a collation weight; the byte comparison breaks such ties.
    if (c == 0 && common > 0) c = std::memcmp(l, r, common);
    if (c != 0) return c < 0 ? -1 : 1;
    // Reached when the common part is equal. A longer left text still counts as equal, a shorter
    // one as less, so swapping the operands can change the answer: "ABC" = "AB" holds, "AB" =
    // "ABC" does not.
    return left.size() < right.size() ? -1 : 0;
}

// Answers whether the operands can be ordered, and their order.
bool order(const Value& a, const Value& b, int* result) {
    // Both operands must be of the same kind. Two integers compare exactly; an integer beside a
    // floating number is compared as a double. Among logicals, false comes before true. Without an
    // order, result is left unset.
    if (a.isString() && b.isString()) {
        *result = compareTexts(a.asString(), b.asString());
    } else if (a.isNumber() && b.isNumber()) {
        *result = a.isInteger() && b.isInteger() ? threeWay(a.asInteger(), b.asInteger())
                                                 : threeWay(a.asDouble(), b.asDouble());
    } else if (a.isDate() && b.isDate()) {
        *result = threeWay(a.asDate(), b.asDate());
    } else if (a.isLogical() && b.isLogical()) {
        *result = threeWay(a.asLogical(), b.asLogical());
    } else {
        return false;
    }
    return true;
}

Status compare(BinaryOp op, const Value& a, const Value& b, Value* out) {
    // Nil is settled here only for the equality operators. With < or >= it falls through to
    // order(), which finds no matching pair, and ends as a type error.
    const bool equality =
        op == BinaryOp::Equal || op == BinaryOp::ExactEqual || op == BinaryOp::NotEqual;
    // Nothing equals nil but nil.
    if (equality && (a.isNil() || b.isNil())) {
        *out = Value::logical((a.isNil() && b.isNil()) != (op == BinaryOp::NotEqual));
        return kSuccess;
    }
    // Must run before order(), whose text comparison ignores the rest of a longer left text. Here
    // length and bytes both count, so "ABC" == "AB" is false. For other kinds == works like =.
    if (op == BinaryOp::ExactEqual && a.isString() && b.isString()) {
        *out = Value::logical(a.asString() == b.asString());
        return kSuccess;
    }
    int c = 0;
    if (!order(a, b, &c)) return typeError(op, a, b);
    bool r = false;
    switch (op) {
        case BinaryOp::Equal:
        case BinaryOp::ExactEqual:
            r = c == 0;
            break;
        case BinaryOp::NotEqual:
            r = c != 0;
            break;
        case BinaryOp::Less:
            r = c < 0;
            break;
        case BinaryOp::LessEqual:
            r = c <= 0;
            break;
        case BinaryOp::Greater:
            r = c > 0;
            break;
        case BinaryOp::GreaterEqual:
            r = c >= 0;
            break;
        default:
            return typeError(op, a, b);
    }
    *out = Value::logical(r);
    return kSuccess;
}

// An empty text is contained nowhere, as in the classic language.
Status contains(const Value& a, const Value& b, Value* out) {
    if (!a.isString() || !b.isString()) return typeError(BinaryOp::Contains, a, b);
    // The left operand is the text looked for and the right one the text searched: "BC" $ "ABCD"
    // is true. The search goes by bytes, without collation.
    const std::string& needle = a.asString();
    *out = Value::logical(!needle.empty() && b.asString().find(needle) != std::string::npos);
    return kSuccess;
}

// Picks the rule by operator. Add and subtract sort out operand kinds themselves because they also
// take texts and dates; the other arithmetic is checked for numbers here, since arithmetic() does
// not check. The default branch receives the six comparisons.
Status apply(BinaryOp op, const Value& a, const Value& b, Value* out) {
    switch (op) {
        case BinaryOp::Add:
            return add(a, b, out);
        case BinaryOp::Subtract:
            return subtract(a, b, out);
        case BinaryOp::Multiply:
        case BinaryOp::Divide:
        case BinaryOp::Modulo:
            if (!a.isNumber() || !b.isNumber()) return typeError(op, a, b);
            return arithmetic(op, a, b, out);
        case BinaryOp::Contains:
            return contains(a, b, out);
        default:
            return compare(op, a, b, out);
    }
}

class LiteralNode final : public Node {
public:
    explicit LiteralNode(Value v) : value_(std::move(v)) {}
    // Copies rather than moves, because the same tree can be evaluated again and the node has to
    // keep its value.
    Status eval(Value* out) const override {
        *out = value_;
        return kSuccess;
    }

private:
    Value value_;
};

class BinaryNode final : public Node {
public:
    BinaryNode(BinaryOp op, NodePtr left, NodePtr right)
        : op_(op), left_(std::move(left)), right_(std::move(right)) {}
    Status eval(Value* out) const override {
        Value a, b;
        // The left operand runs first, and its failure skips the right one. A failing child has
        // already raised its error, so only the status is passed up.
        if (left_->eval(&a) != kSuccess || right_->eval(&b) != kSuccess) return kFailure;
        return apply(op_, a, b, out);
    }

private:
    BinaryOp op_;
    NodePtr left_, right_;
};

// Evaluates its one operand, then checks its kind by operator. Errors name the operator itself; a
// unary plus shares its subcode with addition.
class UnaryNode final : public Node {
public:
    UnaryNode(UnaryOp op, NodePtr operand) : op_(op), operand_(std::move(operand)) {}
    Status eval(Value* out) const override {
        Value v;
        if (operand_->eval(&v) != kSuccess) return kFailure;
        switch (op_) {
            case UnaryOp::Not:
                if (!v.isLogical()) return raiseEvalError(EG_ARG, kSubNot, ".NOT.", {v});
                *out = Value::logical(!v.asLogical());
                return kSuccess;
            case UnaryOp::Plus:
                if (!v.isNumber()) return raiseEvalError(EG_ARG, kSubAdd, "+", {v});
                *out = std::move(v);
                return kSuccess;
            case UnaryOp::Negate:
                break;
        }
        if (!v.isNumber()) return raiseEvalError(EG_ARG, kSubNegate, "-", {v});
        // The smallest int64_t has no positive counterpart, so negating it goes through a double
        // instead. Floating values keep their decimals.
        if (v.isInteger() && v.asInteger() != std::numeric_limits<int64_t>::min()) {
            *out = Value::integer(-v.asInteger());
        } else {
            *out = Value::number(-v.asDouble(), 0, decimalsOf(v));
        }
        return kSuccess;
    }

private:
    UnaryOp op_;
    NodePtr operand_;
};

// .AND. and .OR.: the right operand is evaluated only when the left one does not decide.
class LogicalNode final : public Node {
public:
    LogicalNode(bool isAnd, NodePtr left, NodePtr right)
        : isAnd_(isAnd), left_(std::move(left)), right_(std::move(right)) {}
    Status eval(Value* out) const override {
        const char* name = isAnd_ ? ".AND." : ".OR.";
        const uint16_t subCode = isAnd_ ? kSubAnd : kSubOr;
        Value a;
        if (left_->eval(&a) != kSuccess) return kFailure;
        if (!a.isLogical()) return raiseEvalError(EG_ARG, subCode, name, {a});
        // One test serves both operators: false decides .AND. and true decides .OR., which is
        // exactly when the left value differs from isAnd_. In .F. .AND. x the operand x is never
        // evaluated, so neither an error nor a wrong kind in it shows.
        if (a.asLogical() != isAnd_) {
            *out = std::move(a);
            return kSuccess;
        }
        Value b;
        if (right_->eval(&b) != kSuccess) return kFailure;
        if (!b.isLogical()) return raiseEvalError(EG_ARG, subCode, name, {a, b});
        *out = std::move(b);
        return kSuccess;
    }

private:
    bool isAnd_;
    NodePtr left_, right_;
};

}  // namespace

NodePtr makeLiteral(Value value) {
    return std::make_unique<LiteralNode>(std::move(value));
}

// Takes ownership of both operands. Neither may be null, as eval() dereferences them without a
// check; the same holds for the unary, and, and or builders below.
NodePtr makeBinary(BinaryOp op, NodePtr left, NodePtr right) {
    return std::make_unique<BinaryNode>(op, std::move(left), std::move(right));
}

NodePtr makeUnary(UnaryOp op, NodePtr operand) {
    return std::make_unique<UnaryNode>(op, std::move(operand));
}

// Kept apart from makeBinary(), whose node evaluates both operands before applying the operator
// and so could not skip the right one.
NodePtr makeAnd(NodePtr left, NodePtr right) {
    return std::make_unique<LogicalNode>(true, std::move(left), std::move(right));
}

NodePtr makeOr(NodePtr left, NodePtr right) {
    return std::make_unique<LogicalNode>(false, std::move(left), std::move(right));
}

}  // namespace cf::expr
