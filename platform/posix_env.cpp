// Files, share modes and byte-range locks of the POSIX environment.
#include "platform/posix_env.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/file_system_kind.h"
#include "platform/ofd_lock.h"

namespace cf::platform {

namespace {

// Descriptors of this layer are not inherited by programs that the catalogue starts: a
// child holding a copy would keep every lock of the file alive.
constexpr int kOpenFlags = O_CLOEXEC;

int retryOpen(const std::string& path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | kOpenFlags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens without waiting (a FIFO would wait for its other end, a terminal could become the
// controlling one) and keeps regular files only, the descriptor then blocking like every
// other of this layer. -1 with errno set, or with *notRegular for anything but a regular file.
int openRegular(const std::string& path, int flags, mode_t mode, bool* notRegular) {
    *notRegular = false;
    const int fd = retryOpen(path, flags | O_NONBLOCK | O_NOCTTY, mode);
    if (fd < 0) {
        *notRegular = errno == EISDIR;
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        const int err = errno;
        *notRegular = !S_ISREG(status.st_mode);
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// The process's umask, read without changing it (umask() can only be read by setting it,
// which another thread's create would see); 022 where the system does not tell.
mode_t currentUmask() {
    const int fd = retryOpen("/proc/self/status", O_RDONLY);
    if (fd < 0) return 022;
    char text[4096];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return 022;
    text[n] = '\0';
    const char* line = std::strstr(text, "\nUmask:");
    if (line == nullptr) return 022;
    return static_cast<mode_t>(std::strtoul(line + 7, nullptr, 8) & 0777);
}

// The system refuses a writable descriptor for a file that may only be read.
bool isWriteRefusal(int err) {
    return err == EACCES || err == EPERM || err == EROFS || err == ETXTBSY;
}

// Byte-range locks stay below the share byte: a range reaching it would turn this handle's
// share lock into a byte-range lock (locks of one open file description merge), and its
// unlock would drop the share mode.
bool isLockableRange(uint64_t offset, uint64_t length) {
    return length != 0 && offset < kShareLockOffset && length <= kShareLockOffset - offset;
}

bool isAddressable(uint64_t offset, uint64_t length) {
    return offset <= kMaxFileOffset && length <= kMaxFileOffset - offset;
}

}  // namespace

bool PosixEnv::fail(int err, const std::string& path) {
    lastError_ = osCodeFromErrno(err, path);
    return false;
}

int64_t PosixEnv::failTransfer(int err) {
    fail(err);
    return -1;
}

bool PosixEnv::failWith(uint16_t code) {
    lastError_ = code;
    return false;
}

OpenFile* PosixEnv::find(Handle h) {
    OpenFile* file = files_.find(h);
    if (file == nullptr) fail(EBADF);
    return file;
}

Handle PosixEnv::admit(const OpenFile& file, ShareLock kind, const std::string& path) {
    if (const int err = takeShareLock(file.fd, kind); err != 0) {
        ::close(file.fd);
        const uint16_t code = osCodeFromErrno(err, path);
        // A lock refused on the share byte is another handle's share mode saying no.
        failWith(code == kOsLockViolation ? kOsSharingViolation : code);
        return kInvalidHandle;
    }
    return files_.add(file);
}

int PosixEnv::openFile(const std::string& path, int flags, mode_t mode) {
    bool notRegular = false;
    const int fd = openRegular(path, flags, mode, &notRegular);
    if (fd < 0) notRegular ? failWith(kOsNotRegularFile) : fail(errno, path);
    return fd;
}

Handle PosixEnv::create(const std::string& path) {
    // No O_TRUNC: the file is emptied only once its share lock is held, so a create that
    // another handle refuses leaves that handle's file as it was.
    const int fd = openFile(path, O_RDWR | O_CREAT, 0666);
    if (fd < 0) return kInvalidHandle;
    const Handle h = admit(OpenFile{fd, Access::ReadWrite, true, {}, {}}, ShareLock::Write, path);
    if (h == kInvalidHandle) return kInvalidHandle;
    if (::ftruncate(fd, 0) != 0) {
        fail(errno, path);
        ::close(fd);
        files_.erase(h);
        return kInvalidHandle;
    }
    return h;
}

Handle PosixEnv::open(const std::string& path, Access access, Share share) {
    // On a network file system a client may still hold the name of a file that another
    // machine replaced (a pack renames its copy over the table): the open, or its share lock,
    // then fails with a stale handle until the client looks the name up again.
    constexpr int kStaleTries = 20;
    constexpr uint32_t kStalePauseMs = 50;
    for (int tries = 1;; ++tries) {
        const Handle h = openOnce(path, access, share);
        if (h != kInvalidHandle || lastError_ != kOtherErrorBase + ESTALE || tries == kStaleTries)
            return h;
        sleepMilliseconds(kStalePauseMs);
    }
}

Handle PosixEnv::openOnce(const std::string& path, Access access, Share share) {
    const bool exclusive = share == Share::Exclusive;
    int fd = -1;
    bool writable = false;
    if (access == Access::ReadWrite || exclusive) {
        fd = openFile(path, O_RDWR);
        writable = fd >= 0;
        if (fd < 0 && !(access == Access::ReadOnly && lastError_ != kOsNotRegularFile &&
                        isWriteRefusal(errno)))
            return kInvalidHandle;
    }
    if (fd < 0) {
        fd = openFile(path, O_RDONLY);
        if (fd < 0) return kInvalidHandle;
    }
    const ShareLock kind = exclusive && writable ? ShareLock::Write : ShareLock::Read;
    return admit(OpenFile{fd, access, writable, {}, {}}, kind, path);
}

Handle PosixEnv::openLog(const std::string& path, bool empty) {
    const int fd = openFile(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0666);
    if (fd < 0) return kInvalidHandle;
    const Handle h = admit(OpenFile{fd, Access::ReadWrite, true, {}, {}}, ShareLock::Read, path);
    if (h != kInvalidHandle && empty && ::ftruncate(fd, 0) != 0) {
        fail(errno, path);
        files_.erase(h);
        ::close(fd);
        return kInvalidHandle;
    }
    return h;
}

bool PosixEnv::close(Handle h) {
    OpenFile* file = find(h);
    if (file == nullptr) return false;
    const int fd = file->fd;
    file->readMap.release();
    files_.erase(h);
    // The descriptor is gone even when close reports an error (also EINTR, on Linux), and
    // with it the share lock and every byte-range lock of the handle.
    if (::close(fd) != 0) return fail(errno);
    return true;
}

int64_t PosixEnv::read(Handle h, uint64_t offset, void* buffer, size_t length) {
    OpenFile* file = find(h);
    if (file == nullptr) return -1;
    if (!isAddressable(offset, length)) return failTransfer(EINVAL);
    if (file->readMap.read(file->fd, offset, buffer, length)) return static_cast<int64_t>(length);
    auto* bytes = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < length) {
        const ssize_t n =
            ::pread(file->fd, bytes + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return failTransfer(errno);
        }
        if (n == 0) break;  // end of file
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

int64_t PosixEnv::write(Handle h, uint64_t offset, const void* data, size_t length) {
    OpenFile* file = find(h);
    if (file == nullptr) return -1;
    if (file->access == Access::ReadOnly) return failTransfer(EACCES);
    if (!isAddressable(offset, length)) return failTransfer(EINVAL);
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t done = 0;
    while (done < length) {
        const ssize_t n =
            ::pwrite(file->fd, bytes + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return failTransfer(errno);
        }
        // A regular file moves nothing only when there is no room left.
        if (n == 0) return failTransfer(ENOSPC);
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

bool PosixEnv::size(Handle h, uint64_t* size) {
    OpenFile* file = find(h);
    if (file == nullptr) return false;
    struct stat status {};
    if (::fstat(file->fd, &status) != 0) return fail(errno);
    *size = static_cast<uint64_t>(status.st_size);
    return true;
}

bool PosixEnv::onNetworkFileSystem(Handle h) {
    OpenFile* file = find(h);
    if (file == nullptr) return false;
    return isOnNetworkFileSystem(file->fd, false);
}

bool PosixEnv::uncachedSize(Handle h, uint64_t* size) {
    OpenFile* file = find(h);
    if (file == nullptr) return false;
    // AT_STATX_FORCE_SYNC has a network client ask its server instead of answering from the
    // attributes it cached (for up to a second, by default); local file systems ignore it.
    struct statx status {};
    if (::statx(file->fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE, &status) != 0) {
        return fail(errno);
    }
    *size = status.stx_size;
    return true;
}

void PosixEnv::dropCachedPages(Handle h) {
    OpenFile* file = find(h);
    if (file == nullptr) return;
    // Length 0: to the end of the file. Pages this handle wrote and not yet sent stay (the
    // system drops only clean pages); the coherence points send them before any unlock.
    ::posix_fadvise(file->fd, 0, 0, POSIX_FADV_DONTNEED);
}

bool PosixEnv::truncate(Handle h, uint64_t size) {
    OpenFile* file = find(h);
    if (file == nullptr) return false;
    if (file->access == Access::ReadOnly) return fail(EACCES);
    if (size > kMaxFileOffset) return fail(EINVAL);
    file->readMap.forgetSize();
    while (::ftruncate(file->fd, static_cast<off_t>(size)) != 0) {
        if (errno != EINTR) return fail(errno);
    }
    return true;
}

bool PosixEnv::reserve(Handle h, uint64_t offset, uint64_t length) {
    OpenFile* file = find(h);
    if (file == nullptr) return false;
    if (file->access == Access::ReadOnly) return fail(EACCES);
    if (!isAddressable(offset, length)) return fail(EINVAL);
    const int err =
        ::posix_fallocate(file->fd, static_cast<off_t>(offset), static_cast<off_t>(length));
    return err == 0 || fail(err);
}

void* PosixEnv::map(Handle h, uint64_t offset, size_t length) {
    OpenFile* file = find(h);
    if (file == nullptr) return nullptr;
    if (file->access == Access::ReadOnly || offset % 4096 != 0 || !isAddressable(offset, length)) {
        fail(EINVAL);
        return nullptr;
    }
    void* at = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, file->fd,
                      static_cast<off_t>(offset));
    if (at == MAP_FAILED) {
        fail(errno);
        return nullptr;
    }
    return at;
}

void PosixEnv::unmap(void* address, size_t length) {
    if (address != nullptr) ::munmap(address, length);
}

bool PosixEnv::commit(Handle h) {
    OpenFile* file = find(h);
    if (file == nullptr) return false;
    // The data and the size; the times of the file need not reach the disk.
    if (::fdatasync(file->fd) != 0) return fail(errno);
    return true;
}

void PosixEnv::startWriteBack(Handle h, uint64_t offset, uint64_t length) {
    OpenFile* file = find(h);
    if (file == nullptr || !isAddressable(offset, length)) return;
    ::sync_file_range(file->fd, static_cast<off_t>(offset), static_cast<off_t>(length),
                      SYNC_FILE_RANGE_WRITE);
}

bool PosixEnv::lock(Handle h, uint64_t offset, uint64_t length) {
    OpenFile* file = find(h);
    if (file == nullptr) return false;
    if (!isLockableRange(offset, length)) return fail(EINVAL);
    const ByteRange range{offset, length};
    // The system would merge an overlapping lock into the one held; the file systems these
    // formats come from refuse it, and the lock protocols between programs rely on that.
    for (const ByteRange& held : file->held) {
        if (held.overlaps(range)) return failWith(kOsLockViolation);
    }
    file->held.reserve(file->held.size() + 1);
    const short type = file->fdWritable ? F_WRLCK : F_RDLCK;
    if (const int err = setOfdLock(file->fd, type, offset, length); err != 0) return fail(err);
    file->held.push_back(range);
    return true;
}

bool PosixEnv::unlock(Handle h, uint64_t offset, uint64_t length) {
    OpenFile* file = find(h);
    if (file == nullptr) return false;
    const ByteRange range{offset, length};
    auto it = std::find(file->held.begin(), file->held.end(), range);
    // The system would release any part of any range without complaint; only a range that
    // this handle locked, exactly as locked, may be released.
    if (it == file->held.end()) return failWith(kOsNotLocked);
    if (const int err = setOfdLock(file->fd, F_UNLCK, offset, length); err != 0) return fail(err);
    file->held.erase(it);
    return true;
}

bool PosixEnv::remove(const std::string& path) {
    if (::unlink(path.c_str()) != 0) return fail(errno, path);
    return true;
}

Handle PosixEnv::createBeside(const std::string& path, Handle like, std::string* tempPath) {
    // The replacement keeps the bits, the owner and the group of the file it replaces; with
    // nothing to replace it gets what create gives (0666 less the umask), which mkostemp's
    // 0600 would not.
    mode_t mode = 0;
    struct stat original {};
    if (like != kInvalidHandle) {
        OpenFile* file = find(like);
        if (file == nullptr) return kInvalidHandle;
        if (::fstat(file->fd, &original) != 0) {
            fail(errno, path);
            return kInvalidHandle;
        }
        mode = original.st_mode & 07777;
    } else {
        mode = 0666 & ~currentUmask();
    }
    std::string name = path + ".XXXXXX";
    const int fd = ::mkostemp(name.data(), kOpenFlags);
    if (fd < 0) {
        fail(errno, path);
        return kInvalidHandle;
    }
    // A file made by root or by another user than the owner would belong to its maker. One
    // that cannot be given the owner and group (only root gives a file away) is refused: the
    // replacement would take the file from its owner.
    struct stat made {};
    const bool owned = like == kInvalidHandle ||
                       (::fstat(fd, &made) == 0 &&
                        ((made.st_uid == original.st_uid && made.st_gid == original.st_gid) ||
                         ::fchown(fd, original.st_uid, original.st_gid) == 0));
    // The bits after the owner: a change of owner clears the set-user and set-group bits.
    if (!owned || ::fchmod(fd, mode) != 0) {
        fail(errno, name);
        ::close(fd);
        ::unlink(name.c_str());
        return kInvalidHandle;
    }
    const Handle h = admit(OpenFile{fd, Access::ReadWrite, true, {}, {}}, ShareLock::Write, name);
    if (h == kInvalidHandle) {
        ::unlink(name.c_str());
        return kInvalidHandle;
    }
    *tempPath = name;
    return h;
}

bool PosixEnv::rename(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return fail(errno, to);
    return true;
}

bool PosixEnv::commitDirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string directory = slash == std::string::npos ? "."
                                  : slash == 0               ? "/"
                                                             : path.substr(0, slash);
    const int fd = retryOpen(directory, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return fail(errno, directory);
    const bool ok = ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    return ok ? true : fail(err, directory);
}

bool PosixEnv::writable(const std::string& path) {
    // With the effective identity, as an open for writing would be judged; a read-only
    // mount answers EROFS whatever the permission bits say.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return fail(errno, path);
    return true;
}

bool PosixEnv::names(Handle h, const std::string& path) {
    OpenFile* file = find(h);
    if (file == nullptr) return false;
    struct stat opened {};
    struct stat named {};
    if (::fstat(file->fd, &opened) != 0 || ::stat(path.c_str(), &named) != 0) return false;
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool PosixEnv::exists(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return fail(errno, path);
    return true;
}

}  // namespace cf::platform
