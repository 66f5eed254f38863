// Values given on the command line or in a CSV cell, checked against their field before
// anything is written: the field exists, the text is a value of the field's type, it fits the
// field exactly, and every character has its byte in Windows-1252 (unless --replace lets "?"
// stand for the ones that have none). A command whose values all pass can then only fail on
// the file itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/dbfutil/table_session.h"

namespace cf::dbfutil {

struct CheckedValue {
    const FieldShape* field;
    Value value;
    // An empty text for a numeric, date or logical field of an appended record: the field is
    // left blank, so that a missing value stays missing.
    bool leaveBlank = false;
};

// The value of a text for the field; nullopt with the reason (naming the field) when it
// cannot be stored as given. `appended`: the record is a new one.
std::optional<CheckedValue> checkedText(const TableSession& session, const FieldShape& field,
                                        const std::string& utf8, bool appended,
                                        const Options& options, std::string* reason);

// NAME=VALUE, or NAME=@FILE for the bytes of a file (character and memo fields); ends the
// program with the reason when it cannot be stored.
CheckedValue checkedAssignment(const TableSession& session, const std::string& assignment,
                               bool appended, const Options& options);

// Writes the values into the current record; false when the engine refused one (its failure
// was raised).
bool writeValues(const std::vector<CheckedValue>& values);

}  // namespace cf::dbfutil
