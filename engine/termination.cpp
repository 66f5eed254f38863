#include "engine/termination.h"

#include <new>
#include <string>
#include <vector>

#include "engine/call_context.h"
#include "engine/error_channel.h"
#include "engine/error_launch.h"
#include "engine/error_report.h"
#include "platform/env.h"

namespace cf {
namespace {

struct TerminationState {
    int entries = 0;
    int storedExitCode = 0;
    std::vector<std::function<void()>> exitProcedures;
    std::function<void()> engineShutdown;
};

TerminationState& state() {
    static TerminationState s;
    return s;
}

}  // namespace

bool terminationUnderway() {
    return state().entries > 0;
}

void setStoredExitCode(int code) {
    state().storedExitCode = code;
}
int storedExitCode() {
    return state().storedExitCode;
}

void addExitProcedure(std::function<void()> procedure) {
    state().exitProcedures.push_back(std::move(procedure));
}

void setEngineShutdown(std::function<void()> shutdown) {
    state().engineShutdown = std::move(shutdown);
}

void orderlyTermination(int exitCode) {
    TerminationState& s = state();
    // Quitting from inside the handler abandons it, so that a failure while the tables are
    // closed is reported in its turn.
    abandonHandler();
    // A failure while terminating terminates again; the third entry gives up.
    if (++s.entries >= 3) {
        errorChannelWrite("\r\n\r\nAborted during termination");
        platform::exitProcess(1);
    }
    if (exitCode == 0 && s.entries == 1) {
        std::vector<std::function<void()>> procedures = std::move(s.exitProcedures);
        for (auto& p : procedures)
            p();
    }
    // Closing the work areas writes pending records and headers: nothing is lost on the
    // fatal paths either.
    if (s.engineShutdown) s.engineShutdown();
    platform::exitProcess(exitCode != 0 ? exitCode : s.storedExitCode);
}

void internalError(uint32_t number) {
    errorChannelWrite("\r\n");
    writeCurrentLocation();
    errorChannelWrite("  ");
    errorChannelWrite(errorCodeText(9998));
    errorChannelWrite(" ");
    errorChannelWrite(std::to_string(number));
    errorChannelWrite(": ");
    errorChannelWrite(errorCodeText(number));
    errorChannelWrite("\r\n");
    orderlyTermination(1);
}

void installMemoryExhaustedHandler() {
    std::set_new_handler([] {
        // Reporting needs a little memory of its own; should even that fail, the allocation
        // fails as usual instead of coming back here.
        std::set_new_handler(nullptr);
        internalError(5304);
    });
}

void initializationFailed() {
    errorChannelWrite("\r\n\r\nInitialization errors\r\n");
    platform::exitProcess(1);
}

}  // namespace cf
