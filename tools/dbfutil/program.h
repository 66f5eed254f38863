// The whole of dbfutil behind its entry point, so that a test program can run it in an
// environment of its own (platform/fault_env.h).
#pragma once

namespace cf::dbfutil {

// Runs the subcommand that the arguments name and ends the process with its exit code.
[[noreturn]] void runProgram(int argc, char** argv);

}  // namespace cf::dbfutil
