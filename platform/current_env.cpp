// The environment in force, and the guards of written files in front of it.
#include <unordered_map>

#include "platform/coherent_env.h"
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
class GuardedEnv final : public Env {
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

    Handle create(const std::string& path) override { return base().create(path); }
    Handle openLog(const std::string& path, bool empty) override {
        return base().openLog(path, empty);
    }
    Handle open(const std::string& path, Access access, Share share) override {
        return base().open(path, access, share);
    }
    bool close(Handle h) override {
        if (WriteGuard* g = guardOf(h)) {
            g->closing(h);
            guards_.erase(h);
        }
        return base().close(h);
    }
    int64_t read(Handle h, uint64_t offset, void* buffer, size_t length) override {
        return base().read(h, offset, buffer, length);
    }
    int64_t write(Handle h, uint64_t offset, const void* data, size_t length) override {
        WriteGuard* g = guardOf(h);
        if (g == nullptr) return base().write(h, offset, data, length);
        if (!g->beforeWrite(h, offset, length)) return -1;
        const int64_t n = base().write(h, offset, data, length);
        if (n != static_cast<int64_t>(length)) g->failed(h);
        return n;
    }
    bool size(Handle h, uint64_t* size) override { return base().size(h, size); }
    bool truncate(Handle h, uint64_t size) override {
        WriteGuard* g = guardOf(h);
        if (g == nullptr) return base().truncate(h, size);
        if (!g->beforeTruncate(h, size)) return false;
        const bool ok = base().truncate(h, size);
        if (!ok) g->failed(h);
        return ok;
    }
    bool commit(Handle h) override { return base().commit(h); }
    bool reserve(Handle h, uint64_t offset, uint64_t length) override {
        return base().reserve(h, offset, length);
    }
    void* map(Handle h, uint64_t offset, size_t length) override {
        return base().map(h, offset, length);
    }
    void unmap(void* address, size_t length) override { base().unmap(address, length); }
    void startWriteBack(Handle h, uint64_t offset, uint64_t length) override {
        base().startWriteBack(h, offset, length);
    }
    bool lock(Handle h, uint64_t offset, uint64_t length) override {
        return base().lock(h, offset, length);
    }
    bool unlock(Handle h, uint64_t offset, uint64_t length) override {
        return base().unlock(h, offset, length);
    }
    bool onNetworkFileSystem(Handle h) override { return base().onNetworkFileSystem(h); }
    bool uncachedSize(Handle h, uint64_t* size) override { return base().uncachedSize(h, size); }
    void dropCachedPages(Handle h) override { base().dropCachedPages(h); }
    bool remove(const std::string& path) override { return base().remove(path); }
    bool exists(const std::string& path) override { return base().exists(path); }
    bool names(Handle h, const std::string& path) override { return base().names(h, path); }
    bool writable(const std::string& path) override { return base().writable(path); }
    Handle createBeside(const std::string& path, Handle like, std::string* tempPath) override {
        return base().createBeside(path, like, tempPath);
    }
    bool rename(const std::string& from, const std::string& to) override {
        return base().rename(from, to);
    }
    bool commitDirectoryOf(const std::string& path) override {
        return base().commitDirectoryOf(path);
    }
    std::string createTempFile() override { return base().createTempFile(); }
    std::string programDirectory() override { return base().programDirectory(); }
    std::string currentDirectory() override { return base().currentDirectory(); }
    std::string machineName() override { return base().machineName(); }
    std::string userName() override { return base().userName(); }
    void sleepMilliseconds(uint32_t ms) override { base().sleepMilliseconds(ms); }
    uint16_t lastError() override { return base().lastError(); }
    void setLastError(uint16_t code) override { base().setLastError(code); }

private:
    static Env& base() { return unguardedEnv(); }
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
