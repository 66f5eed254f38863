// Failures that a caller settles itself. While a FailureScope lives, every failure that its
// test accepts is caught instead of reaching the handler installed before: the first one is
// kept, and the failed operation is given up by its default outcome where it has one, else by
// a break. Every other failure goes to the previous handler, so the default handling (which
// ends the program) stays in force for everything the test does not name.
//
// A caught failure gives up one operation, not the caller's whole run: the caller looks at
// caught() after each step that may fail and stops there.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/error_launch.h"

namespace cf {

// What is kept of a caught failure.
struct CaughtFailure {
    uint16_t genCode = 0;
    uint16_t subCode = 0;
    uint16_t osCode = 0;
    std::string subSystem;
    std::string fileName;
};

class FailureScope {
public:
    using Test = std::function<bool(const ErrorObject&)>;

    explicit FailureScope(Test accepts);
    // Puts the previous handler back; a break left pending by a caught failure ends here.
    ~FailureScope();
    FailureScope(const FailureScope&) = delete;
    FailureScope& operator=(const FailureScope&) = delete;

    bool caught() const { return first_.has_value(); }
    // The first failure caught; only when caught().
    const CaughtFailure& first() const { return *first_; }

private:
    Value handle(ErrorObject& error);

    Test accepts_;
    ErrorHandler previous_;
    std::optional<CaughtFailure> first_;
};

}  // namespace cf
