#include "engine/file_functions.h"

#include "engine/error_launch.h"
#include "platform/env.h"

namespace cf {

bool FILE(const std::string& name) {
    return platform::env().exists(name);
}

bool FERASE(const std::string& name) {
    if (platform::env().remove(name)) return true;
    DOSERROR(platform::env().lastError());
    return false;
}

bool FWRITABLE(const std::string& name) {
    if (platform::env().writable(name)) return true;
    DOSERROR(platform::env().lastError());
    return false;
}

bool FRENAME(const std::string& from, const std::string& to) {
    platform::Env& env = platform::env();
    if (env.rename(from, to) && env.commitDirectoryOf(to)) return true;
    DOSERROR(env.lastError());
    return false;
}

}  // namespace cf
