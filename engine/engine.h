// Start and stop of the table engine. The engine keeps global state (registry, default
// driver, settings, and with the work areas their table); each start begins from a clean one.
#pragma once

#include <span>

#include "engine/registry.h"

namespace cf {

// Makes the engine ready with the program's driver modules; termination stops it.
void engineStart(std::span<const ModuleRecord> modules);
// Closes every work area, unloads every driver and forgets the default driver.
void engineStop();

}  // namespace cf
