// Raising the driver's failures, and opening its files while the handler asks to retry.
#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/file_names.h"
#include "engine/error_codes.h"

namespace cf::dbf {

// Failures are packed into a Failure and passed by raise to the area's Error slot, whose answer
// comes back as the result. The fixed-purpose raisers drop that answer; withRetry alone acts on
// it, and opening and creating files both run through its loop. The read, write and corruption
// raisers pick up lastError when called, so no other system call may come between the failing one
// and them.
int16_t raise(Area* area, const Failure& f) {
    ErrorReport report;
    report.severity = ES_ERROR;
    report.genCode = f.genCode;
    report.subCode = f.subCode;
    report.flags = f.flags;
    report.osCode = f.osCode;
    report.fileName = f.fileName;
    report.tries = f.tries;
    return static_cast<int16_t>(call<Slot::Error>(area, &report));
}

void raiseSimple(Area* area, uint16_t genCode, uint16_t subCode, uint16_t flags) {
    raise(area, {genCode, subCode, flags, 0, {}, 0});
}

void raiseReadFailure(DBFAREA* area) {
    raise(area, {EG_READ, kSubRead, 0, platform::env().lastError(), {}, 0});
}

void raiseWriteFailure(DBFAREA* area, const std::string& fileName) {
    raise(area, {EG_WRITE, kSubWrite, 0, platform::env().lastError(), fileName, 0});
}

void raiseCorruption(DBFAREA* area, bool withFileName) {
    // The name stays empty when the caller wants none or the area has no path.
    raise(area, {EG_CORRUPTION, kSubCorrupt, 0, platform::env().lastError(),
                 withFileName && area->tablePath ? *area->tablePath : std::string(), 0});
}

// Sharing is tested first, so a table both shared and read-only reports EG_SHARED.
Status refuseUnlessExclusiveWritable(Area* area) {
    const DBFAREA* a = dbfArea(area);
    if (a->shared) {
        raiseSimple(area, EG_SHARED, kSubExclusive);
        return kFailure;
    }
    if (a->readOnly) {
        raiseSimple(area, EG_READONLY, kSubReadOnly);
        return kFailure;
    }
    return kSuccess;
}

// The attempt must fill *path, which is read only after it fails. If two failures are answered
// with E_RETRY and the third attempt succeeds, the handler has seen tries 1 and 2.
platform::Handle withRetry(Area* area, uint16_t genCode, uint16_t subCode, const std::string* path,
                           const std::function<platform::Handle()>& attempt) {
    for (uint16_t tries = 1;; ++tries) {
        const platform::Handle h = attempt();
        if (h != platform::kInvalidHandle) return h;
        const int16_t outcome = raise(area, {genCode, subCode, EF_CANRETRY | EF_CANDEFAULT,
                                             platform::env().lastError(), *path, tries});
        // Every other answer, the default included, gives up.
        if (outcome != E_RETRY) return platform::kInvalidHandle;
    }
}

platform::Handle openWithRetry(Area* area, std::string_view name, std::string_view extension,
                               platform::Access access, platform::Share share, uint16_t subCode,
                               std::string* path, bool searchPath) {
    // Capturing by reference is sound because withRetry finishes calling the lambda before it
    // returns.
    return withRetry(area, EG_OPEN, subCode, path, [&] {
        return files::openFile(name, extension, access, share, path, searchPath);
    });
}

platform::Handle createWithRetry(Area* area, std::string_view name, std::string_view extension,
                                 uint16_t subCode, std::string* path) {
    return withRetry(area, EG_CREATE, subCode, path,
                     [&] { return files::createFile(name, extension, path); });
}

}  // namespace cf::dbf
