// Pending events: long waits of the engine (lock retries, evaluation over many records) let
// the program's message loop run through this hook, which the graphical program installs.
#pragma once

#include <functional>

namespace cf {

void setPendingEventsHook(std::function<void()> hook);
void runPendingEvents();

}  // namespace cf
