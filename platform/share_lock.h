// Share modes, emulated. Linux has no share modes, so every open takes a lock on the one byte
// at kShareLockOffset (2^62, beyond every offset the file formats use, and excluded from
// byte-range locks) right after the open, without waiting:
//
//   use of the file           lock on the share byte
//   exclusive                 write lock (conflicts with every other open)
//   shared, read-only         read lock  (coexists with other read locks)
//
// A write lock needs a descriptor opened for writing. An exclusive open that only reads
// therefore opens the file for writing when the file allows it (the handle still refuses to
// write); when it does not, it can only take a read lock, and then excludes writers, whose
// exclusive opens need the write lock, but not other readers.
#pragma once

namespace cf::platform {

enum class ShareLock { Read, Write };

// Takes the share lock of a freshly opened descriptor. Answers 0 or the errno (EAGAIN when
// another handle's share mode refuses this one).
int takeShareLock(int fd, ShareLock kind);

}  // namespace cf::platform
