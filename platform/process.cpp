// The end of the process and the handler of processor faults.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "platform/env.h"

namespace cf::platform {

void exitProcess(int code) {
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
    for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE})
        ::sigaction(signal, &action, nullptr);
}

}  // namespace cf::platform
