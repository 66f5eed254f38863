/*
 * Tells network file systems from local ones by looking up the type of an open file's system in a
 * fixed list.
 */
#include "platform/file_system_kind.h"

#include <sys/vfs.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace cf::platform {

bool isNetworkFileSystemType(uint32_t type) {
    static constexpr std::array kNetwork = {
        kFuseMagic, kNfsMagic,   kSmbMagic,  kSmb2Magic, kCifsMagic, kV9fsMagic,  kCephMagic,
        kAfsMagic,  kAfsFsMagic, kCodaMagic, kNcpMagic,  kGfs2Magic, kOcfs2Magic,
    };
    return std::find(kNetwork.begin(), kNetwork.end(), type) != kNetwork.end();
}

bool isOnNetworkFileSystem(int fd, bool whenUnknown) {
    struct statfs status {};
    while (::fstatfs(fd, &status) != 0) {
        if (errno != EINTR) return whenUnknown;
    }
    // f_type may be a wider or signed number; cut to 32 bits, types with the top bit set, such as
    // 0xFF534D42, compare equal.
    return isNetworkFileSystemType(static_cast<uint32_t>(status.f_type));
}

}  // namespace cf::platform
