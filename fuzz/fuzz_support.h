// What the fuzz targets share: a handler under which every failure of a hostile input is
// quiet (and a report without a general code is a fault of ours), a scratch directory, and
// writing the input as a file.
#pragma once

#include <stdlib.h>

#include <fstream>
#include <string>

#include "engine/error_launch.h"

namespace cf::fuzz {

inline Value passingHandler(ErrorObject& e) {
    if (e.genCode() == 0) __builtin_trap();
    if (e.flags() & EF_CANDEFAULT) return Value::logical(false);
    throw HandlerBreak{Value()};
}

// A directory of its own for the run, made once.
inline const std::string& scratchDirectory() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/cf_fuzz_XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    return dir;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace cf::fuzz
