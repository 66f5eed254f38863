#include "platform/file_system_kind.h"

#include <algorithm>
#include <array>

namespace cf::platform {

bool isNetworkFileSystemType(uint32_t type) {
    static constexpr std::array kNetwork = {
        kFuseMagic, kNfsMagic,   kSmbMagic,  kSmb2Magic, kCifsMagic, kV9fsMagic,  kCephMagic,
        kAfsMagic,  kAfsFsMagic, kCodaMagic, kNcpMagic,  kGfs2Magic, kOcfs2Magic,
    };
    return std::find(kNetwork.begin(), kNetwork.end(), type) != kNetwork.end();
}

}  // namespace cf::platform
