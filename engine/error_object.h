// The error object: what the handler receives. It carries the report's ten fields, ARGS and
// CARGO as values, and checks the kind of every value assigned to it.
#pragma once

#include <string_view>

#include "engine/error_report.h"
#include "engine/value.h"

namespace cf {

class ErrorObject {
public:
    ErrorObject();
    explicit ErrorObject(const ErrorReport& report);

    // Field names as the handler spells them: SEVERITY, GENCODE, OSCODE, CANRETRY,
    // CANSUBSTITUTE, CANDEFAULT, TRIES, SUBCODE, SUBSYSTEM, DESCRIPTION, OPERATION,
    // FILENAME, ARGS, CARGO (any case). CLASSNAME reads "ERROR". An unknown name reads nil.
    Value get(std::string_view field) const;

    // Assigns a field as a handler does: a value of the wrong kind is refused and raises a
    // new failure (GENCODE 1, SUBSYSTEM "ERROR", OPERATION "_" + the field's name); the answer
    // tells whether the value was taken. Assigning GENCODE also replaces DESCRIPTION.
    bool assign(std::string_view field, const Value& value);

    // Stores a value without checking its kind, for the engine's own use.
    void setRaw(std::string_view field, const Value& value);

    int16_t severity() const;
    uint16_t genCode() const;
    uint16_t osCode() const;
    uint16_t flags() const;
    uint16_t subCode() const;

private:
    Value* slot(std::string_view field);
    const Value* slot(std::string_view field) const;

    Value severity_, genCode_, osCode_, canRetry_, canSubstitute_, canDefault_, tries_, subCode_,
        subSystem_, description_, operation_, fileName_, args_, cargo_;
};

}  // namespace cf
