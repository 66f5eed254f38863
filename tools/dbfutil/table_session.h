// One table opened for a subcommand, through the table commands, and closed again at the end
// (which writes back the current record and the header).
#pragma once

#include <string>
#include <vector>

#include "tools/dbfutil/field_text.h"

namespace cf::dbfutil {

struct Options {
    std::string driver;  // empty: the engine's default driver
    bool shared = false;
    bool deleted = false;       // dump: deleted records too
    std::string memo = "text";  // dump: "text", "len" or "sha256"
    std::vector<std::string> positional;
};

class TableSession {
public:
    // Opens the table or ends the program with the engine's message (the error handler).
    TableSession(const std::string& table, const Options& options);
    ~TableSession();
    TableSession(const TableSession&) = delete;
    TableSession& operator=(const TableSession&) = delete;

    const std::vector<FieldShape>& fields() const { return fields_; }
    // The field of that name (case-insensitive), or nullptr.
    const FieldShape* field(const std::string& name) const;
    bool shared() const { return shared_; }
    // Positions on a record that exists, or ends the program with a message.
    void gotoRecord(long recNo);
    // In shared use, the lock of the current record for changing it.
    void lockCurrent();

private:
    std::vector<FieldShape> fields_;
    bool shared_;
};

// Ends the program with a message on standard error and exit code 1.
[[noreturn]] void fail(const std::string& message);

}  // namespace cf::dbfutil
