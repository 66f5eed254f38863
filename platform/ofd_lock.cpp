#include "platform/ofd_lock.h"

#include <fcntl.h>

#include <cerrno>

namespace cf::platform {

int setOfdLock(int fd, short type, uint64_t offset, uint64_t length) {
    if (length == 0 || offset > kMaxFileOffset || length > kMaxFileOffset - offset) {
        return EINVAL;
    }
    struct flock request {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = static_cast<off_t>(offset);
    request.l_len = static_cast<off_t>(length);
    request.l_pid = 0;  // must be 0 for open-file-description locks
    while (::fcntl(fd, F_OFD_SETLK, &request) != 0) {
        if (errno == EINTR) continue;
        // POSIX lets a refusal be EACCES or EAGAIN; EACCES would read as "access denied".
        return errno == EACCES ? EAGAIN : errno;
    }
    return 0;
}

}  // namespace cf::platform
