/*
 * Hands an error report to the installed handler and turns the handler's answer into an outcome
 * for the raiser. Both launch forms go through prepare(), which completes the report and copies it
 * into an ErrorObject, and callHandler(), which runs the handler and leaves a thrown break pending
 * in the shared state. They differ in the answer: __errLaunch() maps a logical to retry or default
 * and ends the program when the flags allow neither, while __errLaunchSubst() passes the value on.
 * A handler must be installed before the first launch, or the program ends.
 */
#include "engine/error_launch.h"

#include "engine/call_context.h"
#include "engine/error_channel.h"
#include "engine/termination.h"

namespace cf {
namespace {

struct ErrorState {
    ErrorHandler handler;
    bool handlerActive = false;
    bool netError = false;
    uint16_t lastOsError = 0;
    std::optional<Value> pendingBreak;
};

ErrorState& state() {
    static ErrorState s;
    return s;
}

// Steps 1 to 6 of a launch, common to both forms: answers the handler to call.
ErrorObject prepare(ErrorReport* report) {
    ErrorState& s = state();
    // A failure inside the handler cannot be handled: end at once, showing nothing.
    if (s.handlerActive) orderlyTermination(1);
    s.lastOsError = report->osCode;
    // Done before the object is built, so that the handler sees the text; a description given by
    // the raiser is kept.
    if (report->description.empty() && report->genCode > 0)
        report->description = errorCodeText(report->genCode);
    ErrorObject object(*report);
    if (!s.handler) {
        errorChannelWrite("\r\nNo ERRORBLOCK() for error at: ");
        writeCurrentLocation();
        orderlyTermination(1);
    }
    return object;
}

// Runs the handler with the active flag set; a break is left pending.
std::optional<Value> callHandler(ErrorObject& object) {
    ErrorState& s = state();
    s.handlerActive = true;
    try {
        ErrorHandler handler = s.handler;  // the handler may install another one
        Value answer = handler(object);
        s.handlerActive = false;
        return answer;
    } catch (HandlerBreak& brk) {
        s.handlerActive = false;
        s.pendingBreak = std::move(brk.value);
        return std::nullopt;
    }
}

[[noreturn]] void failedRecovery() {
    errorChannelWrite("\r\n");
    errorChannelWrite(errorCodeText(9997));
    errorChannelWrite(", ");
    writeCurrentLocation();
    orderlyTermination(1);
}

}  // namespace

int16_t __errLaunch(ErrorReport* report) {
    if (!report) return E_RETRY;
    // Failures launched this way can only be retried, defaulted or broken.
    report->flags &= static_cast<uint16_t>(~EF_CANSUBSTITUTE);
    ErrorObject object = prepare(report);
    std::optional<Value> answer = callHandler(object);
    if (!answer) return E_BREAK;
    // The report's own flags decide, not the object's, so a handler cannot widen the outcomes by
    // changing its copy. With flags 4, false gives E_DEFAULT and true falls through to
    // failedRecovery().
    if (answer->isLogical()) {
        if (answer->asLogical() && (report->flags & EF_CANRETRY)) return E_RETRY;
        if (!answer->asLogical() && (report->flags & EF_CANDEFAULT)) return E_DEFAULT;
    }
    failedRecovery();
}

Value __errLaunchSubst(ErrorReport* report) {
    if (!report) return Value();
    ErrorObject object = prepare(report);
    std::optional<Value> answer = callHandler(object);
    return answer ? *answer : Value();
}

ErrorHandler ERRORBLOCK(std::optional<ErrorHandler> handler) {
    ErrorHandler previous = state().handler;
    // An optional that holds an empty handler uninstalls the current one; nullopt only reads.
    if (handler) state().handler = std::move(*handler);
    return previous;
}

bool NETERR(std::optional<bool> flag) {
    const bool previous = state().netError;
    if (flag) state().netError = *flag;
    return previous;
}

uint16_t DOSERROR(std::optional<uint16_t> code) {
    const uint16_t previous = state().lastOsError;
    if (code) state().lastOsError = *code;
    return previous;
}

bool breakPending() {
    return state().pendingBreak.has_value();
}

std::optional<Value> takePendingBreak() {
    // Moving out of an optional leaves it engaged, so without the reset breakPending() would stay
    // true.
    std::optional<Value> v = std::move(state().pendingBreak);
    state().pendingBreak.reset();
    return v;
}

void abandonHandler() {
    state().handlerActive = false;
}

void resetErrorState() {
    state() = ErrorState();
}

}  // namespace cf
