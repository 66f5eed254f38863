// The handler of processor exceptions: an invalid memory access, an illegal instruction or
// an arithmetic trap ends the program with "General Protection Fault." and the trace of the
// active operations in the log.
#include <string>

#include "engine/call_context.h"
#include "engine/error_channel.h"
#include "engine/termination.h"
#include "platform/env.h"

namespace cf {
namespace {

void onProcessorException(int) {
    errorChannelWrite("General Protection Fault.");
    errorChannelWrite("\r\n");
    std::string trace;
    for (const CallRecord& r : activeOperations())
        trace += "- Llamado desde " + std::string(r.name) + "(" + std::to_string(r.line) + ")\r\n";
    errorChannelWrite(trace);
    showMessageBox(trace, "Error de Protecci\xF3n General", kMessageBoxTaskModal);
    platform::exitProcess(1);
}

}  // namespace

void installProcessorExceptionHandler() {
    platform::installFatalSignalHandler(onProcessorException);
}

}  // namespace cf
