#include "platform/map_fault.h"

#include <setjmp.h>
#include <signal.h>

#include <atomic>
#include <cstdint>
#include <cstring>

namespace cf::platform {

namespace {

// The copy in progress on this thread, where a fault jumps back to.
thread_local sigjmp_buf* tCopyInProgress = nullptr;
void (*gOtherwise)(int) = nullptr;
bool gInstalled = false;

void onBusFault(int signal) {
    if (sigjmp_buf* copy = tCopyInProgress) {
        tCopyInProgress = nullptr;
        siglongjmp(*copy, 1);
    }
    if (gOtherwise != nullptr) {
        gOtherwise(signal);
    } else {
        // The default action: delivered once the handler returns (a signal sent, not only a
        // faulting access that would run again).
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    }
}

}  // namespace

void handleBusFaults(void (*otherwise)(int signal)) {
    gOtherwise = otherwise;
    struct sigaction action {};
    action.sa_handler = &onBusFault;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK;
    ::sigaction(SIGBUS, &action, nullptr);
    gInstalled = true;
}

bool copyFromMap(void* to, const void* from, size_t length, const void* probe) {
    if (!gInstalled) handleBusFaults(nullptr);
    sigjmp_buf jump;
    // No signal mask saved (that would be a system call per copy): the handler's return by
    // jump leaves SIGBUS blocked, and the rare path unblocks it.
    if (sigsetjmp(jump, 0) != 0) {
        sigset_t bus;
        sigemptyset(&bus);
        sigaddset(&bus, SIGBUS);
        ::pthread_sigmask(SIG_UNBLOCK, &bus, nullptr);
        return false;
    }
    tCopyInProgress = &jump;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(to, from, length);
    // The probe after the copy: a cut that came during the copy is seen by the probe.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    (void)*static_cast<const volatile uint8_t*>(probe);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    tCopyInProgress = nullptr;
    return true;
}

}  // namespace cf::platform
