// A tag built or rebuilt on a shared table must see every record: while it is built no other
// program may append records or change them. The build holds the table's append lock (other
// programs' appends wait for it) and its file lock (which waits until the record locks held
// elsewhere are given up, and then keeps new ones out), and takes the record count from the
// file anew. A table opened exclusively needs none of this.
#pragma once

#include "engine/area.h"

namespace cf::cdx {

class SharedBuildLocks {
public:
    explicit SharedBuildLocks(Area* area);
    ~SharedBuildLocks();
    SharedBuildLocks(const SharedBuildLocks&) = delete;
    SharedBuildLocks& operator=(const SharedBuildLocks&) = delete;

    // False when the file lock could not be had (the failure was raised).
    bool held() const { return held_; }

private:
    Area* area_;
    bool append_ = false;
    bool file_ = false;
    bool held_ = true;
};

}  // namespace cf::cdx
