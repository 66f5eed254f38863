/*
 * Holds a failure as fourteen named values that a handler can read and change by field name.
 * get(), assign() and setRaw() find a name in the kFields table, whose position picks the matching
 * member in slot(). assign() checks the value's kind against the table and launches a new error
 * when it does not fit or the name is unknown; setRaw() skips the check. The typed readers turn
 * the stored values back into plain numbers and flag bits.
 */
#include "engine/error_object.h"

#include <array>

#include "engine/error_launch.h"
#include "engine/nation_upper.h"

namespace cf {
namespace {

enum class FieldKind { Numeric, Flag, Text, List, Any };

struct FieldSpec {
    const char* name;
    FieldKind kind;
};

// The order is fixed: slot() lists its members in the same order, and assign() knows GENCODE as
// entry 1. A new field must go into both lists at the same place.
constexpr std::array<FieldSpec, 14> kFields = {{
    {"SEVERITY", FieldKind::Numeric},
    {"GENCODE", FieldKind::Numeric},
    {"OSCODE", FieldKind::Numeric},
    {"CANRETRY", FieldKind::Flag},
    {"CANSUBSTITUTE", FieldKind::Flag},
    {"CANDEFAULT", FieldKind::Flag},
    {"TRIES", FieldKind::Numeric},
    {"SUBCODE", FieldKind::Numeric},
    {"SUBSYSTEM", FieldKind::Text},
    {"DESCRIPTION", FieldKind::Text},
    {"OPERATION", FieldKind::Text},
    {"FILENAME", FieldKind::Text},
    {"ARGS", FieldKind::List},
    {"CARGO", FieldKind::Any},
}};

const FieldSpec* findField(std::string_view name) {
    const std::string upper = asciiUpper(name);
    for (const FieldSpec& f : kFields)
        if (upper == f.name) return &f;
    return nullptr;
}

bool acceptable(FieldKind kind, const Value& v) {
    switch (kind) {
        case FieldKind::Numeric:
            // Fractions pass; a negative number is refused like a value of another kind.
            return v.isNumber() && v.asDouble() >= 0;
        case FieldKind::Flag:
            return v.isLogical();
        case FieldKind::Text:
            return v.isString();
        case FieldKind::List:
            return v.isArray();
        case FieldKind::Any:
            return true;
    }
    return false;
}

uint16_t asCode(const Value& v) {
    return v.isNumber() ? static_cast<uint16_t>(v.asInteger()) : 0;
}

}  // namespace

ErrorObject::ErrorObject()
    : severity_(Value::integer(0)),
      genCode_(Value::integer(0)),
      osCode_(Value::integer(0)),
      canRetry_(Value::logical(false)),
      canSubstitute_(Value::logical(false)),
      canDefault_(Value::logical(false)),
      tries_(Value::integer(0)),
      subCode_(Value::integer(0)),
      subSystem_(Value::string("")),
      description_(Value::string("")),
      operation_(Value::string("")),
      fileName_(Value::string("")) {}

ErrorObject::ErrorObject(const ErrorReport& r) : ErrorObject() {
    severity_ = Value::integer(r.severity);
    genCode_ = Value::integer(r.genCode);
    osCode_ = Value::integer(r.osCode);
    canRetry_ = Value::logical((r.flags & EF_CANRETRY) != 0);
    canSubstitute_ = Value::logical((r.flags & EF_CANSUBSTITUTE) != 0);
    canDefault_ = Value::logical((r.flags & EF_CANDEFAULT) != 0);
    tries_ = Value::integer(r.tries);
    subCode_ = Value::integer(r.subCode);
    subSystem_ = Value::string(r.subSystem);
    description_ = Value::string(r.description);
    operation_ = Value::string(r.operation);
    fileName_ = Value::string(r.fileName);
    // Without arguments from the raiser ARGS stays nil, which differs from an empty list.
    if (r.args) args_ = Value::array(*r.args);
}

Value* ErrorObject::slot(std::string_view field) {
    return const_cast<Value*>(static_cast<const ErrorObject*>(this)->slot(field));
}

const Value* ErrorObject::slot(std::string_view field) const {
    const FieldSpec* f = findField(field);
    if (!f) return nullptr;
    const Value* slots[] = {&severity_,   &genCode_,  &osCode_,  &canRetry_,  &canSubstitute_,
                            &canDefault_, &tries_,    &subCode_, &subSystem_, &description_,
                            &operation_,  &fileName_, &args_,    &cargo_};
    // The pointer difference is the field's index: GENCODE is entry 1 and gives &genCode_.
    return slots[f - kFields.data()];
}

Value ErrorObject::get(std::string_view field) const {
    // CLASSNAME has no table entry, so it is answered before the lookup; assigning it counts as an
    // unknown field.
    if (asciiUpper(field) == "CLASSNAME") return Value::string("ERROR");
    const Value* v = slot(field);
    return v ? *v : Value();
}

bool ErrorObject::assign(std::string_view field, const Value& value) {
    const FieldSpec* f = findField(field);
    if (f && acceptable(f->kind, value)) {
        *slot(field) = value;
        // A handler that wants its own description must assign GENCODE first, as this overwrites
        // the text: GENCODE 5 brings that of division by zero.
        if (f == &kFields[1]) description_ = Value::string(errorCodeText(asCode(value)));
        return true;
    }
    // A value of the wrong kind, or a field the object does not have.
    ErrorReport report;
    report.severity = ES_ERROR;
    report.genCode = f ? 1 : 16;
    report.flags = EF_CANSUBSTITUTE;
    report.subSystem = "ERROR";
    report.subCode = 0;
    report.operation = '_';
    report.operation += asciiUpper(field);
    report.args = Array{value};
    // The handler's answer is dropped. If the bad assignment happens inside a handler's call,
    // prepare() finds it active and ends the program instead of returning.
    __errLaunchSubst(&report);
    return false;
}

void ErrorObject::setRaw(std::string_view field, const Value& value) {
    // An unknown name is ignored, and storing GENCODE here leaves DESCRIPTION as it was.
    if (Value* v = slot(field)) *v = value;
}

int16_t ErrorObject::severity() const {
    return static_cast<int16_t>(severity_.asInteger());
}
uint16_t ErrorObject::genCode() const {
    return asCode(genCode_);
}
uint16_t ErrorObject::osCode() const {
    return asCode(osCode_);
}
uint16_t ErrorObject::subCode() const {
    return asCode(subCode_);
}
// Rebuilds the bits from the three logicals: CANRETRY and CANDEFAULT true give 1 | 4 = 5. A value
// of another kind, possible through setRaw(), counts as false.
uint16_t ErrorObject::flags() const {
    uint16_t flags = 0;
    if (canRetry_.isLogical() && canRetry_.asLogical()) flags |= EF_CANRETRY;
    if (canSubstitute_.isLogical() && canSubstitute_.asLogical()) flags |= EF_CANSUBSTITUTE;
    if (canDefault_.isLogical() && canDefault_.asLogical()) flags |= EF_CANDEFAULT;
    return flags;
}

}  // namespace cf
