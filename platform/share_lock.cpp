/*
 * Maps the share mode to a one-byte write or read lock and passes back setOfdLock's answer.
 */
#include "platform/share_lock.h"

#include <fcntl.h>

#include "platform/env.h"
#include "platform/ofd_lock.h"

namespace cf::platform {

int takeShareLock(int fd, ShareLock kind) {
    const short type = kind == ShareLock::Write ? F_WRLCK : F_RDLCK;
    return setOfdLock(fd, type, kShareLockOffset, 1);
}

}  // namespace cf::platform
