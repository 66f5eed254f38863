// The parts of the POSIX environment that are not open files: temporary files, directories,
// the names of this machine and user, sleeping.
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/posix_env.h"

namespace cf::platform {

std::string PosixEnv::createTempFile() {
    const char* fromEnvironment = std::getenv("TMPDIR");
    std::string directory =
        fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment : "/tmp";
    while (directory.size() > 1 && directory.back() == '/')
        directory.pop_back();
    std::string path = directory + "/tmpXXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0) {
        fail(errno, path);
        return {};
    }
    // mkstemp asks for 0600 but the umask could take bits away; the file holds pictures of
    // the catalogue, so nobody else reads it.
    if (::fchmod(fd, 0600) != 0) {
        fail(errno, path);
        ::close(fd);
        ::unlink(path.c_str());
        return {};
    }
    ::close(fd);
    return path;
}

std::string PosixEnv::programDirectory() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) {
            fail(errno);
            return {};
        }
        if (static_cast<size_t>(n) < buffer.size()) {
            // A program replaced while it runs reads "path (deleted)": the directory before
            // the last "/" is still right.
            const std::string path(buffer.data(), static_cast<size_t>(n));
            return path.substr(0, path.find_last_of('/') + 1);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string PosixEnv::currentDirectory() {
    std::unique_ptr<char, decltype(&std::free)> path(::getcwd(nullptr, 0), &std::free);
    if (path == nullptr) {
        fail(errno);
        return {};
    }
    return path.get();
}

std::string PosixEnv::machineName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        fail(errno);
        return {};
    }
    return name;
}

std::string PosixEnv::userName() {
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    int err;
    while ((err = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found)) ==
           ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    if (found == nullptr) {
        // No entry for this user id (a container started with an arbitrary uid).
        fail(err != 0 ? err : ENOENT);
        return {};
    }
    return found->pw_name;
}

void PosixEnv::sleepMilliseconds(uint32_t ms) {
    struct timespec wanted {};
    wanted.tv_sec = static_cast<time_t>(ms / 1000);
    wanted.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    struct timespec remaining {};
    while (::nanosleep(&wanted, &remaining) != 0 && errno == EINTR)
        wanted = remaining;
}

}  // namespace cf::platform
