/*
 * Builds error reports for failed evaluations and turns the launch outcome into a Status that the
 * evaluator passes up.
 */
#include "engine/expr_errors.h"

#include "engine/error_launch.h"
#include "engine/error_report.h"

namespace cf::expr {
namespace {

ErrorReport report(uint16_t genCode, uint16_t subCode, std::string_view operation, Array args,
                   uint16_t flags) {
    ErrorReport r;
    r.severity = ES_ERROR;
    r.genCode = genCode;
    r.subCode = subCode;
    r.flags = flags;
    r.subSystem = "BASE";
    r.operation = std::string(operation);
    r.args = std::move(args);
    return r;
}

}  // namespace

Status raiseEvalError(uint16_t genCode, uint16_t subCode, std::string_view operation, Array args) {
    ErrorReport r = report(genCode, subCode, operation, std::move(args), EF_CANDEFAULT);
    // Only EF_CANDEFAULT is set, so the handler must answer false or break; true ends the program
    // inside the launch.
    __errLaunch(&r);
    return kFailure;
}

Status raiseZeroDivision(uint16_t subCode, std::string_view operation, Array args, Value* out) {
    ErrorReport r = report(EG_ZERODIV, subCode, operation, std::move(args), EF_CANSUBSTITUTE);
    Value answer = __errLaunchSubst(&r);
    // A break and a handler's nil both come back as nil; only the pending break tells them apart,
    // and it leaves *out untouched.
    if (breakPending()) return kFailure;
    *out = std::move(answer);
    return kSuccess;
}

}  // namespace cf::expr
