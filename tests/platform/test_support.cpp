/*
 * Gives each platform test a temporary directory of its own, with helpers to write and read whole
 * files and to run part of a test in a forked child. The child's result travels back as text
 * through a pipe. Failures of the pipe, the fork or the child are returned as text too, so they
 * show up in the caller's comparison.
 */
#include "test_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace cf::platform::test {

void PlatformTest::SetUp() {
    std::string pattern = ::testing::TempDir() + "cf_platform_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << pattern;
    dir_ = pattern;
}

void PlatformTest::TearDown() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string runInChild(const std::function<std::string()>& body) {
    int channel[2];
    if (::pipe(channel) != 0) return "pipe failed";
    std::fflush(nullptr);  // the child must not write out the parent's pending output
    const pid_t pid = ::fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        ::close(channel[0]);
        const std::string answer = body();
        size_t done = 0;
        // A write to a pipe may take only part of the data.
        while (done < answer.size()) {
            const ssize_t n = ::write(channel[1], answer.data() + done, answer.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string answer;
    char buffer[256];
    ssize_t n;
    // Ends when no write end is open, hence the parent's close above. Reading comes before
    // waitpid, or a child filling the pipe would block forever.
    while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0) {
        answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return "child killed by signal " + std::to_string(WTERMSIG(status));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "child exited with " + std::to_string(WEXITSTATUS(status));
    }
    return answer;
}

}  // namespace cf::platform::test
