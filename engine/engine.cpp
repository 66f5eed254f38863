#include "engine/engine.h"

#include "engine/settings.h"
#include "engine/termination.h"

namespace cf {

void engineStart(std::span<const ModuleRecord> modules) {
    registryReset();
    setModuleTable(modules);
    resetSettings();
    setEngineShutdown(engineStop);
}

void engineStop() {
    registryReset();
}

}  // namespace cf
