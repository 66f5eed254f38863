// Orderly termination and the fatal paths that end the program without a handler.
#pragma once

#include <cstdint>
#include <functional>

namespace cf {

// Ends the program in order: exit procedures on the first normal quit (code 0), then on every
// entry the table engine is shut down (work areas closed, drivers unloaded); the process ends
// with the requested code, or with the stored one (1 after the default handler) on a normal
// quit. Entered a third time it writes "Aborted during termination" and ends with code 1.
[[noreturn]] void orderlyTermination(int exitCode);

// True once orderlyTermination has been entered: failures reported from then on are those of
// closing the tables.
bool terminationUnderway();

// The exit code that a normal quit ends with (set to 1 by the default handler).
void setStoredExitCode(int code);
int storedExitCode();

// Run on the first normal quit, in the order added.
void addExitProcedure(std::function<void()> procedure);

// What termination calls to shut the table engine down; installed by the engine's start.
void setEngineShutdown(std::function<void()> shutdown);

// Unrecoverable internal error n: location, "Error no recuperable", n and its text, then
// termination with exit code 1.
[[noreturn]] void internalError(uint32_t number);

// Memory exhausted while running: unrecoverable internal error 5304.
void installMemoryExhaustedHandler();

// Writes "Initialization errors" and ends with exit code 1.
[[noreturn]] void initializationFailed();

// Installs the handler of processor exceptions (invalid memory access and the like), which
// writes "General Protection Fault." and the trace of active operations.
void installProcessorExceptionHandler();

}  // namespace cf
