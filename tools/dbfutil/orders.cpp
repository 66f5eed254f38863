// index, tags, keys, seek and reindex: the orders of a bag, through the order commands.
#include <cstdio>

#include "engine/commands.h"
#include "engine/expression.h"
#include "engine/windows1252.h"
#include "engine/workareas.h"
#include "tools/dbfutil/subcommands.h"

namespace cf::dbfutil {
namespace {

std::string engineText(const std::string& utf8) {
    return windows1252FromUtf8(utf8);
}

std::string printable(const Value& v) {
    return v.isString() ? utf8FromWindows1252(v.asString()) : std::string();
}

const char* flag(const Value& v) {
    return v.isLogical() && v.asLogical() ? "T" : "F";
}

// A value given on the command line read as a value of the controlling tag's key type,
// which the key expression's value on the current record tells (ORDKEYVAL).
Value keyValueOf(const std::string& text) {
    Value sample = ORDKEYVAL();
    // An order that does not answer with its key's value gives its key text to evaluate.
    Value key;
    if (sample.isNil() && compileExpression(ORDKEY().asString(), &key) == kSuccess &&
        call<Slot::EvalBlock>(currentArea(), key) == kSuccess) {
        sample = *currentArea()->valResult;
    }
    const char type = sample.isNumber()    ? 'N'
                      : sample.isDate()    ? 'D'
                      : sample.isLogical() ? 'L'
                      : sample.isString()  ? 'C'
                                           : 0;
    if (type == 0) fail("the tag's key cannot be evaluated");
    const auto value = valueOfText(text, FieldShape{"", "", type, 0, 0});
    if (!value) fail("\"" + text + "\" is no value for a key of type " + std::string(1, type));
    return *value;
}

// Ends the program naming the reason and its place when the text does not compile over the
// open table, or when its value on the current record is of no type the order can use (a key
// is a text, a number, a date or a logical; a condition a logical).
void checkExpression(const std::string& utf8, const char* what, bool condition) {
    Value evaluator;
    CompileProblem problem;
    if (compileExpression(engineText(utf8), &evaluator, &problem) != kSuccess)
        fail(std::string(what) + " " + utf8 + ": " + utf8FromWindows1252(problem.reason) +
             ", at character " + std::to_string(problem.offset + 1));
    Value v;
    CaughtFailures caught;
    if (evaluator.asEvaluator()->evaluate(&v) != kSuccess)
        fail(std::string(what) + " " + utf8 + " cannot be evaluated: " + caught.message());
    if (condition ? !v.isLogical() : !(v.isString() || v.isNumber() || v.isDate() || v.isLogical()))
        fail(std::string(what) + " " + utf8 +
             (condition ? " is not a logical value" : " is not a text, number, date or logical"));
}

const std::string& tableArgument(const Options& options, size_t count, const char* what) {
    if (options.positional.size() != count) fail(what);
    return options.positional[0];
}

}  // namespace

int runIndex(const Options& options) {
    const std::string& table = tableArgument(options, 1, "index needs a table");
    if (options.tag.empty() || options.key.empty()) fail("index needs --tag and --key");
    std::string tagBytes;
    if (windows1252FromUtf8Exactly(options.tag, &tagBytes) != std::string::npos)
        fail("the tag name " + options.tag + " holds a character that Windows-1252 cannot hold");
    if (singleOrderFiles(options) && options.bag.empty())
        fail("no order file: DBFNTX needs --bag FILE.ntx");
    TableSession session(table, options, Orders::Indexed);
    checkExpression(options.key, "the key expression", false);
    if (!options.forCondition.empty())
        checkExpression(options.forCondition, "the FOR condition", true);
    if (!options.forCondition.empty() || options.descending || options.additive) {
        // The order-condition arguments by position: 1 FOR text, 11 descending, 13 additive.
        Array conditions(13);
        if (!options.forCondition.empty())
            conditions[0] = Value::string(engineText(options.forCondition));
        conditions[10] = Value::logical(options.descending);
        conditions[12] = Value::logical(options.additive);
        ORDCONDSET(conditions);
    }
    const Value bag = options.bag.empty() ? Value() : Value::string(options.bag);
    if (!ORDCREATE(bag, Value::string(engineText(options.tag)),
                   Value::string(engineText(options.key)), Value(), Value::logical(options.unique)))
        fail("cannot create the tag " + options.tag);
    return 0;
}

int runTags(const Options& options) {
    if (singleOrderFiles(options)) return runOrderFileTags(options);
    const std::string& table = tableArgument(options, 1, "tags needs a table");
    TableSession session(table, options, Orders::Needed, Use::Read);
    const Value bag = Value::string(session.bag());
    const int64_t count = DBORDERINFO(Value::integer(9), bag).asInteger();
    for (int64_t n = 1; n <= count; ++n) {
        const Value order = Value::integer(n);
        ORDSETFOCUS(order, bag);
        std::printf("%s\t%s\t%s\t%s\t%s\t%lld\n", printable(ORDNAME(order, bag)).c_str(),
                    printable(ORDKEY(order, bag)).c_str(), printable(ORDFOR(order, bag)).c_str(),
                    flag(ORDISUNIQUE(order, bag)), flag(ORDDESCEND(order, bag)),
                    static_cast<long long>(ORDKEYCOUNT().asInteger()));
    }
    return 0;
}

int runKeys(const Options& options) {
    const std::string& table = tableArgument(options, 1, "keys needs a table");
    if (options.tag.empty()) fail("keys needs --tag");
    TableSession session(table, options, Orders::Needed, Use::Read);
    session.focusTag(engineText(options.tag));
    if (options.top) ORDSCOPE(Value::integer(0), keyValueOf(*options.top));
    if (options.bottom) ORDSCOPE(Value::integer(1), keyValueOf(*options.bottom));
    DBGOTOP();
    // A tag holds at most one key per record: more steps than that mean a damaged bag. In
    // shared use other programs may append meanwhile, and a card whose key they move ahead
    // of the walk is met again: the count is taken again, and twice as many steps allowed.
    const auto bound = [&] {
        const int64_t records = __LASTREC().asInteger();
        return session.shared() ? 2 * records + 64 : records;
    };
    int64_t steps = bound();
    for (int64_t n = 0; !__EOF(); ++n) {
        if (n >= steps) steps = bound();
        if (n >= steps) fail("the tag " + options.tag + " does not end");
        std::printf("%lld\n", static_cast<long long>(__RECNO().asInteger()));
        DBSKIP();
    }
    return 0;
}

int runSeek(const Options& options) {
    if (options.positional.size() != 2) fail("seek needs a table and a key");
    if (options.tag.empty()) fail("seek needs --tag");
    TableSession session(options.positional[0], options, Orders::Needed, Use::Read);
    session.focusTag(engineText(options.tag));
    const bool found = DBSEEK(keyValueOf(options.positional[1]), Value::logical(options.soft),
                              Value::logical(options.last));
    const long long recNo = __EOF() ? 0 : static_cast<long long>(__RECNO().asInteger());
    std::printf("%s %lld\n", found ? "found" : "notfound", recNo);
    return 0;
}

int runReindex(const Options& options) {
    const std::string& table = tableArgument(options, 1, "reindex needs a table");
    TableSession session(table, options, Orders::Needed);
    if (!ORDLISTREBUILD()) fail("cannot rebuild " + session.bag());
    return 0;
}

}  // namespace cf::dbfutil
