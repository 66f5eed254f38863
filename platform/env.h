// The one interface through which the program reaches the operating system: files with
// share modes, byte-range locks, temporary files, names of this machine and user, sleeping,
// the program's own directory and the end of the process.
//
// Every failing call records an operating-system code, read back with lastError(). The codes
// are the ones the error messages of the table engine expect, whatever the real system says:
//
//   2 file not found        3 path not found       5 access denied
//   32 sharing violation    33 lock violation      80 file exists      112 disk full
//   158 unlock of a range that is not locked
//
// Any other failure keeps a stable code of its own (kOtherErrorBase + errno).
//
// Share modes do not exist on Linux; they are emulated with an open-file-description lock on
// one byte at kShareLockOffset, far beyond every offset that the file formats use: exclusive
// use holds a write lock there, shared and read-only use a read lock. Byte-range locks are
// open-file-description locks too, so two handles of one process exclude each other exactly
// as two processes do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cf::platform {

using Handle = int32_t;
inline constexpr Handle kInvalidHandle = -1;

inline constexpr uint64_t kShareLockOffset = uint64_t{1} << 62;

// Operating-system codes carried by the error reports.
inline constexpr uint16_t kOsFileNotFound = 2;
inline constexpr uint16_t kOsPathNotFound = 3;
inline constexpr uint16_t kOsAccessDenied = 5;
inline constexpr uint16_t kOsSharingViolation = 32;
inline constexpr uint16_t kOsLockViolation = 33;
inline constexpr uint16_t kOsFileExists = 80;
inline constexpr uint16_t kOsDiskFull = 112;
// Unlock of a range that this handle does not hold (the code Windows gives for it).
inline constexpr uint16_t kOsNotLocked = 158;
inline constexpr uint16_t kOtherErrorBase = 20000;
// A path that names a directory, FIFO, socket or device where a file is wanted: a stable code
// of its own, below those kept from the system's.
inline constexpr uint16_t kOsNotRegularFile = kOtherErrorBase - 1;

enum class Access : uint8_t { ReadOnly, ReadWrite };
enum class Share : uint8_t {
    Exclusive,  // no other open of the file succeeds while this handle is open
    Shared,     // other shared and read-only opens coexist
};

class Env {
public:
    virtual ~Env() = default;

    // Creates the file (emptying it when it exists) for reading and writing; a file just
    // created is held exclusively.
    virtual Handle create(const std::string& path) = 0;
    // Opens an existing file. A refusal by another handle's share mode fails with code 32.
    // create and open take regular files only: anything else fails with kOsNotRegularFile,
    // at once (a FIFO does not wait for its other end).
    virtual Handle open(const std::string& path, Access access, Share share) = 0;
    // Opens the program's log for appending, shared, creating it when missing and emptying it
    // when `empty`: a regular file only, never reached through a symbolic link, so that a
    // link planted where the log goes cannot make the program write elsewhere.
    virtual Handle openLog(const std::string& path, bool empty) = 0;
    virtual bool close(Handle h) = 0;

    // Positioned transfer; answer the number of bytes moved (a short read at the end of the
    // file is no failure), or -1 on failure.
    virtual int64_t read(Handle h, uint64_t offset, void* buffer, size_t length) = 0;
    virtual int64_t write(Handle h, uint64_t offset, const void* data, size_t length) = 0;

    virtual bool size(Handle h, uint64_t* size) = 0;
    virtual bool truncate(Handle h, uint64_t size) = 0;
    // Commits written data to the disk.
    virtual bool commit(Handle h) = 0;
    // Has the system start writing a range of written data to the disk without waiting for
    // it, so that a commit that follows a long run of writes finds less left to wait for.
    // Only advice: it reports nothing and commits nothing.
    virtual void startWriteBack(Handle h, uint64_t offset, uint64_t length) = 0;

    // Whether the handle's file lives on a network file system (FUSE, NFS, SMB/CIFS, 9p and
    // the like), where another machine's writes and the file's size may reach this one late
    // through the client's caches; false on local file systems and when the system cannot
    // tell.
    virtual bool onNetworkFileSystem(Handle h) = 0;
    // The size as the file's server knows it now, past any attributes the client cached.
    // The same as size() on a local file system.
    virtual bool uncachedSize(Handle h, uint64_t* size) = 0;
    // Has the system forget the cached pages of the file, so that the next reads come from
    // the file itself (its server, on a network file system). Only advice: it reports
    // nothing.
    virtual void dropCachedPages(Handle h) = 0;
    // Gives the file its blocks from offset to offset + length now, making it that long at
    // least, so that writes there later cannot meet a full disk (code 112 when it has no
    // room). Environments that cannot answer false with code 5.
    virtual bool reserve(Handle h, uint64_t offset, uint64_t length);
    // Maps length bytes of a file opened for writing, from offset on (a multiple of 4096,
    // inside the file's reserved length), shared with the file: a store there is a write of
    // the file, kept by the system as a write is when the process ends. nullptr where the
    // environment cannot map; the caller then writes instead.
    virtual void* map(Handle h, uint64_t offset, size_t length);
    virtual void unmap(void* address, size_t length);

