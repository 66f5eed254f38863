// The error report: one record per failure, filled by the raiser and handed to the error
// handler through errLaunch. The raiser keeps ownership and may launch the same report again.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/value.h"

namespace cf {

// Flag bits of a report.
inline constexpr uint16_t EF_CANRETRY = 1;
inline constexpr uint16_t EF_CANSUBSTITUTE = 2;
inline constexpr uint16_t EF_CANDEFAULT = 4;

inline constexpr int16_t ES_WARNING = 1;
inline constexpr int16_t ES_ERROR = 2;

struct ErrorReport {
    int16_t severity = 0;
    uint16_t genCode = 0;
    uint16_t osCode = 0;
    uint16_t flags = 0;
    uint16_t tries = 0;
    uint16_t subCode = 0;
    std::string subSystem;
    std::string description;
    std::string operation;
    std::string fileName;
    // The arguments of the failed call; absent when the raiser gives none.
    std::optional<Array> args;
};

using PHB_ERROR = ErrorReport*;

// Accessors of the raising side.
ErrorReport* __errNew();
void __errRelease(ErrorReport* report);

void __errPutSeverity(ErrorReport* report, int16_t severity);
void __errPutGenCode(ErrorReport* report, uint16_t genCode);
void __errPutOsCode(ErrorReport* report, uint16_t osCode);
void __errPutFlags(ErrorReport* report, uint16_t flags);
void __errPutTries(ErrorReport* report, uint16_t tries);
void __errPutSubCode(ErrorReport* report, uint16_t subCode);
void __errPutSubSystem(ErrorReport* report, const std::string& text);
void __errPutDescription(ErrorReport* report, const std::string& text);
void __errPutOperation(ErrorReport* report, const std::string& text);
void __errPutFileName(ErrorReport* report, const std::string& text);
void __errPutArgs(ErrorReport* report, Array args);

int16_t __errGetSeverity(const ErrorReport* report);
uint16_t __errGetGenCode(const ErrorReport* report);
uint16_t __errGetOsCode(const ErrorReport* report);
uint16_t __errGetFlags(const ErrorReport* report);
uint16_t __errGetTries(const ErrorReport* report);
uint16_t __errGetSubCode(const ErrorReport* report);
const std::string& __errGetSubSystem(const ErrorReport* report);
const std::string& __errGetDescription(const ErrorReport* report);
const std::string& __errGetOperation(const ErrorReport* report);
const std::string& __errGetFileName(const ErrorReport* report);

// The text of a general code, in Windows-1252 ("Error interno" for codes without one).
const char* errorCodeText(uint32_t genCode);

}  // namespace cf
