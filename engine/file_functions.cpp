#include "engine/file_functions.h"

#include "platform/env.h"

namespace cf {

bool FILE(const std::string& name) {
    return platform::env().exists(name);
}

}  // namespace cf
