/*
 * Fills a report on the stack for a failed table command and answers what __errLaunch() makes of
 * it.
 */
#include "engine/error_raise.h"

#include "engine/error_codes.h"
#include "engine/error_launch.h"

namespace cf {

// With no flags set, neither retry nor default is allowed: only a break returns to the caller, as
// E_BREAK, and other answers end the program.
int16_t raiseArgumentError(uint16_t subCode, const char* operation, Array args) {
    ErrorReport report;
    report.severity = ES_ERROR;
    report.genCode = EG_ARG;
    report.subCode = subCode;
    report.subSystem = "DBCMD";
    report.operation = operation;
    report.args = std::move(args);
    return __errLaunch(&report);
}

int16_t raiseNoTable(const char* operation) {
    ErrorReport report;
    report.severity = ES_ERROR;
    report.genCode = EG_NOTABLE;
    report.subCode = 2001;
    report.subSystem = "DBCMD";
    report.flags = EF_CANDEFAULT;
    report.operation = operation;
    return __errLaunch(&report);
}

}  // namespace cf
