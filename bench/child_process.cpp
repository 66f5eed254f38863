/*
 * Runs a piece of work in a forked child and brings its Outcome back through a pipe as raw bytes.
 * That works only while Outcome holds its data in itself, because a pointer into the child's
 * memory would mean nothing in the parent. When the pipe, the fork or the child fails, the caller
 * still gets an Outcome, with a fault that says why.
 */
#include "bench/child_process.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace cf::bench {
namespace {

// A write may take only part of the data or be interrupted by a signal, so it is repeated until
// nothing is left.
bool writeAll(int fd, const void* data, size_t length) {
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n = ::write(fd, p, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Stops early at end of file or on an error; the caller recognises this by a count below the
// length.
size_t readAll(int fd, void* data, size_t length) {
    char* p = static_cast<char*>(data);
    size_t got = 0;
    while (got < length) {
        const ssize_t n = ::read(fd, p + got, length - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

}  // namespace

Outcome runInChild(const std::string& name, const std::function<Outcome()>& work) {
    Outcome outcome;
    int fds[2];
    if (::pipe(fds) != 0) {
        outcome.fault("no pipe to the child");
        return outcome;
    }
    // Output still buffered at the fork would be copied into the child and printed twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        outcome.fault("fork failed");
        return outcome;
    }
    if (pid == 0) {
        ::close(fds[0]);
        ::prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
        const Outcome result = work();
        // Flushed by hand because _exit skips the usual flushing, along with the exit handlers
        // inherited from the parent.
        std::fflush(nullptr);
        ::_exit(writeAll(fds[1], &result, sizeof result) ? 0 : 3);
    }
    ::close(fds[1]);
    // The parent's write end is closed by now, so a child that dies without reporting gives end of
    // file instead of an endless wait. Reading comes before waitpid so that the child can never
    // block on a full pipe.
    const size_t got = readAll(fds[0], &outcome, sizeof outcome);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A short report may have overwritten part of the outcome, so it is reset before the fault is
    // recorded.
    if (got != sizeof outcome) {
        outcome = Outcome{};
        char text[96];
        if (WIFSIGNALED(status))
            std::snprintf(text, sizeof text, "%s ended by signal %d", name.c_str(),
                          WTERMSIG(status));
        else
            std::snprintf(text, sizeof text, "%s ended with exit code %d without a report",
                          name.c_str(), WEXITSTATUS(status));
        outcome.fault(text);
    }
    return outcome;
}

}  // namespace cf::bench
