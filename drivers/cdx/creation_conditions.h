// The conditions of the next tag creation or rebuild (ORDCONDSET): one set for the whole
// program, consumed by the creation or rebuild that follows.
#pragma once

#include <optional>

#include "engine/area.h"

namespace cf::cdx {

std::optional<OrderCondInfo>& creationConditions();
inline void dropCreationConditions() {
    creationConditions().reset();
}

}  // namespace cf::cdx
