#include "engine/engine.h"

#include "engine/commands.h"
#include "engine/names.h"
#include "engine/settings.h"
#include "engine/table_events.h"
#include "engine/termination.h"
#include "engine/workarea_expression_host.h"
#include "engine/workareas.h"

namespace cf {

void engineStart(std::span<const ModuleRecord> modules) {
    registryReset();
    setModuleTable(modules);
    resetSettings();
    workAreasReset();
    clearNameEntries();
    clearPendingTableEvents();
    setExpressionHost(&workAreaExpressionHost());
    setEngineShutdown(engineStop);
}

void engineStop() {
    DBCLOSEALL();
    registryReset();
    workAreasReset();
    clearPendingTableEvents();
}

}  // namespace cf
