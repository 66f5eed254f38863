/*
 * Carries a new file from a temporary name to its final one: create opens it, install commits and
 * renames it, take gives its handle away, and the destructor closes or removes what is left.
 */
#include "drivers/dbf/replacement_file.h"

#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/file_names.h"
#include "engine/error_codes.h"

namespace cf::dbf {

ReplacementFile::~ReplacementFile() {
    platform::Env& env = platform::env();
    if (file_ != platform::kInvalidHandle) {
        env.close(file_);
        if (!installed_) {
            env.remove(tempPath_);
            platform::keepAtExit(tempPath_);
        }
    }
    if (old_ != platform::kInvalidHandle) env.close(old_);
}

bool ReplacementFile::create(Area* area, std::string_view name, std::string_view extension,
                             uint16_t subCode) {
    path_ = files::resolveFileName(name, extension);
    file_ = withRetry(area, EG_CREATE, subCode, &path_, [&] {
        platform::Env& env = platform::env();
        // On a retry old_ may still be held from an attempt where only createBeside failed, so it
        // is not opened twice.
        if (old_ == platform::kInvalidHandle && env.exists(path_)) {
            old_ = env.open(path_, platform::Access::ReadWrite, platform::Share::Exclusive);
            if (old_ == platform::kInvalidHandle) return platform::kInvalidHandle;
        }
        return env.createBeside(path_, old_, &tempPath_);
    });
    if (file_ == platform::kInvalidHandle) return false;
    platform::removeAtExit(tempPath_);
    return true;
}

bool ReplacementFile::install() {
    platform::Env& env = platform::env();
    env.setLastError(0);
    if (!env.commit(file_) || !env.rename(tempPath_, path_)) return false;
    // Set before the directory commit: if that fails, install answers false, yet the destructor
    // keeps the renamed file and take still yields its handle.
    installed_ = true;
    platform::keepAtExit(tempPath_);
    return env.commitDirectoryOf(path_);
}

platform::Handle ReplacementFile::take() {
    const platform::Handle h = installed_ ? file_ : platform::kInvalidHandle;
    // Keeps the destructor from closing a handle the caller now owns.
    if (installed_) file_ = platform::kInvalidHandle;
    return h;
}

}  // namespace cf::dbf
