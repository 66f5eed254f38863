// An environment that hands every call on to another one: the base of the environments
// that change a few calls (faults for tests, coherence points on network file systems, the
// guards of written files) and pass the rest on as they came.
#pragma once

#include "platform/env.h"

namespace cf::platform {

// Keeps no state of its own: each method asks base() for the target at the moment of the call and
// returns its answer unchanged. A derived class supplies base() and overrides only the calls it
// wants to change. Since the calls land on the other object, whatever that object calls on itself
// does not come back through the derived class's overrides.
class ForwardingEnv : public Env {
public:
    // Handles are passed back exactly as the wrapped environment issued them, so the same handle
    // is good for calls made on either object.
    Handle create(const std::string& path) override { return base().create(path); }
    Handle open(const std::string& path, Access access, Share share) override {
        return base().open(path, access, share);
    }
    Handle openLog(const std::string& path, bool empty) override {
        return base().openLog(path, empty);
    }
    bool close(Handle h) override { return base().close(h); }
    int64_t read(Handle h, uint64_t offset, void* buffer, size_t length) override {
        return base().read(h, offset, buffer, length);
    }
    int64_t write(Handle h, uint64_t offset, const void* data, size_t length) override {
        return base().write(h, offset, data, length);
    }
    bool size(Handle h, uint64_t* size) override { return base().size(h, size); }
    bool truncate(Handle h, uint64_t size) override { return base().truncate(h, size); }
    bool commit(Handle h) override { return base().commit(h); }
    void startWriteBack(Handle h, uint64_t offset, uint64_t length) override {
        base().startWriteBack(h, offset, length);
    }
    bool onNetworkFileSystem(Handle h) override { return base().onNetworkFileSystem(h); }
    bool uncachedSize(Handle h, uint64_t* size) override { return base().uncachedSize(h, size); }
    void dropCachedPages(Handle h) override { base().dropCachedPages(h); }
    bool lock(Handle h, uint64_t offset, uint64_t length) override {
        return base().lock(h, offset, length);
    }
    bool unlock(Handle h, uint64_t offset, uint64_t length) override {
        return base().unlock(h, offset, length);
    }
    bool remove(const std::string& path) override { return base().remove(path); }
    bool exists(const std::string& path) override { return base().exists(path); }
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
    // The whole job goes to the wrapped environment, so a derived class that overrides create does
    // not see the temporary file being made there.
    std::string createTempFile() override { return base().createTempFile(); }
    std::string programDirectory() override { return base().programDirectory(); }
    std::string currentDirectory() override { return base().currentDirectory(); }
    std::string machineName() override { return base().machineName(); }
    std::string userName() override { return base().userName(); }
    void sleepMilliseconds(uint32_t ms) override { base().sleepMilliseconds(ms); }
    // Both halves of the error code go to the same place. A derived class that refuses a call
    // itself must set its code through base() or setLastError, or the caller would read the code
    // of some earlier call.
    uint16_t lastError() override { return base().lastError(); }
    void setLastError(uint16_t code) override { base().setLastError(code); }

protected:
    // The environment that the calls go on to.
    virtual Env& base() = 0;
};

}  // namespace cf::platform
