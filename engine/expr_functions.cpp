// The functions of the expression language. None has side effects, and none reaches
// anything but the current work area's deletion flag and record number.
//
// Texts are Windows-1252 bytes: UPPER and LOWER change a to z only, and the trimming
// functions remove blanks (0x20) only. Counts and positions that are not whole numbers are
// truncated. A text that the functions would make longer than kMaxMadeText is a string
// overflow (GENCODE 3).
#include <algorithm>
#include <cmath>

#include "engine/date.h"
#include "engine/expr_errors.h"
#include "engine/expr_node.h"
#include "engine/expression.h"
#include "engine/nation_upper.h"
#include "engine/number_text.h"
#include "engine/settings.h"

namespace cf::expr {

// Declared ahead because FunctionBody takes a FunctionDef and FunctionDef holds a FunctionBody.
struct FunctionDef;
using FunctionBody = Status (*)(const FunctionDef& f, const Array& args, Value* out);

// One table row per function name. A body receives its own row, so functions can share code yet
// report the subCode and name of the one called.
struct FunctionDef {
    const char* name;
    uint8_t minArgs;
    uint8_t maxArgs;
    uint16_t subCode;
    FunctionBody body;  // null for IIF, whose branches are evaluated lazily
};

namespace {

// Checked before a requested length is cast or allocated, so a huge PADR or STR length raises an
// error instead.
constexpr int64_t kMaxMadeText = 65535;

// Answers kFailure through raiseEvalError(), so a body can return it directly and leaves *out
// alone.
Status argumentError(const FunctionDef& f, const Array& args) {
    return raiseEvalError(EG_ARG, f.subCode, f.name, args);
}

Status overflowError(const FunctionDef& f, const Array& args) {
    return raiseEvalError(EG_STROVERFLOW, f.subCode, f.name, args);
}

Status answer(Value v, Value* out) {
    *out = std::move(v);
    return kSuccess;
}

// The size check lets an optional argument be tested without asking first whether it was given.
bool isText(const Array& args, size_t i) {
    return i < args.size() && args[i].isString();
}
bool isNumber(const Array& args, size_t i) {
    return i < args.size() && args[i].isNumber();
}
bool isDate(const Array& args, size_t i) {
    return i < args.size() && args[i].isDate();
}
bool given(const Array& args, size_t i) {
    return i < args.size();
}

uint16_t decimalsOf(const Value& v) {
    return v.isInteger() ? 0 : v.decimals();
}

std::string trimLeft(const std::string& s) {
    // A text of blanks only has no other byte to find, and passing npos on would make substr()
    // throw.
    const size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

std::string trimRight(const std::string& s) {
    const size_t last = s.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : s.substr(0, last + 1);
}

// The text of a number as STR shows it without width or decimals given.
std::string defaultNumberText(const Value& n) {
    // A width of 0 means that the number carries none.
    const int width = n.width() ? n.width() : defaultNumberWidth(n);
    return numberToTextOrStars(n.asDouble(), width, decimalsOf(n));
}

Status fnUpper(const FunctionDef& f, const Array& args, Value* out) {
    if (!isText(args, 0)) return argumentError(f, args);
    return answer(Value::string(asciiUpper(args[0].asString())), out);
}

Status fnLower(const FunctionDef& f, const Array& args, Value* out) {
    if (!isText(args, 0)) return argumentError(f, args);
    std::string s = args[0].asString();
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return answer(Value::string(s), out);
}

Status fnLtrim(const FunctionDef& f, const Array& args, Value* out) {
    if (!isText(args, 0)) return argumentError(f, args);
    return answer(Value::string(trimLeft(args[0].asString())), out);
}

Status fnRtrim(const FunctionDef& f, const Array& args, Value* out) {
    if (!isText(args, 0)) return argumentError(f, args);
    return answer(Value::string(trimRight(args[0].asString())), out);
}

Status fnAlltrim(const FunctionDef& f, const Array& args, Value* out) {
    if (!isText(args, 0)) return argumentError(f, args);
    return answer(Value::string(trimLeft(trimRight(args[0].asString()))), out);
}

// SUBSTR(text, start[, count]): start counts from 1; 0 reads as 1 and a negative start
// counts back from the end.
Status fnSubstr(const FunctionDef& f, const Array& args, Value* out) {
    if (!isText(args, 0) || !isNumber(args, 1) || (given(args, 2) && !isNumber(args, 2)))
        return argumentError(f, args);
    const std::string& s = args[0].asString();
    const int64_t length = static_cast<int64_t>(s.size());
    const int64_t start = args[1].asInteger();
    int64_t from = 0;
    if (start > 0) {
        from = start - 1;
    } else if (start < 0) {
        // With "abcde", -2 gives 5 - 2 = 3 and so "de"; -9 lies before the text and starts at 0. A
        // start of 0 takes neither branch and keeps from at 0.
        from = start < -length ? 0 : length + start;
    }
    // Covers a start past the end and also the empty text, where from and length are both 0.
    if (from >= length) return answer(Value::string(""), out);
    const int64_t count = given(args, 2) ? args[2].asInteger() : length - from;
    if (count <= 0) return answer(Value::string(""), out);
    // Clamps the count to what is left: SUBSTR("abcde", 4, 10) has from 3 and takes min(10, 2) = 2
    // bytes, "de".
    return answer(Value::string(s.substr(static_cast<size_t>(from),
                                         static_cast<size_t>(std::min(count, length - from)))),
                  out);
}

// Shared by LEFT and RIGHT. A count of zero or less gives an empty text, one beyond the length the
// whole text; RIGHT("abcde", 2) takes the bytes from 5 - 2 = 3 on, "de".
Status leftOrRight(const FunctionDef& f, const Array& args, Value* out, bool left) {
    if (!isText(args, 0) || !isNumber(args, 1)) return argumentError(f, args);
    const std::string& s = args[0].asString();
    const int64_t n = args[1].asInteger();
    if (n <= 0) return answer(Value::string(""), out);
    // Never more than the size, or size() - take would wrap below zero for RIGHT.
    const size_t take = static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(s.size())));
    return answer(Value::string(left ? s.substr(0, take) : s.substr(s.size() - take)), out);
}

Status fnLeft(const FunctionDef& f, const Array& args, Value* out) {
    return leftOrRight(f, args, out, true);
}

Status fnRight(const FunctionDef& f, const Array& args, Value* out) {
    return leftOrRight(f, args, out, false);
}

// PADR and PADL(value, length[, fill]): the value is a text, a number (as STR shows it,
// without its leading blanks) or a date (as DTOC shows it). A longer text keeps its first
// `length` bytes; the fill is the first byte of the third argument, a blank by default.
Status pad(const FunctionDef& f, const Array& args, Value* out, bool onRight) {
    std::string text;
    if (isText(args, 0)) {
        text = args[0].asString();
    } else if (isNumber(args, 0)) {
        // The text of a number can begin with blanks up to its width; untrimmed, they would count
        // towards the length, and PADL(7, 3, "0") would not give "007".
        text = trimLeft(defaultNumberText(args[0]));
    } else if (isDate(args, 0)) {
        text = dateToText(args[0].asDate(), settings().dateFormat);
    } else {
        return argumentError(f, args);
    }
    if (!isNumber(args, 1) || (given(args, 2) && !isText(args, 2))) return argumentError(f, args);
    const int64_t length = args[1].asInteger();
    if (length > kMaxMadeText) return overflowError(f, args);
    if (length <= 0) return answer(Value::string(""), out);
    const size_t n = static_cast<size_t>(length);
    // An empty fill text counts as not given, since it has no first byte to take.
    const char fill = given(args, 2) && !args[2].asString().empty() ? args[2].asString()[0] : ' ';
    // PADL also keeps the beginning: PADL("abcde", 3) is "abc". Past this line n exceeds the text
    // size, so the subtraction below cannot wrap.
    if (text.size() >= n) return answer(Value::string(text.substr(0, n)), out);
    const std::string filling(n - text.size(), fill);
    return answer(Value::string(onRight ? text + filling : filling + text), out);
}

Status fnPadr(const FunctionDef& f, const Array& args, Value* out) {
    return pad(f, args, out, true);
}

Status fnPadl(const FunctionDef& f, const Array& args, Value* out) {
    return pad(f, args, out, false);
}

Status fnLen(const FunctionDef& f, const Array& args, Value* out) {
    if (isText(args, 0)) return answer(Value::integer(int64_t(args[0].asString().size())), out);
    // Read without a size check: the table demands one argument, and acceptsArgumentCount() must
    // have been asked before the call was built.
    if (args[0].isArray()) return answer(Value::integer(int64_t(args[0].asArray()->size())), out);
    return argumentError(f, args);
}

// STR(number[, length[, decimals]]): without a length, the number's display width (or the
// default width) and its decimals; with a length and no decimals, no decimals. A number that
// does not fit shows as asterisks.
Status fnStr(const FunctionDef& f, const Array& args, Value* out) {
    if (!isNumber(args, 0) || (given(args, 1) && !isNumber(args, 1)) ||
        (given(args, 2) && !isNumber(args, 2)))
        return argumentError(f, args);
    const Value& n = args[0];
    if (!given(args, 1)) return answer(Value::string(defaultNumberText(n)), out);
    const int64_t width = args[1].asInteger();
    // A width below 1 is an argument error here, while PADR and PADL answer an empty text for such
    // a length.
    if (width < 1) return argumentError(f, args);
    if (width > kMaxMadeText) return overflowError(f, args);
    // Out-of-range decimals are clamped, not refused: -1 becomes 0 and 300 becomes 255.
    const int64_t decimals = given(args, 2) ? std::clamp<int64_t>(args[2].asInteger(), 0, 255) : 0;
    return answer(Value::string(numberToTextOrStars(n.asDouble(), static_cast<int>(width),
                                                    static_cast<int>(decimals))),
                  out);
}

// VAL(text): the number that the text begins with, keeping the decimals written.
Status fnVal(const FunctionDef& f, const Array& args, Value* out) {
    if (!isText(args, 0)) return argumentError(f, args);
    const std::string& s = args[0].asString();
    bool integral = false;
    const double v = numberFromText(s, &integral);
    // Below 2 to the 53rd a double holds every whole number exactly, so the integer loses nothing.
    // Larger ones stay floating-point numbers, which also avoids a cast out of int64_t's range.
    if (integral && std::fabs(v) < 9007199254740992.0)
        return answer(Value::integer(static_cast<int64_t>(v)), out);
    // Walks the text again to count the decimals written, since the double does not keep them:
    // "-12.50x" passes the sign and 12, stops at the point and counts 2.
    size_t i = s.find_first_not_of(" \t");
    if (i != std::string::npos && s[i] == '-') ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i;
    uint16_t decimals = 0;
    if (i < s.size() && s[i] == '.') {
        // The increment comes first to step over the point; counting ends at 255 or at the first
        // other character.
        while (++i < s.size() && s[i] >= '0' && s[i] <= '9' && decimals < 255)
            ++decimals;
    }
    return answer(Value::number(v, 0, decimals), out);
}

Status fnDtos(const FunctionDef& f, const Array& args, Value* out) {
    if (!isDate(args, 0)) return argumentError(f, args);
    return answer(Value::string(dateToDigits(args[0].asDate())), out);
}

Status fnStod(const FunctionDef& f, const Array& args, Value* out) {
    if (!isText(args, 0)) return argumentError(f, args);
    return answer(Value::date(dateFromDigits(args[0].asString())), out);
}

// DTOC and CTOD use the date format set when the expression is evaluated, so the same expression
// can answer differently after a change of setting. DTOS and STOD take no format.
Status fnDtoc(const FunctionDef& f, const Array& args, Value* out) {
    if (!isDate(args, 0)) return argumentError(f, args);
    return answer(Value::string(dateToText(args[0].asDate(), settings().dateFormat)), out);
}

Status fnCtod(const FunctionDef& f, const Array& args, Value* out) {
    if (!isText(args, 0)) return argumentError(f, args);
    return answer(Value::date(dateFromText(args[0].asString(), settings().dateFormat)), out);
}

// The pointer to member picks year, month or day from the converted date, so the three functions
// share one kind check.
Status datePart(const FunctionDef& f, const Array& args, Value* out, int CivilDate::*part) {
    if (!isDate(args, 0)) return argumentError(f, args);
    return answer(Value::integer(civilFromJulian(args[0].asDate()).*part), out);
}

Status fnYear(const FunctionDef& f, const Array& args, Value* out) {
    return datePart(f, args, out, &CivilDate::year);
}

Status fnMonth(const FunctionDef& f, const Array& args, Value* out) {
    return datePart(f, args, out, &CivilDate::month);
}

Status fnDay(const FunctionDef& f, const Array& args, Value* out) {
    return datePart(f, args, out, &CivilDate::day);
}

// Blank texts (blanks, tabs, line ends), zero, the empty date, false, nil and the empty list
// are empty.
Status fnEmpty(const FunctionDef&, const Array& args, Value* out) {
    const Value& v = args[0];
    bool empty = false;
    switch (v.type()) {
        case ValueType::Nil:
            empty = true;
            break;
        case ValueType::Logical:
            empty = !v.asLogical();
            break;
        case ValueType::Number:
            empty = v.asDouble() == 0;
            break;
        case ValueType::Date:
            // Day numbers of zero or below count as the empty date.
            empty = v.asDate() <= 0;
            break;
        case ValueType::String:
        case ValueType::Memo:
            empty = v.asString().find_first_not_of(" \t\r\n") == std::string::npos;
            break;
        case ValueType::Array:
            empty = v.asArray()->empty();
            break;
        case ValueType::Evaluator:
            empty = false;
            break;
    }
    return answer(Value::logical(empty), out);
}

Status fnDeleted(const FunctionDef&, const Array&, Value* out) {
    return answer(Value::logical(expressionHost().deleted()), out);
}

Status fnRecno(const FunctionDef&, const Array&, Value* out) {
    return answer(expressionHost().recNo(), out);
}

// Sub-codes are ours, one per function; EMPTY, DELETED and RECNO never fail.
constexpr FunctionDef kFunctions[] = {
    {"ALLTRIM", 1, 1, 1104, fnAlltrim}, {"CTOD", 1, 1, 1119, fnCtod},
    {"DAY", 1, 1, 1114, fnDay},         {"DELETED", 0, 0, 0, fnDeleted},
    {"DTOC", 1, 1, 1118, fnDtoc},       {"DTOS", 1, 1, 1120, fnDtos},
    {"EMPTY", 1, 1, 0, fnEmpty},        {"IF", 3, 3, 1066, nullptr},
    {"IIF", 3, 3, 1066, nullptr},       {"LEFT", 2, 2, 1124, fnLeft},
    {"LEN", 1, 1, 1111, fnLen},         {"LOWER", 1, 1, 1103, fnLower},
    {"LTRIM", 1, 1, 1101, fnLtrim},     {"MONTH", 1, 1, 1113, fnMonth},
    {"PADL", 2, 3, 1127, fnPadl},       {"PADR", 2, 3, 1126, fnPadr},
    {"RECNO", 0, 0, 0, fnRecno},        {"RIGHT", 2, 2, 1125, fnRight},
    {"RTRIM", 1, 1, 1100, fnRtrim},     {"STOD", 1, 1, 1121, fnStod},
    {"STR", 1, 3, 1099, fnStr},         {"SUBSTR", 2, 3, 1110, fnSubstr},
    {"TRIM", 1, 1, 1100, fnRtrim},      {"UPPER", 1, 1, 1102, fnUpper},
    {"VAL", 1, 1, 1098, fnVal},         {"YEAR", 1, 1, 1112, fnYear},
};

class CallNode final : public Node {
public:
    CallNode(const FunctionDef& f, NodeList args) : f_(f), args_(std::move(args)) {}
    Status eval(Value* out) const override {
        // Arguments are evaluated from left to right. The first failure ends the call, so a body
        // runs only with complete values and later arguments are not evaluated.
        Array values(args_.size());
        for (size_t i = 0; i < args_.size(); ++i)
            if (args_[i]->eval(&values[i]) != kSuccess) return kFailure;
        return f_.body(f_, values, out);
    }

private:
    // Refers to a row of kFunctions, which lives as long as the program.
    const FunctionDef& f_;
    NodeList args_;
};

// IIF(condition, then, else): only the chosen branch is evaluated.
class ConditionalNode final : public Node {
public:
    ConditionalNode(const FunctionDef& f, NodeList args) : f_(f), args_(std::move(args)) {}
    Status eval(Value* out) const override {
        Value condition;
        if (args_[0]->eval(&condition) != kSuccess) return kFailure;
        // ARGS carries the condition alone, as no branch has been evaluated yet. Other kinds are
        // not converted to a logical.
        if (!condition.isLogical()) return argumentError(f_, {condition});
        // args_[0] is the condition, so true picks 1 and false 2; a failing branch is passed on as
        // it is.
        return args_[condition.asLogical() ? 1 : 2]->eval(out);
    }

private:
    const FunctionDef& f_;
    NodeList args_;
};

}  // namespace

// The comparison is exact and the table is in upper case, so the name must arrive in upper case
// too. The pointer answered leads into the static table; null means an unknown function.
const FunctionDef* findFunction(std::string_view name) {
    for (const FunctionDef& f : kFunctions)
        if (name == f.name) return &f;
    return nullptr;
}

// Both limits are inclusive: SUBSTR with 2 and 3 takes two or three arguments. Ask before
// makeCall(), which does not check, because bodies and branches index the arguments directly.
bool acceptsArgumentCount(const FunctionDef& f, size_t count) {
    return count >= f.minArgs && count <= f.maxArgs;
}

NodePtr makeCall(const FunctionDef& f, NodeList args) {
    // A null body marks IF and IIF, which CallNode could not serve, as it evaluates all arguments
    // and then calls the body.
    if (!f.body) return std::make_unique<ConditionalNode>(f, std::move(args));
    return std::make_unique<CallNode>(f, std::move(args));
}

}  // namespace cf::expr
