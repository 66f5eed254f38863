// Files whose changes must be announced before they reach them. A guard is told of every
// write and every cut of a guarded handle before the call goes on (and may refuse it), and of
// every such call that failed or moved less than asked, so that a change made of many writes
// can keep what it overwrites and put it back when one of them fails.
//
// While some handle is guarded, env() answers an environment that passes the guards and
// forwards to the one in force; unguardedEnv() is the one in force, for the guard's own work
// on the files it guards.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/env.h"

namespace cf::platform {

class WriteGuard {
public:
    virtual ~WriteGuard() = default;
    // Before a write of length bytes at offset. False refuses the write: it answers -1 with
    // the code the guard set.
    virtual bool beforeWrite(Handle h, uint64_t offset, size_t length) = 0;
    // Before the file is cut or extended to size. False refuses it as above.
    virtual bool beforeTruncate(Handle h, uint64_t size) = 0;
    // A write or cut that went on failed, or a write moved fewer bytes than asked. The code
    // of the failure is in lastError() and stays there.
    virtual void failed(Handle h) = 0;
    // The handle is being closed; its guard ends with it.
    virtual void closing(Handle h) = 0;
    // The caller knows the file's bytes at offset (a copy it holds), for the next write of h:
    // a guard that keeps what a write overwrites may take them instead of reading the file.
    // Several offers may precede one write (the pages of one run); they hold for that write
    // only, and the caller keeps the bytes unchanged until it is done. Only bytes that are
    // exactly the file's may be offered: a guard would put them back after a failure.
    virtual void offerOriginal(Handle, uint64_t, const void*, size_t) {}
};

// Guards the handle's writes (nullptr: no longer). Closing the handle ends its guard.
void guardWrites(Handle h, WriteGuard* guard);
// Tells the handle's guard, if it has one, the file's bytes at offset (see offerOriginal).
void offerOriginal(Handle h, uint64_t offset, const void* bytes, size_t length);
// The environment in force without the guards.
Env& unguardedEnv();

}  // namespace cf::platform
