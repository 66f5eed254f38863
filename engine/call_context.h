// Call-context records: the stack of active operations (name and current source line) from
// which error locations and traces are made. A CallContext guard pushes a record for the
// lifetime of a method or command.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cf {

struct CallRecord {
    const char* name;  // upper case: "DBUSEAREA", "TPRINCIPAL:CREARBASEDATOS"
    uint32_t line;
};

class CallContext {
public:
    CallContext(const char* name, uint32_t line);
    ~CallContext();
    CallContext(const CallContext&) = delete;
    CallContext& operator=(const CallContext&) = delete;
    void setLine(uint32_t line);

private:
    size_t depth_;
};

#define CF_CALL_CONTEXT(name) ::cf::CallContext cfCallContext_(name, __LINE__)
#define CF_LINE() cfCallContext_.setLine(__LINE__)

// Innermost first.
std::vector<CallRecord> activeOperations();
// "NAME (line)" of the innermost active operation, empty when none is active.
std::string currentLocation();
// Writes the location to the error channel as the fatal paths do: the name, " (", the line
// and ")" as four writes. Nothing when no operation is active.
void writeCurrentLocation();

}  // namespace cf
