// An environment for tests that makes chosen calls fail, so that the drivers can be shown to
// lose nothing when a read, a write or a lock goes wrong. It wraps another environment (the
// real one unless told otherwise) and forwards every call to it except the one it spoils.
//
//   FaultEnv faults;
//   cf::platform::setEnv(&faults);
//   faults.failWriteAt(3, kOsDiskFull);   // the third write from now fails with code 112
//   ... run the code under test ...
//   cf::platform::setEnv(nullptr);
//
// Each fault counts its own kind of call from 1, starting when it is armed, and strikes once;
// arming with n = 0 disarms. A failed read, write, lock, commit or rename reaches nothing: the
// wrapped environment never sees the call. The error code of a fault is kept by the wrapped
// environment, so lastError() reads the same through both.
//
// Two faults last: a full disk (from the n-th write on, every write that would make its file
// longer writes only the part inside the file and fails with code 112, as a real full disk
// does; writes inside the file still succeed), and the end of the process (killed with
// SIGKILL at the n-th call of a kind, before or after the call reaches the file), for tests
// that run the code in a child process and look at the files it left.
#pragma once

#include <vector>

#include "platform/forwarding_env.h"

namespace cf::platform {

class FaultEnv : public ForwardingEnv {
public:
    // Calls of each kind that went through this environment, spoiled ones included.
    struct Counts {
        uint64_t creates = 0;
        uint64_t opens = 0;
        uint64_t closes = 0;
        uint64_t reads = 0;
        uint64_t writes = 0;
        uint64_t bytesWritten = 0;  // that reached the file
        uint64_t truncates = 0;
        uint64_t commits = 0;
        uint64_t locks = 0;
        uint64_t unlocks = 0;
        uint64_t renames = 0;
        uint64_t directoryCommits = 0;
        uint64_t sizes = 0;
        uint64_t uncachedSizes = 0;
        uint64_t cacheDrops = 0;
    };

    // The calls that the trace records, with the handle they were made on.
    enum class Traced : uint8_t {
        Open,
        Close,
        Read,
        Write,
        Truncate,
        Commit,
        Size,
        UncachedSize,
        DropCachedPages,
        Lock,
        Unlock,
    };
    struct TracedCall {
        Traced call;
        Handle handle;
        bool operator==(const TracedCall&) const = default;
    };

    // The calls at which the process can be ended.
    enum class Call : uint8_t { Write, Truncate, Commit, Rename, DirectoryCommit };

    explicit FaultEnv(Env& base = posixEnv()) : base_(base) {}

    // The n-th read, write or lock from now fails with the code.
    void failReadAt(uint64_t n, uint16_t code = kOsAccessDenied);
    void failWriteAt(uint64_t n, uint16_t code = kOsDiskFull);
    void failLockAt(uint64_t n, uint16_t code = kOsLockViolation);
    void failCommitAt(uint64_t n, uint16_t code = kOsDiskFull);
    void failRenameAt(uint64_t n, uint16_t code = kOsAccessDenied);

    // The disk is full from the n-th write from now on, until disarmed.
    void fillDiskAt(uint64_t n);
    // The process is killed (SIGKILL) at the n-th call of that kind from now: before the call
    // reaches the file, or right after it did.
    void endProcessAt(Call call, uint64_t n, bool afterTheCall);

    // The n-th read from now moves only part of what it asks for (see shortLength).
    void shortReadAt(uint64_t n);
    // Every read is short, until switched off.
    void setShortReads(bool always) { shortReadsAlways_ = always; }
    // The n-th write from now writes only part of its data and answers that count, with
    // code 112 as when the disk fills during a write.
    void shortWriteAt(uint64_t n);
    void setShortWrites(bool always) { shortWritesAlways_ = always; }

    // While on, every file behaves as on a medium mounted read-only: opens for writing,
    // creations, renames, removals and writes fail with code 5, and nothing is writable.
    // Opens for reading work as before.
    void setReadOnlyMedium(bool on) { readOnlyMedium_ = on; }
    // While on, every file reports a network file system (with false, whatever
    // the wrapped environment says), so that the coherence points of shared use can be seen
    // without a network.
    void reportNetworkFileSystem(bool network) { reportNetwork_ = network; }
    // Records the calls on files (above) in the order they come, until switched off.
    void setTracing(bool on) { tracing_ = on; }
    const std::vector<TracedCall>& trace() const { return trace_; }
    void clearTrace() { trace_.clear(); }

    // Disarms every fault; the counts stay.
    void disarm();
    const Counts& counts() const { return counts_; }
    void resetCounts() { counts_ = {}; }

    // How much a short transfer of length bytes moves: half, but at least one byte, since a
    // read of nothing would look like the end of the file.
    static size_t shortLength(size_t length) { return length < 2 ? length : length / 2; }

    Handle create(const std::string& path) override;
    Handle open(const std::string& path, Access access, Share share) override;
    Handle openLog(const std::string& path, bool empty) override;
    bool close(Handle h) override;
    int64_t read(Handle h, uint64_t offset, void* buffer, size_t length) override;
    int64_t write(Handle h, uint64_t offset, const void* data, size_t length) override;
    bool size(Handle h, uint64_t* size) override;
    bool truncate(Handle h, uint64_t size) override;
    bool commit(Handle h) override;
    bool onNetworkFileSystem(Handle h) override;
    bool uncachedSize(Handle h, uint64_t* size) override;
    void dropCachedPages(Handle h) override;
    bool lock(Handle h, uint64_t offset, uint64_t length) override;
    bool unlock(Handle h, uint64_t offset, uint64_t length) override;
    bool remove(const std::string& path) override;
    bool writable(const std::string& path) override;
    Handle createBeside(const std::string& path, Handle like, std::string* tempPath) override;
    bool rename(const std::string& from, const std::string& to) override;
    bool commitDirectoryOf(const std::string& path) override;

private:
    // A fault armed for the call that brings `countdown` to 0; 0 means disarmed.
    struct Fault {
        uint64_t countdown = 0;
        uint16_t code = 0;
    };
    // Counts one call of the fault's kind; true for the call the fault was armed for.
    static bool strikes(Fault& fault);
    // Counts a call for the end of the process; kills the process before the call when this
    // is the one. Answers whether it must be killed right after the call.
    bool endsAfter(Call call);
    // Refuses a change of the medium while it is read-only: answers true after setting code 5.
    bool refusedAsReadOnly();
    void note(Traced call, Handle h) {
        if (tracing_) trace_.push_back({call, h});
    }
    // A write on a full disk: the part inside the file, then code 112.
    int64_t writeOnFullDisk(Handle h, uint64_t offset, const void* data, size_t length);

    Env& base() override { return base_; }

    Env& base_;
    Counts counts_;
    Fault readFault_;
    Fault writeFault_;
    Fault lockFault_;
    Fault shortRead_;
    Fault shortWrite_;
    Fault commitFault_;
    Fault renameFault_;
    Fault diskFills_;
    bool diskFull_ = false;
    Fault end_;
    Call endCall_ = Call::Write;
    bool endAfter_ = false;
    bool shortReadsAlways_ = false;
    bool shortWritesAlways_ = false;
    bool readOnlyMedium_ = false;
    bool reportNetwork_ = false;
    bool tracing_ = false;
    std::vector<TracedCall> trace_;
};

}  // namespace cf::platform
