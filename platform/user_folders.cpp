#include "platform/user_folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cf::platform {
namespace {

std::string homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return home;
    const passwd* entry = ::getpwuid(::getuid());
    if (entry != nullptr && entry->pw_dir != nullptr) return entry->pw_dir;
    return {};
}

std::string describe(int error, const std::string& path) {
    return path + ": " + std::strerror(error);
}

}  // namespace

std::string userDataDirectory() {
    // A relative XDG_DATA_HOME is to be ignored, as if it were unset.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') return data;
    std::string home = homeDirectory();
    if (home.empty()) return {};
    if (home.back() != '/') home += '/';
    return home + ".local/share";
}

bool makeDirectories(const std::string& path, unsigned mode, std::string* why) {
    if (path.empty()) {
        if (why) *why = "empty folder name";
        return false;
    }
    // Each folder from the top down; a component that exists already is left as it is.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        if (::mkdir(part.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
            if (why) *why = describe(errno, part);
            return false;
        }
        if (end == std::string::npos) break;
    }
    // mkdir answers "exists" for a file of that name as well.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (why) *why = describe(errno, path);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        if (why) *why = describe(ENOTDIR, path);
        return false;
    }
    return true;
}

bool changeDirectory(const std::string& path, std::string* why) {
    if (::chdir(path.c_str()) == 0) return true;
    if (why) *why = describe(errno, path);
    return false;
}

}  // namespace cf::platform
