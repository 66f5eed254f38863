/*
 * Shares one mutable slot through a returned reference.
 */
#include "drivers/cdx/creation_conditions.h"

namespace cf::cdx {

std::optional<OrderCondInfo>& creationConditions() {
    // Built empty on the first call, then kept.
    static std::optional<OrderCondInfo> held;
    return held;
}

}  // namespace cf::cdx
