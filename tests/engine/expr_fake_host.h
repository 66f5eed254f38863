// A stand-in for the work areas in expression tests: numbered areas with aliases and named
// field values, a current selection, and a log of what the expressions reached.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/date.h"
#include "engine/expression.h"

namespace cf::test {

struct FakeArea {
    std::string alias;
    std::map<std::string, Value> fields;
    bool deleted = false;
    Value recNo;
};

class FakeExpressionHost final : public ExpressionHost {
public:
    std::map<uint16_t, FakeArea> areas;
    uint16_t current = 1;
    // Reads of this field answer failure (as a host does after raising).
    std::string failingField;
    // Each readField as "alias.name" and each evaluateInArea as "in " + the operand.
    std::vector<std::string> log;
    // The selection seen while each function given to evaluateInArea ran.
    std::vector<uint16_t> selectedDuring;

    bool isFieldName(std::string_view name) override {
        for (const auto& [number, area] : areas)
            if (area.fields.count(std::string(name))) return true;
        return false;
    }

    Status readField(std::string_view alias, std::string_view name, Value* out) override {
        log.push_back(std::string(alias) + "." + std::string(name));
        FakeArea* area = alias.empty() ? currentArea() : byAlias(alias);
        if (!area || name == failingField) return kFailure;
        const auto it = area->fields.find(std::string(name));
        if (it == area->fields.end()) return kFailure;
        *out = it->second;
        return kSuccess;
    }

    Status evaluateInArea(const Value& operand, const std::function<Status(Value*)>& fn,
                          Value* out) override {
        log.push_back("in " + (operand.isString() ? operand.asString()
                                                  : std::to_string(operand.asInteger())));
        uint16_t target = 0;
        if (operand.isNumber()) {
            target = static_cast<uint16_t>(operand.asInteger());
        } else {
            for (const auto& [number, area] : areas)
                if (area.alias == operand.asString()) target = number;
        }
        if (!areas.count(target)) return kFailure;
        const uint16_t previous = current;
        current = target;
        selectedDuring.push_back(current);
        const Status s = fn(out);
        current = previous;
        return s;
    }

    bool deleted() override { return currentArea() && currentArea()->deleted; }
    Value recNo() override { return currentArea() ? currentArea()->recNo : Value::integer(0); }

private:
    FakeArea* currentArea() {
        const auto it = areas.find(current);
        return it == areas.end() ? nullptr : &it->second;
    }
    FakeArea* byAlias(std::string_view alias) {
        for (auto& [number, area] : areas)
            if (area.alias == alias) return &area;
        return nullptr;
    }
};

// The film table in area 1 and a second table in area 2, with fields of every kind.
inline void addFilmTables(FakeExpressionHost& host) {
    FakeArea films;
    films.alias = "PELICULAS";
    films.fields = {
        {"NU", Value::integer(42, 5)},
        {"TITULO", Value::string("Casablanca  ")},
        {"ANO", Value::integer(1942, 4)},
        {"PRECIO", Value::number(12.5, 7, 2)},
        {"ESTRENO", Value::date(julianFromCivil(1942, 11, 26))},
        {"COLOR", Value::logical(false)},
        {"NOTAS", Value::memo("Bogart")},
        {"ENORME", Value::number(1e300, 20, 0)},
        {"ROTO", Value::string("x")},
    };
    films.recNo = Value::integer(17, 7);
    FakeArea actors;
    actors.alias = "ACTORES";
    actors.fields = {{"NOMBRE", Value::string("Bergman")}, {"NU", Value::integer(7, 5)}};
    actors.deleted = true;
    actors.recNo = Value::integer(3, 7);
    host.areas[1] = films;
    host.areas[2] = actors;
}

}  // namespace cf::test
