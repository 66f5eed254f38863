/*
 * Tests records through __dbfGoto while a SequentialScan is open, so that ascending reads can come
 * from its window. A failed move ends the search with 0, and the scan closes before the work area
 * goes back.
 */
#include "drivers/dbf/record_scan.h"

#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/dbf_module.h"
#include "drivers/dbf/read_ahead.h"

namespace cf::dbf {

uint32_t firstRecordWhere(Area* area, uint32_t except, const std::function<bool()>& matches) {
    DBFAREA* a = dbfArea(area);
    const uint32_t back = a->positioned ? a->currentRecord : 0;
    uint32_t found = 0;
    {
        const SequentialScan scan(a);
        for (uint32_t rec = 1; rec <= a->recordCount && found == 0; ++rec) {
            if (rec == except) continue;
            if (__dbfGoto(area, rec) != kSuccess || !a->positioned) break;
            if (matches()) found = rec;
        }
    }
    __dbfGoto(area, back);
    return found;
}

}  // namespace cf::dbf
