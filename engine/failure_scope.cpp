#include "engine/failure_scope.h"

namespace cf {
namespace {

std::string textField(const ErrorObject& error, const char* name) {
    const Value v = error.get(name);
    return v.isString() ? v.asString() : std::string();
}

}  // namespace

FailureScope::FailureScope(Test accepts) : accepts_(std::move(accepts)) {
    previous_ = ERRORBLOCK(ErrorHandler([this](ErrorObject& error) { return handle(error); }));
}

FailureScope::~FailureScope() {
    ERRORBLOCK(previous_);
    if (first_) takePendingBreak();
}

Value FailureScope::handle(ErrorObject& error) {
    if (!accepts_(error)) {
        if (previous_) return previous_(error);
        // Without a handler before this one the failure cannot be answered: the launch
        // treats the answer as a failed recovery, as it treats a missing handler.
        return Value();
    }
    if (!first_) {
        first_ = CaughtFailure{error.genCode(), error.subCode(), error.osCode(),
                               textField(error, "SUBSYSTEM"), textField(error, "FILENAME")};
    }
    if (error.flags() & EF_CANDEFAULT) return Value::logical(false);
    throw HandlerBreak{Value()};
}

}  // namespace cf
