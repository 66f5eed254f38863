// The real environment on POSIX systems (Linux). Reached through posixEnv(); declared here
// only for the files that implement it.
//
// Not thread-safe: the table engine is single-threaded and is the only caller.
#pragma once

#include <sys/types.h>

#include "platform/env.h"
#include "platform/handle_table.h"
#include "platform/share_lock.h"

namespace cf::platform {

class PosixEnv final : public Env {
public:
    Handle create(const std::string& path) override;
    Handle open(const std::string& path, Access access, Share share) override;
    Handle openLog(const std::string& path, bool empty) override;
    bool close(Handle h) override;

    int64_t read(Handle h, uint64_t offset, void* buffer, size_t length) override;
    int64_t write(Handle h, uint64_t offset, const void* data, size_t length) override;

    bool size(Handle h, uint64_t* size) override;
    bool truncate(Handle h, uint64_t size) override;
    bool commit(Handle h) override;
    void startWriteBack(Handle h, uint64_t offset, uint64_t length) override;

    bool onNetworkFileSystem(Handle h) override;
    bool uncachedSize(Handle h, uint64_t* size) override;
    void dropCachedPages(Handle h) override;

    bool lock(Handle h, uint64_t offset, uint64_t length) override;
    bool unlock(Handle h, uint64_t offset, uint64_t length) override;

    bool remove(const std::string& path) override;
    bool exists(const std::string& path) override;
    bool writable(const std::string& path) override;
    Handle createBeside(const std::string& path, Handle like, std::string* tempPath) override;
    bool rename(const std::string& from, const std::string& to) override;
    bool commitDirectoryOf(const std::string& path) override;

    std::string createTempFile() override;

    std::string programDirectory() override;
    std::string currentDirectory() override;
    std::string machineName() override;
    std::string userName() override;
    void sleepMilliseconds(uint32_t ms) override;

    uint16_t lastError() override { return lastError_; }
    void setLastError(uint16_t code) override { lastError_ = code; }

private:
    // One try of open; open tries again while the answer is a stale handle.
    Handle openOnce(const std::string& path, Access access, Share share);
    // Record the failure and answer false, for the one-line failure paths.
    bool fail(int err, const std::string& path = {});
    bool failWith(uint16_t code);
    int64_t failTransfer(int err);
    // The open file behind h, or nullptr after recording the failure.
    OpenFile* find(Handle h);
    // Takes the share lock of a fresh descriptor and enters it in the table; closes the
    // descriptor on refusal.
    Handle admit(const OpenFile& file, ShareLock kind, const std::string& path);
    // Opens a regular file (see openRegular in the implementation); -1 after recording the
    // failure.
    int openFile(const std::string& path, int flags, mode_t mode = 0);

    HandleTable files_;
    uint16_t lastError_ = 0;
};

}  // namespace cf::platform
