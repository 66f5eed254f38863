// The DBFCDX work area: the memo driver's work area followed by the order list. Everything
// with behaviour (bags, tags, compiled expressions) lives behind the one pointer, made by
// the first order operation and freed in Close.
#pragma once

#include "drivers/fxdbf/fpt_area.h"

namespace cf {

namespace cdx {
struct OrderList;
}

struct CDXAREA : FPTAREA {
    cdx::OrderList* orders;
};

inline CDXAREA* cdxArea(Area* area) {
    return static_cast<CDXAREA*>(area);
}

}  // namespace cf
