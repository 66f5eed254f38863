// Launching error reports to the installed handler, and the global error state: the handler,
// the network-error flag and the last operating-system error.
#pragma once

#include <functional>
#include <optional>

#include "engine/error_object.h"
#include "engine/error_report.h"
#include "engine/value.h"

namespace cf {

// A handler answers a value: true asks for a retry, false for the default outcome, a number
// substitutes a result. To abandon the failed operation ("break") it throws HandlerBreak.
using ErrorHandler = std::function<Value(ErrorObject&)>;

struct HandlerBreak {
    Value value;
};

// Outcomes of errLaunch.
inline constexpr int16_t E_RETRY = 1;
inline constexpr int16_t E_DEFAULT = 0;
inline constexpr int16_t E_BREAK = -1;

// Launches a report: 1 retry, 0 default, -1 break. A null report answers 1 at once.
int16_t __errLaunch(ErrorReport* report);

// Launches a report whose raiser takes a value in place of the failed result (CANSUBSTITUTE
// stays set): answers the handler's value, or nil after a break.
Value __errLaunchSubst(ErrorReport* report);

// Answers the handler installed so far and, when one is given, installs it.
ErrorHandler ERRORBLOCK(std::optional<ErrorHandler> handler = std::nullopt);
// Answers the network-error flag and, when a logical is given, sets it.
bool NETERR(std::optional<bool> flag = std::nullopt);
// Answers the last operating-system error and, when a number is given, sets it.
uint16_t DOSERROR(std::optional<uint16_t> code = std::nullopt);

// A break answered by the handler leaves this pending; the nearest recovery point takes it.
bool breakPending();
std::optional<Value> takePendingBreak();

// The handler's call is abandoned (the program terminates from inside it): failures raised
// while terminating reach the handler again.
void abandonHandler();

// Clears the handler, the flags and the pending break (engine start).
void resetErrorState();

}  // namespace cf
