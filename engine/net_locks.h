// Byte-range locks by which several programs, and several work areas of one program, share
// table and index files; and the names of this machine and user.
//
// The positions are the protocol between programs and stay exactly as they are. They lie far
// beyond any real data, so they never block reading or writing; they only exclude one another.
//
//   lock                    first byte                  length
//   append lock             1,000,000,000               1
//   record n (n >= 1)       1,000,000,000 + n           1
//   file lock               1,000,000,001               1,000,000,000
//   index exclusive lock    1,000,000,000, or           1
//                           4,294,967,295 (new locks)
//   index write lock        lock number * 1025 + 1026   1
//
// The file lock covers every record lock's byte and not the append lock's. The ".dbt" memo
// file has an append lock at the same position on its own handle. Each primitive answers
// non-zero when the operating system granted the request.
#pragma once

#include <cstdint>
#include <string>

#include "platform/env.h"

namespace cf {

inline constexpr uint64_t kAppendLockOffset = 1'000'000'000;
inline constexpr uint64_t kRecordLockBase = 1'000'000'000;
inline constexpr uint64_t kFileLockOffset = 1'000'000'001;
inline constexpr uint64_t kFileLockLength = 1'000'000'000;
inline constexpr uint64_t kIndexLockOffset = 1'000'000'000;
inline constexpr uint64_t kIndexNewLockOffset = 4'294'967'295;
inline constexpr uint64_t kIndexWriteLockStep = 1025;
inline constexpr uint64_t kIndexWriteLockBase = 1026;
inline constexpr uint16_t kIndexLockTries = 1000;

int __netrlck(platform::Handle h, uint32_t recNo);
int __netrunl(platform::Handle h, uint32_t recNo);
int __netflck(platform::Handle h);
int __netfunl(platform::Handle h);
// Tries again and again, letting pending events run and sleeping a millisecond between
// tries, while another holder has the lock; answers 1 once it is granted. A refusal that
// waiting cannot cure (a handle that is not open) answers 0 instead of waiting for ever.
int __netalck(platform::Handle h);
int __netaunl(platform::Handle h);

// The lock record that the single-order index driver keeps for each index file.
struct IndexLock {
    platform::Handle handle = platform::kInvalidHandle;
    uint16_t tries = kIndexLockTries;
    uint16_t lockNo = 1;
    uint64_t offset = kIndexLockOffset;  // of the exclusive index lock
};

// The lock record of an index file; newLocks: the file carries the new-locks flag.
IndexLock makeIndexLock(platform::Handle h, bool newLocks);
uint64_t indexWriteLockOffset(const IndexLock& lock);

// Up to lock.tries attempts, 1 ms apart; 1 when granted, 0 when every attempt failed.
int __IndexExclLock(IndexLock* lock);
int __IndexExclUnlock(IndexLock* lock);
// The same, letting pending events run between attempts.
int __IndexWriteLock(IndexLock* lock);
int __IndexWriteUnlock(IndexLock* lock);

// Whether new index files get the new-locks flag: never here (files that carry it are still
// honoured).
bool NEWLOCKS();
// The machine's name, padded with blanks to 15 characters when shorter.
std::string NETNAME();
// The user's name, at most 64 characters, or an empty text when the system cannot tell.
std::string GETUSERNAME();

}  // namespace cf
