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
//       commit, so that what this program wrote reaches the server while the lock is held
//       (and a commit asked for with nothing written since the last one is answered at once);
//   at open and after each lock granted:
//       drop the cached pages of the file, and take the size from the server (uncachedSize)
//       before the next read or size, so that nothing is read from a stale cache.
//
// Everything else, and every handle on a local file system or held exclusively (no other
// program has the file open), goes straight to the wrapped environment: local files keep
// their speed.
#pragma once

#include <unordered_map>

#include "platform/forwarding_env.h"

namespace cf::platform {

class CoherentEnv final : public ForwardingEnv {
public:
    explicit CoherentEnv(Env& base) : base_(base) {}

    Handle open(const std::string& path, Access access, Share share) override;
    bool close(Handle h) override;

    int64_t read(Handle h, uint64_t offset, void* buffer, size_t length) override;
    int64_t write(Handle h, uint64_t offset, const void* data, size_t length) override;

    bool size(Handle h, uint64_t* size) override;
    bool truncate(Handle h, uint64_t size) override;
    bool commit(Handle h) override;

    // Stores through a map are no writes that this environment sees to send before an
    // unlock, so a shared file on a network file system is never mapped: the caller writes.
    void* map(Handle h, uint64_t offset, size_t length) override {
        return shared(h) != nullptr ? nullptr : base_.map(h, offset, length);
    }

    bool lock(Handle h, uint64_t offset, uint64_t length) override;
    bool unlock(Handle h, uint64_t offset, uint64_t length) override;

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

    Env& base() override { return base_; }

    Env& base_;
    std::unordered_map<Handle, Shared> shared_;
};

}  // namespace cf::platform
