// The FXDBF driver's work area: the DBF work area (whose table path the driver reports as its
// own) followed by the memo file's block size; and the driver's dialect of the table file,
// which the DBF operations that FXDBF inherits follow: version byte 0xF5 with a memo file,
// the ".fpt" memo file of fpt_format.h, "F" fields, and the lock routine of lock_timeout.h
// for header rewrites in shared use.
#pragma once

#include <cstdint>

#include "drivers/dbf/dbf_area.h"
#include "drivers/dbf/table_dialect.h"
#include "drivers/fxdbf/memo_file.h"

namespace cf {

struct FPTAREA : DBFAREA {
    uint16_t memoBlockSize;  // of the open memo file
};

inline FPTAREA* fptArea(Area* area) {
    return static_cast<FPTAREA*>(area);
}

namespace fpt {

extern const dbf::TableDialect kFptDialect;

inline bool hasMemoFile(const FPTAREA* a) {
    return a->hasMemo && a->memoFile != platform::kInvalidHandle && a->memoBlockSize != 0;
}

inline MemoFile memoFileOf(const FPTAREA* a) {
    return {a->memoFile, a->memoBlockSize, a->shared};
}

}  // namespace fpt
}  // namespace cf
