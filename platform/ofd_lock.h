// Open-file-description locks, the one kind of lock this layer takes (share modes and
// byte-range locks alike).
//
// They are fcntl locks owned by the open file description rather than by the process, so:
//   - two handles of one process exclude each other, as two processes do;
//   - closing some other descriptor of the same file does not drop them (the classic
//     per-process F_SETLK loses every lock of the file on any close);
//   - they work on network file systems, unlike flock.
// A descriptor opened by this layer is never duplicated, so its locks end with its close.
#pragma once

#include <cstdint>

namespace cf::platform {

// The highest offset that a file operation can address (off_t is signed).
inline constexpr uint64_t kMaxFileOffset = INT64_MAX;

// Sets a lock of the given fcntl type (F_RDLCK, F_WRLCK or F_UNLCK) on [offset, offset +
// length), never waiting. Answers 0 or the errno; a lock refused because another open file
// description holds a conflicting one is always EAGAIN. length must not be 0 (fcntl would
// read it as "to the end of every possible file").
int setOfdLock(int fd, short type, uint64_t offset, uint64_t length);

}  // namespace cf::platform
