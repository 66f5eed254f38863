#include <limits.h>
#include <unistd.h>

#include <string>

#include "platform/env.h"

namespace cf::platform {
namespace {

// As many links in a row as the system itself follows before it gives up (ELOOP).
constexpr int kMaxLinks = 40;

std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::string linkTarget(const std::string& path) {
    std::string current = path;
    for (int links = 0; links < kMaxLinks; ++links) {
        char target[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), target, sizeof target);
        if (length < 0) return current;  // no link (or none readable): the file itself
        if (static_cast<size_t>(length) == sizeof target) return path;
        const std::string next(target, static_cast<size_t>(length));
        current = next.front() == '/' ? next : directoryOf(current) + next;
    }
    // A loop of links names no file; the rewrite then fails on the path as given.
    return path;
}

}  // namespace cf::platform
