#include "platform/fault_env.h"

#include <signal.h>
#include <unistd.h>

namespace cf::platform {

bool FaultEnv::strikes(Fault& fault) {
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

void FaultEnv::shortReadAt(uint64_t n) {
    shortRead_ = {n, 0};
}

void FaultEnv::shortWriteAt(uint64_t n) {
    shortWrite_ = {n, 0};
}

void FaultEnv::disarm() {
    readFault_ = writeFault_ = lockFault_ = shortRead_ = shortWrite_ = Fault{};
    killWrite_ = killCommit_ = diskFull_ = Fault{};
    diskIsFull_ = false;
    shortReadsAlways_ = shortWritesAlways_ = false;
}

Handle FaultEnv::create(const std::string& path) {
    ++counts_.creates;
    return base_.create(path);
}

Handle FaultEnv::open(const std::string& path, Access access, Share share) {
    ++counts_.opens;
    return base_.open(path, access, share);
}

bool FaultEnv::close(Handle h) {
    ++counts_.closes;
    return base_.close(h);
}

int64_t FaultEnv::read(Handle h, uint64_t offset, void* buffer, size_t length) {
    ++counts_.reads;
    // Every armed fault of the kind counts this call, whichever of them strikes.
    const bool fails = strikes(readFault_);
    const bool shortOne = strikes(shortRead_);
    if (fails) {
        base_.setLastError(readFault_.code);
        return -1;
    }
    if (shortOne || shortReadsAlways_) length = shortLength(length);
    return base_.read(h, offset, buffer, length);
}

int64_t FaultEnv::write(Handle h, uint64_t offset, const void* data, size_t length) {
    ++counts_.writes;
    if (strikes(killWrite_)) ::kill(::getpid(), SIGKILL);
    const bool fails = strikes(writeFault_);
    const bool shortOne = strikes(shortWrite_);
    if (strikes(diskFull_)) diskIsFull_ = true;
    uint64_t size = 0;
    if (diskIsFull_ && (!base_.size(h, &size) || offset + length > size)) {
        base_.setLastError(kOsDiskFull);
        return -1;
    }
    if (fails) {
        base_.setLastError(writeFault_.code);
        return -1;
    }
    if (!shortOne && !shortWritesAlways_) {
        const int64_t written = base_.write(h, offset, data, length);
        if (written > 0) counts_.bytesWritten += static_cast<uint64_t>(written);
        return written;
    }
    const int64_t written = base_.write(h, offset, data, shortLength(length));
    if (written > 0) counts_.bytesWritten += static_cast<uint64_t>(written);
    if (written >= 0) base_.setLastError(kOsDiskFull);
    return written;
}

bool FaultEnv::truncate(Handle h, uint64_t size) {
    ++counts_.truncates;
    return base_.truncate(h, size);
}

bool FaultEnv::commit(Handle h) {
    ++counts_.commits;
    if (strikes(killCommit_)) ::kill(::getpid(), SIGKILL);
    return base_.commit(h);
}

bool FaultEnv::lock(Handle h, uint64_t offset, uint64_t length) {
    ++counts_.locks;
    if (strikes(lockFault_)) {
        base_.setLastError(lockFault_.code);
        return false;
    }
    return base_.lock(h, offset, length);
}

bool FaultEnv::unlock(Handle h, uint64_t offset, uint64_t length) {
    ++counts_.unlocks;
    return base_.unlock(h, offset, length);
}

}  // namespace cf::platform
