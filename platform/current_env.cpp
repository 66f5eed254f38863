// The environment in force.
#include "platform/coherent_env.h"
#include "platform/posix_env.h"

namespace cf::platform {

namespace {
Env* installed = nullptr;
}  // namespace

Env& posixEnv() {
    // Never destroyed: destructors of other static objects may still close files.
    static PosixEnv* const real = new PosixEnv;
    return *real;
}

Env& env() {
    if (installed != nullptr) return *installed;
    static CoherentEnv* const real = new CoherentEnv(posixEnv());
    return *real;
}

void setEnv(Env* replacement) {
    installed = replacement;
}

}  // namespace cf::platform
