/*
 * Passes file calls on to a wrapped environment and spoils chosen ones on the way. Arming a fault
 * stores a countdown; later calls of the matching kind run it down through strikes, and the call
 * that brings it to zero is refused, shortened or made the last of the process. Refusals leave
 * their code in base_, which also answers lastError. Ending the process takes two steps: endsAfter
 * either kills at once or answers true, and then the caller kills once the wrapped call has
 * returned.
 */
#include "platform/fault_env.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>

namespace cf::platform {

bool FaultEnv::strikes(Fault& fault) {
    // With n = 3 the countdown goes 3, 2, 1, 0 and the third call answers true. The test for 0
    // comes first, so a spent or disarmed fault stays at 0 instead of wrapping round to a huge
    // count. The code is left alone, so callers can still read it after the strike.
    return fault.countdown != 0 && --fault.countdown == 0;
}

void FaultEnv::failReadAt(uint64_t n, uint16_t code) {
    readFault_ = {n, code};
}

void FaultEnv::failWriteAt(uint64_t n, uint16_t code) {
    writeFault_ = {n, code};
}

void FaultEnv::failLockAt(uint64_t n, uint16_t code) {
    lockFault_ = {n, code};
}

void FaultEnv::failCommitAt(uint64_t n, uint16_t code) {
    commitFault_ = {n, code};
}

void FaultEnv::failRenameAt(uint64_t n, uint16_t code) {
    renameFault_ = {n, code};
}

void FaultEnv::fillDiskAt(uint64_t n) {
    diskFills_ = {n, kOsDiskFull};
    // Arming again gives the disk room until the new count runs out; with n = 0 it simply ends a
    // full disk.
    diskFull_ = false;
}

void FaultEnv::endProcessAt(Call call, uint64_t n, bool afterTheCall) {
    // The code stays 0 because this fault never reports one: its strike kills the process.
    end_ = {n, 0};
    endCall_ = call;
    endAfter_ = afterTheCall;
}

namespace {

// SIGKILL cannot be caught, so no destructor, exit handler or stream flush runs and the files stay
// as the calls so far left them.
[[noreturn]] void killThisProcess() {
    ::kill(::getpid(), SIGKILL);
    ::_exit(137);  // not reached
}

}  // namespace

// A kill before the call happens in here and never returns, so callers must ask ahead of the
// wrapped call. Calls of other kinds leave the countdown untouched.
bool FaultEnv::endsAfter(Call call) {
    const bool counted =
        call == endCall_ || (endCall_ == Call::Change && call != Call::DirectoryCommit);
    if (!counted || !strikes(end_)) return false;
    if (!endAfter_) killThisProcess();
    return true;
}

void FaultEnv::shortReadAt(uint64_t n) {
    shortRead_ = {n, 0};
}

void FaultEnv::shortWriteAt(uint64_t n) {
    shortWrite_ = {n, 0};
}

// The read-only medium, the network report and tracing are settings rather than faults, and stay
// as they were.
void FaultEnv::disarm() {
    readFault_ = writeFault_ = lockFault_ = shortRead_ = shortWrite_ = Fault{};
    commitFault_ = renameFault_ = diskFills_ = end_ = Fault{};
    shortReadsAlways_ = shortWritesAlways_ = diskFull_ = false;
}

bool FaultEnv::refusedAsReadOnly() {
    if (!readOnlyMedium_) return false;
    base_.setLastError(kOsAccessDenied);
    return true;
}

Handle FaultEnv::create(const std::string& path) {
    ++counts_.creates;
    if (refusedAsReadOnly()) return kInvalidHandle;
    return base_.create(path);
}

Handle FaultEnv::open(const std::string& path, Access access, Share share) {
    ++counts_.opens;
    if (access == Access::ReadWrite && refusedAsReadOnly()) return kInvalidHandle;
    const Handle h = base_.open(path, access, share);
    // A failed open has no handle to record, so the trace holds successful opens only.
    if (h != kInvalidHandle) note(Traced::Open, h);
    return h;
}

Handle FaultEnv::openLog(const std::string& path, bool empty) {
    ++counts_.opens;
    return base_.openLog(path, empty);
}

bool FaultEnv::close(Handle h) {
    ++counts_.closes;
    note(Traced::Close, h);
    return base_.close(h);
}

int64_t FaultEnv::read(Handle h, uint64_t offset, void* buffer, size_t length) {
    ++counts_.reads;
    note(Traced::Read, h);
    // Every armed fault of the kind counts this call, whichever of them strikes.
    const bool fails = strikes(readFault_);
    const bool shortOne = strikes(shortRead_);
    if (fails) {
        base_.setLastError(readFault_.code);
        return -1;
    }
    // A read of 4096 bytes asks for 2048, and a read of 1 byte still asks for 1. The caller gets
    // the smaller count and the rest of its buffer is not filled.
    if (shortOne || shortReadsAlways_) length = shortLength(length);
    return base_.read(h, offset, buffer, length);
}

int64_t FaultEnv::writeOnFullDisk(Handle h, uint64_t offset, const void* data, size_t length) {
    uint64_t size = 0;
    // Asked of base_ directly, so that this inner question shows neither in the counts nor in the
    // trace.
    if (!base_.size(h, &size)) return -1;
    // For a file of 100 bytes, 50 bytes at offset 80 leave 20 inside; at offset 100 or beyond,
    // none. Testing the offset first keeps size - offset from wrapping below zero.
    const size_t inside =
        offset >= size ? 0 : static_cast<size_t>(std::min<uint64_t>(length, size - offset));
    if (inside == length) {
        const int64_t written = base_.write(h, offset, data, length);
        if (written > 0) counts_.bytesWritten += static_cast<uint64_t>(written);
        return written;
    }
    if (inside > 0) {
        const int64_t written = base_.write(h, offset, data, inside);
        if (written > 0) counts_.bytesWritten += static_cast<uint64_t>(written);
    }
    // Set after the partial write, so that the full disk is what the caller sees whatever that
    // write left as its code. The bytes inside the file have still changed, though the answer is
    // -1.
    base_.setLastError(kOsDiskFull);
    return -1;
}

int64_t FaultEnv::write(Handle h, uint64_t offset, const void* data, size_t length) {
    ++counts_.writes;
    note(Traced::Write, h);
    // The countdowns all run before any of the returns below, so a write that one fault spoils
    // still counts for the others.
    const bool endAfter = endsAfter(Call::Write);
    const bool fails = strikes(writeFault_);
    const bool shortOne = strikes(shortWrite_);
    // Set before diskFull_ is tested below, so the n-th write itself already meets the full disk.
    if (strikes(diskFills_)) diskFull_ = true;
    if (fails) {
        base_.setLastError(writeFault_.code);
        return -1;
    }
    if (refusedAsReadOnly()) return -1;
    if (diskFull_) {
        const int64_t written = writeOnFullDisk(h, offset, data, length);
        if (endAfter) killThisProcess();
        return written;
    }
    if (!shortOne && !shortWritesAlways_) {
        const int64_t written = base_.write(h, offset, data, length);
        if (written > 0) counts_.bytesWritten += static_cast<uint64_t>(written);
        if (endAfter) killThisProcess();
        return written;
    }
    const int64_t written = base_.write(h, offset, data, shortLength(length));
    if (written > 0) counts_.bytesWritten += static_cast<uint64_t>(written);
    // A short write answers a count and not -1, so the code is how the caller learns why it was
    // cut. When the wrapped write failed, its own code is kept.
    if (written >= 0) base_.setLastError(kOsDiskFull);
    if (endAfter) killThisProcess();
    return written;
}

bool FaultEnv::truncate(Handle h, uint64_t size) {
    ++counts_.truncates;
    if (refusedAsReadOnly()) return false;
    note(Traced::Truncate, h);
    const bool endAfter = endsAfter(Call::Truncate);
    const bool ok = base_.truncate(h, size);
    if (endAfter) killThisProcess();
    return ok;
}

bool FaultEnv::reserve(Handle h, uint64_t offset, uint64_t length) {
    if (diskFull_ || (diskFills_.countdown != 0)) {
        // A disk that fills at a later write is not given room now either: the reservation
        // would let those writes pass.
        base_.setLastError(kOsDiskFull);
        return false;
    }
    return base_.reserve(h, offset, length);
}

bool FaultEnv::commit(Handle h) {
    ++counts_.commits;
    note(Traced::Commit, h);
    const bool endAfter = endsAfter(Call::Commit);
    // Tested after endsAfter, so a process due to end before this commit is gone before the commit
    // can be refused.
    if (strikes(commitFault_)) {
        base_.setLastError(commitFault_.code);
        return false;
    }
    const bool ok = base_.commit(h);
    if (endAfter) killThisProcess();
    return ok;
}

Handle FaultEnv::createBeside(const std::string& path, Handle like, std::string* tempPath) {
    ++counts_.creates;
    if (refusedAsReadOnly()) return kInvalidHandle;
    return base_.createBeside(path, like, tempPath);
}

bool FaultEnv::rename(const std::string& from, const std::string& to) {
    ++counts_.renames;
    if (refusedAsReadOnly()) return false;
    const bool endAfter = endsAfter(Call::Rename);
    if (strikes(renameFault_)) {
        base_.setLastError(renameFault_.code);
        return false;
    }
    const bool ok = base_.rename(from, to);
    // The kill comes before the caller learns the result, so the files are left with the rename
    // made but nothing that would have followed it.
    if (endAfter) killThisProcess();
    return ok;
}

bool FaultEnv::remove(const std::string& path) {
    ++counts_.removes;
    if (refusedAsReadOnly()) return false;
    const bool endAfter = endsAfter(Call::Remove);
    const bool ok = base_.remove(path);
    if (endAfter) killThisProcess();
    return ok;
}

bool FaultEnv::writable(const std::string& path) {
    if (refusedAsReadOnly()) return false;
    return base_.writable(path);
}

bool FaultEnv::commitDirectoryOf(const std::string& path) {
    ++counts_.directoryCommits;
    const bool endAfter = endsAfter(Call::DirectoryCommit);
    const bool ok = base_.commitDirectoryOf(path);
    if (endAfter) killThisProcess();
    return ok;
}

bool FaultEnv::lock(Handle h, uint64_t offset, uint64_t length) {
    ++counts_.locks;
    note(Traced::Lock, h);
    if (strikes(lockFault_)) {
        base_.setLastError(lockFault_.code);
        return false;
    }
    return base_.lock(h, offset, length);
}

bool FaultEnv::unlock(Handle h, uint64_t offset, uint64_t length) {
    ++counts_.unlocks;
    note(Traced::Unlock, h);
    return base_.unlock(h, offset, length);
}

}  // namespace cf::platform

namespace cf::platform {

bool FaultEnv::size(Handle h, uint64_t* size) {
    ++counts_.sizes;
    note(Traced::Size, h);
    return base_.size(h, size);
}

bool FaultEnv::onNetworkFileSystem(Handle h) {
    // While the report is on, the wrapped environment is not asked at all.
    return reportNetwork_ || base_.onNetworkFileSystem(h);
}

bool FaultEnv::uncachedSize(Handle h, uint64_t* size) {
    ++counts_.uncachedSizes;
    note(Traced::UncachedSize, h);
    return base_.uncachedSize(h, size);
}

void FaultEnv::dropCachedPages(Handle h) {
    ++counts_.cacheDrops;
    note(Traced::DropCachedPages, h);
    base_.dropCachedPages(h);
}

}  // namespace cf::platform
