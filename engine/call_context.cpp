/*
 * Keeps one stack of records for the whole program, pushed and cut back by CallContext guards and
 * read by the location functions. A guard stores the stack size before its push, which is also the
 * index of its own record.
 */
#include "engine/call_context.h"

#include "engine/error_channel.h"

namespace cf {
namespace {

std::vector<CallRecord>& stack() {
    static std::vector<CallRecord> s;
    return s;
}

}  // namespace

CallContext::CallContext(const char* name, uint32_t line) : depth_(stack().size()) {
    // Only the pointer to the name is stored, so the text must outlive the record.
    stack().push_back({name, line});
}

CallContext::~CallContext() {
    // Unwinding by a break may leave inner records behind; drop them with this one.
    stack().resize(depth_);
}

void CallContext::setLine(uint32_t line) {
    // Indexed by depth_ rather than taken from the top, since inner records may lie above this
    // one.
    if (depth_ < stack().size()) stack()[depth_].line = line;
}

std::vector<CallRecord> activeOperations() {
    return std::vector<CallRecord>(stack().rbegin(), stack().rend());
}

std::string currentLocation() {
    if (stack().empty()) return {};
    const CallRecord& r = stack().back();
    return std::string(r.name) + " (" + std::to_string(r.line) + ")";
}

void writeCurrentLocation() {
    if (stack().empty()) return;
    const CallRecord r = stack().back();
    errorChannelWrite(r.name);
    errorChannelWrite(" (");
    errorChannelWrite(std::to_string(r.line));
    errorChannelWrite(")");
}

}  // namespace cf
