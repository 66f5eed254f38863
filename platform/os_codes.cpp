// The conversion of errno into the codes that the error reports carry. Nothing else in the
// program looks at errno values: every failure of the platform layer passes through here.
#include <sys/stat.h>

#include <cerrno>

#include "platform/env.h"

namespace cf::platform {

namespace {

// Windows tells a missing file (2) from a missing directory on the way to it (3); POSIX says
// ENOENT for both, so look at the directory that should hold the file.
bool parentDirectoryExists(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string parent;
    if (slash == std::string::npos) {
        parent = ".";
    } else if (slash == 0) {
        parent = "/";
    } else {
        parent = path.substr(0, slash);
    }
    struct stat status {};
    return ::stat(parent.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

uint16_t osCodeFromErrno(int err, const std::string& path) {
    switch (err) {
        case ENOENT:
            return path.empty() || parentDirectoryExists(path) ? kOsFileNotFound : kOsPathNotFound;
        case ENOTDIR:
            return kOsPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return kOsAccessDenied;
        case EEXIST:
            return kOsFileExists;
        case ENOSPC:
        case EDQUOT:
            return kOsDiskFull;
        case EAGAIN:
            // Only a refused lock says EAGAIN here: no descriptor of this layer is
            // non-blocking. setOfdLock turns the EACCES that POSIX also allows into EAGAIN.
            return kOsLockViolation;
        default:
            break;
    }
    constexpr int kLargest = UINT16_MAX - kOtherErrorBase;
    if (err <= 0 || err > kLargest) return kOtherErrorBase;
    return static_cast<uint16_t>(kOtherErrorBase + err);
}

}  // namespace cf::platform
