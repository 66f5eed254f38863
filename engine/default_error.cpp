/*
 * Decides what happens to an error no other handler has dealt with: a few kinds are answered with
 * a default value so the program goes on, and the rest are written out with the chain of calls and
 * end the program. ERRORSYS installs DEFERROR as the error handler; DEFERROR builds its text with
 * ERRORMESSAGE, which can also be called by itself.
 */
#include "engine/default_error.h"

#include <string>

#include "engine/call_context.h"
#include "engine/error_channel.h"
#include "engine/error_codes.h"
#include "engine/termination.h"

namespace cf {
namespace {

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

bool flagSet(const ErrorObject& e, const char* name) {
    const Value v = e.get(name);
    // A missing field or one that is not logical counts as not set.
    return v.isLogical() && v.asLogical();
}

}  // namespace

std::string ERRORMESSAGE(const ErrorObject& e) {
    const Value severity = e.get("SEVERITY");
    // Only a severity above 1 is called an error; a missing one gives "Warning ".
    std::string msg = (severity.isNumber() && severity.asDouble() > 1) ? "Error " : "Warning ";
    const Value subSystem = e.get("SUBSYSTEM");
    msg += subSystem.isString() ? subSystem.asString() : "???";
    const Value subCode = e.get("SUBCODE");
    msg += '/';
    msg += subCode.isNumber() ? std::to_string(subCode.asInteger()) : "???";
    const Value description = e.get("DESCRIPTION");
    if (description.isString()) msg += "  " + description.asString();
    const Value fileName = e.get("FILENAME");
    const Value operation = e.get("OPERATION");
    // The operation is shown only when there is no file name.
    if (fileName.isString() && !fileName.asString().empty())
        msg += ": " + fileName.asString();
    else if (operation.isString() && !operation.asString().empty())
        msg += ": " + operation.asString();
    return msg;
}

Value DEFERROR(ErrorObject& e) {
    const uint16_t genCode = e.genCode();
    // The failed division takes this 0 as its result.
    if (genCode == EG_ZERODIV) return Value::integer(0);
    // Such a failed open, like a failed append lock below, is reported through NETERR and a false
    // answer, so the program can test for it and try again. Without CANDEFAULT both end the
    // program.
    if (genCode == EG_OPEN && e.osCode() == 32 && flagSet(e, "CANDEFAULT")) {
        NETERR(true);
        return Value::logical(false);
    }
    if (genCode == EG_APPENDLOCK && flagSet(e, "CANDEFAULT")) {
        NETERR(true);
        return Value::logical(false);
    }

    std::string msg = ERRORMESSAGE(e);
    if (e.osCode() != 0) msg += " (DOS Error " + std::to_string(e.osCode()) + ") ";
    msg += "\r\n";
    // The active operations are those of the failed call and its callers: the handler and
    // the launch keep no records of their own.
    for (const CallRecord& r : activeOperations()) {
        // The first record without a name ends the list, even if others follow.
        if (!r.name || !*r.name) break;
        msg += "\r\n- Llamado desde " + trimRight(r.name) + "(" + std::to_string(r.line) + ")  ";
    }
    errorChannelWrite(msg);
    // Stored before the termination starts, since DEFERROR has nothing to return after
    // orderlyTermination and relies on it not coming back.
    setStoredExitCode(1);
    orderlyTermination(0);
}

void ERRORSYS() {
    ERRORBLOCK(ErrorHandler(DEFERROR));
}

}  // namespace cf
