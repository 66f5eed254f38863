/*
 * Creates, fills, reads and frees error reports through plain functions. A raiser takes a report
 * from __errNew(), sets its fields, launches it and gives it back to __errRelease(). The field
 * functions use the pointer unchecked, so it must not be null.
 */
#include "engine/error_report.h"

namespace cf {

// The member defaults leave the numbers 0, the texts empty and args absent, so a raiser sets only
// what it needs.
ErrorReport* __errNew() {
    return new ErrorReport();
}
// Null is accepted, as delete ignores it.
void __errRelease(ErrorReport* report) {
    delete report;
}

void __errPutSeverity(ErrorReport* r, int16_t v) {
    r->severity = v;
}
void __errPutGenCode(ErrorReport* r, uint16_t v) {
    r->genCode = v;
}
void __errPutOsCode(ErrorReport* r, uint16_t v) {
    r->osCode = v;
}
void __errPutFlags(ErrorReport* r, uint16_t v) {
    r->flags = v;
}
void __errPutTries(ErrorReport* r, uint16_t v) {
    r->tries = v;
}
void __errPutSubCode(ErrorReport* r, uint16_t v) {
    r->subCode = v;
}
void __errPutSubSystem(ErrorReport* r, const std::string& t) {
    r->subSystem = t;
}
void __errPutDescription(ErrorReport* r, const std::string& t) {
    r->description = t;
}
void __errPutOperation(ErrorReport* r, const std::string& t) {
    r->operation = t;
}
void __errPutFileName(ErrorReport* r, const std::string& t) {
    r->fileName = t;
}
// From here on args is present, even when the list given is empty, and ARGS reads as a list
// instead of nil.
void __errPutArgs(ErrorReport* r, Array args) {
    r->args = std::move(args);
}

int16_t __errGetSeverity(const ErrorReport* r) {
    return r->severity;
}
uint16_t __errGetGenCode(const ErrorReport* r) {
    return r->genCode;
}
uint16_t __errGetOsCode(const ErrorReport* r) {
    return r->osCode;
}
uint16_t __errGetFlags(const ErrorReport* r) {
    return r->flags;
}
uint16_t __errGetTries(const ErrorReport* r) {
    return r->tries;
}
uint16_t __errGetSubCode(const ErrorReport* r) {
    return r->subCode;
}
// The text getters answer references into the report, which end with __errRelease().
const std::string& __errGetSubSystem(const ErrorReport* r) {
    return r->subSystem;
}
const std::string& __errGetDescription(const ErrorReport* r) {
    return r->description;
}
const std::string& __errGetOperation(const ErrorReport* r) {
    return r->operation;
}
const std::string& __errGetFileName(const ErrorReport* r) {
    return r->fileName;
}

}  // namespace cf
