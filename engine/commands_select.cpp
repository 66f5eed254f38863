// Selecting work areas, aliases and aliased expressions.
#include "engine/command_support.h"
#include "engine/commands.h"
#include "engine/error_codes.h"
#include "engine/error_launch.h"
#include "engine/names.h"
#include "engine/registry.h"

namespace cf {
namespace {

// The work area a text names: digits after leading blanks give its number, anything else
// is an alias (0 when no work area bears it).
uint16_t areaOfText(const std::string& text, bool* isAlias) {
    // isAlias lets the caller tell an unknown alias from a number that came to 0. An empty or
    // blank text counts as an alias, and the lookup gets the text with its leading blanks.
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    *isAlias = !(i < text.size() && text[i] >= '0' && text[i] <= '9');
    if (*isAlias) return areaOfAlias(text);
    // Reading stops once n reaches 1000, so it cannot pass 9999 and a long row of digits does not
    // overflow. "12AB" gives 12.
    unsigned n = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 1000)
        n = n * 10 + (text[i++] - '0');
    return n > kMaxAreas ? 0 : static_cast<uint16_t>(n);
}

// A number outside 0 to kMaxAreas becomes 0, which __xselect takes as a request for an empty work
// area.
uint16_t numberOf(const Value& v) {
    const int64_t n = v.asInteger();
    return n < 0 || n > kMaxAreas ? 0 : static_cast<uint16_t>(n);
}

}  // namespace

void DBSELECTAREA(const Value& area) {
    CF_COMMAND("DBSELECTAREA");
    if (area.isNumber()) {
        const uint16_t n = numberOf(area);
        if (n != currentAreaNumber()) __xselect(n);
        return;
    }
    if (!area.isString()) return;
    for (;;) {
        bool isAlias = false;
        const uint16_t n = areaOfText(area.asString(), &isAlias);
        // A number is selected even when it came to 0; only an alias that was not found goes on to
        // the error.
        if (!isAlias || n != 0) {
            if (n != currentAreaNumber()) __xselect(n);
            return;
        }
        ErrorReport r;
        r.severity = ES_ERROR;
        r.genCode = EG_NOALIAS;
        r.subSystem = "BASE";
        r.subCode = 1002;
        r.operation = normaliseName(area.asString());
        r.flags = EF_CANRETRY;
        // The error handler may have opened the missing table, so a retry looks the alias up
        // again. Any other answer leaves the selection as it was.
        if (__errLaunch(&r) != E_RETRY) return;
    }
}

uint16_t __FSELECT0() {
    return currentAreaNumber();
}

uint16_t __FSELECT1(const Value& alias) {
    // Looks up aliases only, so digits are not read as a number, and raises no error.
    return alias.isString() ? areaOfAlias(alias.asString()) : 0;
}

bool USED() {
    return currentArea() != nullptr;
}

Value ALIAS(const Value& area) {
    uint16_t n = currentAreaNumber();
    // 0, nil and values that are not numbers stand for the current work area; a number out of
    // range gives an empty alias.
    if (area.isNumber() && area.asInteger() != 0) {
        if (area.asInteger() < 0 || area.asInteger() > kMaxAreas) return Value::string("");
        n = static_cast<uint16_t>(area.asInteger());
    }
    Area* a = areaByNumber(n);
    std::string alias;
    if (a) call<Slot::Alias>(a, &alias);
    return Value::string(alias);
}

Value RDDNAME() {
    CF_COMMAND("RDDNAME");
    Area* area = tableOrRaise("RDDNAME");
    if (!area) return Value::string("");
    // One character more than the longest driver name, for the closing zero; a driver must not
    // write beyond that.
    char name[kMaxDriverName + 1] = "";
    call<Slot::SysName>(area, name);
    return Value::string(name);
}

// Selects the work area of an aliased expression and returns the one left, which the caller must
// pass to __AXPROUT afterwards. Unlike DBSELECTAREA it raises nothing for an unknown alias: n
// stays 0.
uint16_t __AXPRIN(const Value& operand) {
    const uint16_t previous = currentAreaNumber();
    uint16_t n = 0;
    if (operand.isNumber()) {
        n = numberOf(operand);
    } else if (operand.isString()) {
        bool isAlias = false;
        n = areaOfText(operand.asString(), &isAlias);
    }
    __xselect(n);  // 0: the lowest empty work area
    return previous;
}

void __AXPROUT(uint16_t previous) {
    __xselect(previous);
}

}  // namespace cf
