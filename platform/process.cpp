// The end of the process and the handler of processor faults.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/map_fault.h"

namespace cf::platform {

namespace {

std::vector<std::string>& unfinishedFiles() {
    static std::vector<std::string> files;
    return files;
}

}  // namespace

void removeAtExit(const std::string& path) {
    unfinishedFiles().push_back(path);
}

void keepAtExit(const std::string& path) {
    std::vector<std::string>& files = unfinishedFiles();
    files.erase(std::remove(files.begin(), files.end(), path), files.end());
}

void exitProcess(int code) {
    // Taken off the list before each removal, so that a removal that fails and ends the
    // process again is not tried twice.
    std::vector<std::string>& files = unfinishedFiles();
    while (!files.empty()) {
        const std::string path = files.back();
        files.pop_back();
        env().remove(path);
    }
    // Termination has already shut the engine down; exit() would run the destructors of
    // static objects after that, in no order we control. Only what waits in the output
    // buffers must still come out.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(code);
}

void installFatalSignalHandler(void (*handler)(int signal)) {
    // A stack overflow faults with the stack used up, so the handler runs on a stack of its
    // own. Made once and kept: the handler may run at any moment until the end.
    static const size_t stackSize = std::max<size_t>(SIGSTKSZ, 64 * 1024);
    static char* const stack = new char[stackSize];
    stack_t alternate{};
    alternate.ss_sp = stack;
    alternate.ss_size = stackSize;
    ::sigaltstack(&alternate, nullptr);

    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK;
    for (const int signal : {SIGSEGV, SIGILL, SIGFPE})
        ::sigaction(signal, &action, nullptr);
    // A fault of a copy out of a mapped file that another program cut short is no
    // processor fault: the copy answers it, and the handler gets every other.
    handleBusFaults(handler);
}

}  // namespace cf::platform
