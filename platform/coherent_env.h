// Coherence points for files shared on a network file system.
//
// The lock protocols between programs assume that a program holding a lock sees every write
// that the lock's previous holder made, and the file's true size. On a local file system
// that holds by itself. A network client caches: it acknowledges writes before they reach
// the server, keeps pages and sizes that it read, and keeps its attributes for a while. So,
// for a handle opened for shared use on a network file system, this environment makes every
// lock a coherence point:
//
//   before an unlock (and a close) of a handle that wrote since its last commit:
//       commit, so that what this program wrote reaches the server while the lock is held;
//   at open and after each lock granted:
//       drop the cached pages of the file, and take the size from the server (uncachedSize)
//       before the next read or size, so that nothing is read from a stale cache.
//
// Everything else, and every handle on a local file system or held exclusively (no other
// program has the file open), goes straight to the wrapped environment: local files keep
// their speed.
#pragma once

#include <unordered_map>

#include "platform/env.h"

namespace cf::platform {

class CoherentEnv final : public Env {
public:
    explicit CoherentEnv(Env& base) : base_(base) {}

    Handle create(const std::string& path) override { return base_.create(path); }
    Handle openLog(const std::string& path, bool empty) override {
        return base_.openLog(path, empty);
    }
    Handle open(const std::string& path, Access access, Share share) override;
    bool close(Handle h) override;

    int64_t read(Handle h, uint64_t offset, void* buffer, size_t length) override;
    int64_t write(Handle h, uint64_t offset, const void* data, size_t length) override;

    bool size(Handle h, uint64_t* size) override;
    bool truncate(Handle h, uint64_t size) override;
    bool commit(Handle h) override;
    void startWriteBack(Handle h, uint64_t offset, uint64_t length) override {
        base_.startWriteBack(h, offset, length);
    }

    bool reserve(Handle h, uint64_t offset, uint64_t length) override {
        return base_.reserve(h, offset, length);
    }
    // Stores through a map are no writes that this environment sees to send before an
    // unlock, so a shared file on a network file system is never mapped: the caller writes.
    void* map(Handle h, uint64_t offset, size_t length) override {
        return shared(h) != nullptr ? nullptr : base_.map(h, offset, length);
    }
    void unmap(void* address, size_t length) override { base_.unmap(address, length); }
    bool onNetworkFileSystem(Handle h) override { return base_.onNetworkFileSystem(h); }
    bool uncachedSize(Handle h, uint64_t* size) override { return base_.uncachedSize(h, size); }
    void dropCachedPages(Handle h) override { base_.dropCachedPages(h); }
    bool names(Handle h, const std::string& path) override { return base_.names(h, path); }

    bool lock(Handle h, uint64_t offset, uint64_t length) override;
    bool unlock(Handle h, uint64_t offset, uint64_t length) override;

    bool remove(const std::string& path) override { return base_.remove(path); }
    bool exists(const std::string& path) override { return base_.exists(path); }
    bool writable(const std::string& path) override { return base_.writable(path); }
    Handle createBeside(const std::string& path, Handle like, std::string* tempPath) override {
        return base_.createBeside(path, like, tempPath);
    }
    bool rename(const std::string& from, const std::string& to) override {
        return base_.rename(from, to);
    }
    bool commitDirectoryOf(const std::string& path) override {
        return base_.commitDirectoryOf(path);
    }
    std::string createTempFile() override { return base_.createTempFile(); }
    std::string programDirectory() override { return base_.programDirectory(); }
    std::string currentDirectory() override { return base_.currentDirectory(); }
    std::string machineName() override { return base_.machineName(); }
    std::string userName() override { return base_.userName(); }
    void sleepMilliseconds(uint32_t ms) override { base_.sleepMilliseconds(ms); }
    uint16_t lastError() override { return base_.lastError(); }
    void setLastError(uint16_t code) override { base_.setLastError(code); }

private:
    // A shared handle on a network file system.
    struct Shared {
        // Wrote (or cut the file) since its last commit.
        bool written = false;
        // The client's idea of the size may be stale: refresh it before the next read or size.
        bool sizeStale = true;
    };
    // The state of h when it needs coherence points, else nullptr.
    Shared* shared(Handle h);
    // Drops the pages a lock may have made stale; the size follows before the next use.
    void forgetCache(Handle h, Shared& file);
    // Has the client take the size from the server when it may be stale.
    bool refreshSize(Handle h, Shared& file);
    // Sends what h wrote to the server. Answers false, with the commit's code, when it fails.
    bool sendWrites(Handle h, Shared& file);

    Env& base_;
    std::unordered_map<Handle, Shared> shared_;
};

}  // namespace cf::platform
