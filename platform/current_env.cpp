// The environment in force.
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
    return installed != nullptr ? *installed : posixEnv();
}

void setEnv(Env* replacement) {
    installed = replacement;
}

}  // namespace cf::platform
