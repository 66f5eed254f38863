// The environment in force, and the guards of written files in front of it.
#include <unordered_map>

#include "platform/coherent_env.h"
#include "platform/forwarding_env.h"
#include "platform/posix_env.h"
#include "platform/write_guard.h"

namespace cf::platform {

bool Env::reserve(Handle, uint64_t, uint64_t) {
    setLastError(kOsAccessDenied);
    return false;
}

void* Env::map(Handle, uint64_t, size_t) {
    return nullptr;
}

void Env::unmap(void*, size_t) {}

bool Env::names(Handle, const std::string&) {
    return true;
}

namespace {

Env* installed = nullptr;

// Forwards every call to the environment in force; writes and cuts of guarded handles pass
// their guard first.
class GuardedEnv final : public ForwardingEnv {
public:
    void guard(Handle h, WriteGuard* g) {
        if (g == nullptr) {
            guards_.erase(h);
        } else {
            guards_[h] = g;
        }
    }
    bool guarding() const { return !guards_.empty(); }
    void offer(Handle h, uint64_t offset, const void* bytes, size_t length) {
        if (WriteGuard* g = guardOf(h)) g->offerOriginal(h, offset, bytes, length);
    }

    bool close(Handle h) override {
        if (WriteGuard* g = guardOf(h)) {
            g->closing(h);
            guards_.erase(h);
        }
        return base().close(h);
    }
    int64_t write(Handle h, uint64_t offset, const void* data, size_t length) override {
        WriteGuard* g = guardOf(h);
        if (g == nullptr) return base().write(h, offset, data, length);
        if (!g->beforeWrite(h, offset, length)) return -1;
        const int64_t n = base().write(h, offset, data, length);
        if (n != static_cast<int64_t>(length)) g->failed(h);
        return n;
    }
    bool truncate(Handle h, uint64_t size) override {
        WriteGuard* g = guardOf(h);
        if (g == nullptr) return base().truncate(h, size);
        if (!g->beforeTruncate(h, size)) return false;
        const bool ok = base().truncate(h, size);
        if (!ok) g->failed(h);
        return ok;
    }

private:
    Env& base() override { return unguardedEnv(); }
    WriteGuard* guardOf(Handle h) const {
        if (guards_.empty()) return nullptr;
        const auto it = guards_.find(h);
        return it == guards_.end() ? nullptr : it->second;
    }

    std::unordered_map<Handle, WriteGuard*> guards_;
};

GuardedEnv& guarded() {
    // Never destroyed, as the real environment.
    static GuardedEnv* const g = new GuardedEnv;
    return *g;
}

}  // namespace

Env& posixEnv() {
    // Never destroyed: destructors of other static objects may still close files.
    static PosixEnv* const real = new PosixEnv;
    return *real;
}

Env& env() {
    // While no file is guarded the calls go straight to the environment in force.
    return guarded().guarding() ? guarded() : unguardedEnv();
}

Env& unguardedEnv() {
    if (installed != nullptr) return *installed;
    static CoherentEnv* const real = new CoherentEnv(posixEnv());
    return *real;
}

void setEnv(Env* replacement) {
    installed = replacement;
}

void guardWrites(Handle h, WriteGuard* guard) {
    guarded().guard(h, guard);
}

void offerOriginal(Handle h, uint64_t offset, const void* bytes, size_t length) {
    guarded().offer(h, offset, bytes, length);
}

}  // namespace cf::platform
