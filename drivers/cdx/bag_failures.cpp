/*
 * Turns the failure state a bag has gathered into at most one raised error, a write failure going
 * before damage.
 */
#include "drivers/cdx/bag_failures.h"

#include "drivers/cdx/order_list.h"
#include "drivers/dbf/dbf_internal.h"
#include "engine/error_codes.h"

namespace cf::cdx {

bool reportBagFailures(Area* area, Bag& bag, bool damaged) {
    if (bag.writeFailed) {
        const uint16_t code = bag.writeError;
        // Cleared even when nothing is raised, so noteWriteFailure can record the next failure.
        bag.writeFailed = false;
        bag.writeError = 0;
        if (!bag.failureReported) {
            bag.failureReported = true;
            dbf::raise(area, {EG_WRITE, dbf::kSubWrite, 0, code, bag.path, 0});
        }
        return true;
    }
    if (!damaged) return false;
    dbf::raise(area, {EG_CORRUPTION, kSubOrderCorrupt, 0, 0, bag.path, 0});
    return true;
}

}  // namespace cf::cdx
