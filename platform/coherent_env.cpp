#include "platform/coherent_env.h"

namespace cf::platform {

CoherentEnv::Shared* CoherentEnv::shared(Handle h) {
    auto it = shared_.find(h);
    return it == shared_.end() ? nullptr : &it->second;
}

void CoherentEnv::forgetCache(Handle h, Shared& file) {
    base_.dropCachedPages(h);
    file.sizeStale = true;
}

bool CoherentEnv::refreshSize(Handle h, Shared& file) {
    if (!file.sizeStale) return true;
    uint64_t size = 0;
    if (!base_.uncachedSize(h, &size)) return false;
    file.sizeStale = false;
    return true;
}

bool CoherentEnv::sendWrites(Handle h, Shared& file) {
    if (!file.written) return true;
    if (!base_.commit(h)) return false;
    file.written = false;
    return true;
}

Handle CoherentEnv::open(const std::string& path, Access access, Share share) {
    const Handle h = base_.open(path, access, share);
    if (h == kInvalidHandle || share != Share::Shared) return h;
    // Asked once: a file does not move to another file system while it is open.
    if (!base_.onNetworkFileSystem(h)) return h;
    Shared& file = shared_[h];
    // Pages cached by an earlier open of the file may be older than what another machine
    // wrote since.
    forgetCache(h, file);
    return h;
}

bool CoherentEnv::close(Handle h) {
    auto it = shared_.find(h);
    if (it == shared_.end()) return base_.close(h);
    // Closing releases every lock the handle still holds: what it wrote goes first.
    const bool sent = sendWrites(h, it->second);
    const uint16_t code = base_.lastError();
    shared_.erase(it);
    const bool closed = base_.close(h);
    if (!sent) base_.setLastError(code);
    return sent && closed;
}

int64_t CoherentEnv::read(Handle h, uint64_t offset, void* buffer, size_t length) {
    // A client reads no further than the size it believes, so a stale size would hide what
    // another machine appended.
    if (Shared* file = shared(h); file != nullptr && !refreshSize(h, *file)) return -1;
    return base_.read(h, offset, buffer, length);
}

int64_t CoherentEnv::write(Handle h, uint64_t offset, const void* data, size_t length) {
    // Marked before the call: a failed write may still have moved some of its bytes.
    if (Shared* file = shared(h)) file->written = true;
    return base_.write(h, offset, data, length);
}

bool CoherentEnv::size(Handle h, uint64_t* size) {
    Shared* file = shared(h);
    if (file == nullptr) return base_.size(h, size);
    if (!base_.uncachedSize(h, size)) return false;
    file->sizeStale = false;
    return true;
}

bool CoherentEnv::truncate(Handle h, uint64_t size) {
    if (Shared* file = shared(h)) file->written = true;
    return base_.truncate(h, size);
}

bool CoherentEnv::commit(Handle h) {
    Shared* file = shared(h);
    if (file == nullptr) return base_.commit(h);
    // Nothing written since the last commit (the one before the latest unlock, say): a
    // second one would only be another round trip to the server.
    if (!file->written) return true;
    if (!base_.commit(h)) return false;
    file->written = false;
    return true;
}

bool CoherentEnv::lock(Handle h, uint64_t offset, uint64_t length) {
    if (!base_.lock(h, offset, length)) return false;
    if (Shared* file = shared(h)) forgetCache(h, *file);
    return true;
}

bool CoherentEnv::unlock(Handle h, uint64_t offset, uint64_t length) {
    Shared* file = shared(h);
    if (file == nullptr) return base_.unlock(h, offset, length);
    // Writes that cannot be sent keep the lock: releasing it would let another program read
    // what this one only half wrote. The failed unlock changes nothing, as any failed call;
    // the close releases the lock at the latest.
    if (!sendWrites(h, *file)) return false;
    return base_.unlock(h, offset, length);
}

}  // namespace cf::platform
