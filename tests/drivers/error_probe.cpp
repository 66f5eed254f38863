// A small program that starts as Cinefolio does and then fails as its argument says, so that
// a test can look at the exit code and at "Error.txt" beside it.
#include <csignal>
#include <cstring>

#include "drivers/startup.h"
#include "engine/call_context.h"
#include "engine/error_channel.h"
#include "engine/error_raise.h"
#include "engine/termination.h"

int main(int argc, char** argv) {
    cf::programStartup();
    cf::setMessageBoxService([](std::string_view, std::string_view, uint32_t) {});
    const char* what = argc > 1 ? argv[1] : "quit";
    CF_CALL_CONTEXT("MAIN");
    if (std::strcmp(what, "notable") == 0) cf::raiseNoTable("DBGOTOP");
    if (std::strcmp(what, "gpf") == 0) std::raise(SIGSEGV);
    cf::orderlyTermination(0);
}