    // Exclusive byte-range lock, never waiting; on a read-only handle a read lock is taken.
    // As on the file systems these formats come from, a handle cannot lock a range that
    // overlaps one it already holds, and unlock releases exactly a range that was locked.
    virtual bool lock(Handle h, uint64_t offset, uint64_t length) = 0;
    virtual bool unlock(Handle h, uint64_t offset, uint64_t length) = 0;

    virtual bool remove(const std::string& path) = 0;
    virtual bool exists(const std::string& path) = 0;
    // Whether `path` still names the file open as h (not removed or replaced since it was
    // opened). Environments that cannot tell answer true.
    virtual bool names(Handle h, const std::string& path);
    // Whether this process may write the file, or make and rename files in the directory,
    // at `path`: false for a file or directory it lacks the permission for and for anything
    // on a file system mounted read-only (code 5), and for a missing one (code 2 or 3).
    virtual bool writable(const std::string& path) = 0;

    // Whole-file rewrites go through a file made beside the one they replace: created in the
    // same directory under a new name that starts with the old file's name, held
    // exclusively, with the access bits of the file behind `like` (kInvalidHandle where no
    // file is there yet: the bits of a file made by create). *tempPath receives its name.
    virtual Handle createBeside(const std::string& path, Handle like, std::string* tempPath) = 0;
    // Puts the file `from` in the place of `to` in one step: a reader of `to` sees the old
    // file or the new one, never a part of either.
    virtual bool rename(const std::string& from, const std::string& to) = 0;
    // Commits the directory holding `path` to the disk, so that a rename there survives a
    // crash of the system.
    virtual bool commitDirectoryOf(const std::string& path) = 0;

    // Creates an empty temporary file (prefix "tmp", mode 0600) in $TMPDIR or /tmp and
    // answers its path, or an empty text on failure.
    virtual std::string createTempFile() = 0;

    // Directory of the program's own executable, with a trailing "/".
    virtual std::string programDirectory() = 0;
    virtual std::string currentDirectory() = 0;
    virtual std::string machineName() = 0;
    // Empty when the system cannot tell.
    virtual std::string userName() = 0;
    virtual void sleepMilliseconds(uint32_t ms) = 0;

    // The code of the latest failed call of this interface.
    virtual uint16_t lastError() = 0;
    virtual void setLastError(uint16_t code) = 0;
};

// The environment in force: the real one unless a test installed another. The real one is
// the system's (posixEnv) seen through the locks' coherence points (CoherentEnv), so that a
// file shared on a network file system reads what other machines wrote under the locks.
Env& env();
// Installs a replacement (a test double); nullptr restores the real environment.
void setEnv(Env* replacement);
// The system's calls, without coherence points.
Env& posixEnv();

// The path of the file that `path` names when it is a symbolic link (followed link by link,
// a relative target taken from the link's directory); `path` itself when it is no link or
// the link cannot be read. A whole-file rewrite puts its copy in that file's place, so that
// the link stays a link and the file it points to is the one rewritten.
std::string linkTarget(const std::string& path);

// Maps errno to the codes above. The one place where this conversion happens.
uint16_t osCodeFromErrno(int err, const std::string& path = {});

// Process-level services that are not files.
// Ends the process; first removes every file listed with removeAtExit.
[[noreturn]] void exitProcess(int code);
// A file that must not outlive the process unfinished (a copy made beside a file it is to
// replace): removed by exitProcess unless taken off the list first, since an error that ends
// the program in the middle of writing it leaves no destructor to do it. keepAtExit takes it
// off once it is in its place or removed.
void removeAtExit(const std::string& path);
void keepAtExit(const std::string& path);
// Calls handler on SIGSEGV, SIGBUS, SIGILL and SIGFPE, on an alternate stack. The handler
// must end the process.
void installFatalSignalHandler(void (*handler)(int signal));

}  // namespace cf::platform
