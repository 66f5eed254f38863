// The end of the process and the handler of processor faults.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "test_support.h"

namespace cf::platform::test {
namespace {

class ProcessTest : public PlatformTest {};

// Exit code of a child that ran body, or -1 when it did not exit.
int exitCodeOf(void (*body)(const std::string&), const std::string& argument) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        body(argument);
        ::_exit(99);  // body was meant to end the process
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string atExitMarker;

void writeAtExitMarker() {
    if (FILE* f = std::fopen(atExitMarker.c_str(), "w")) std::fclose(f);
}

void printThenExit(const std::string& outputFile) {
    const int fd = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
    atExitMarker = outputFile + ".atexit";
    std::atexit(writeAtExitMarker);
    std::printf("from printf, ");  // no newline: still in the buffer at the exit
    std::cout << "from cout";
    if (FILE* log = std::fopen((outputFile + ".log").c_str(), "w")) {
        std::fputs("from a stream of its own", log);  // fully buffered, never flushed here
    }
    exitProcess(7);
}

TEST_F(ProcessTest, ExitProcessWritesPendingOutputAndSkipsExitHandlers) {
    const std::string output = path("stdout.txt");
    EXPECT_EQ(exitCodeOf(printThenExit, output), 7);
    EXPECT_EQ(readFile(output), "from printf, from cout");
    EXPECT_EQ(readFile(output + ".log"), "from a stream of its own");
    // Exit handlers and static destructors would run after the engine was shut down.
    EXPECT_NE(::access((output + ".atexit").c_str(), F_OK), 0);
}

// Ends the process with 100 + the signal when the handler runs on the alternate stack, with
// the signal alone when it does not.
void reportStack(int signal) {
    stack_t current{};
    ::sigaltstack(nullptr, &current);
    ::_exit((current.ss_flags & SS_ONSTACK) != 0 ? 100 + signal : signal);
}

class FatalSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(FatalSignalTest, HandlerRunsOnTheAlternateStack) {
    const int signal = GetParam();
    EXPECT_EXIT(
        {
            installFatalSignalHandler(reportStack);
            ::raise(signal);
        },
        ::testing::ExitedWithCode(100 + signal), "");
}

INSTANTIATE_TEST_SUITE_P(ProcessorFaults, FatalSignalTest,
                         ::testing::Values(SIGSEGV, SIGBUS, SIGILL, SIGFPE),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

volatile bool keepGoing = true;

// Recurses until the stack is used up; the frame is kept large and alive so the compiler can
// neither drop nor flatten the recursion.
[[gnu::noinline]] int exhaustStack(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (!keepGoing) return frame[0];
    return exhaustStack(depth + 1) + frame[depth % sizeof frame];
}

TEST(StackOverflowTest, ReachesTheHandler) {
    EXPECT_EXIT(
        {
            installFatalSignalHandler(reportStack);
            std::exit(exhaustStack(0));
        },
        ::testing::ExitedWithCode(100 + SIGSEGV), "");
}

// The files listed to be removed at exit are gone once the process ended through
// exitProcess; one taken off the list again stays, and so does every file not listed.
TEST_F(ProcessTest, ExitRemovesTheFilesListedUnlessKept) {
    const std::string unfinished = path("t.dbf.AbC123"), kept = path("x.ntx.DeF456");
    const std::string other = path("t.dbf");
    for (const std::string& p : {unfinished, kept, other})
        writeFile(p, "bytes");
    static std::string listed[2];
    listed[0] = unfinished;
    listed[1] = kept;
    const int code = exitCodeOf(
        [](const std::string&) {
            removeAtExit(listed[0]);
            removeAtExit(listed[1]);
            keepAtExit(listed[1]);
            exitProcess(4);
        },
        "");
    EXPECT_EQ(code, 4);
    EXPECT_NE(::access(unfinished.c_str(), F_OK), 0) << "an unfinished copy outlived the process";
    EXPECT_EQ(readFile(kept), "bytes");
    EXPECT_EQ(readFile(other), "bytes");
}

}  // namespace
}  // namespace cf::platform::test
