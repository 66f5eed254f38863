// The program's start-up routines, in their order: the processor-exception handler, the
// table engine with the four driver modules registered ("DBF", "DBFNTX", "FXDBF" hidden,
// "DBFCDX"; default "DBFNTX"), then the default error handler. A start-up that cannot
// complete writes "Initialization errors" and ends the program.
#pragma once

#include <functional>
#include <span>

#include "engine/registry.h"

namespace cf {

std::span<const ModuleRecord> driverModules();

// Starts the engine with the driver modules and registers the drivers as at start-up.
void startTableEngine();
// The whole start-up sequence of a program.
void programStartup();
// The same sequence with another runtime initialisation (a failing one, in tests).
void programStartupWith(const std::function<void()>& initialiseRuntime);

}  // namespace cf
