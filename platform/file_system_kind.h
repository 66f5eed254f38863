// Local and network file systems, told apart by the type that statfs reports.
//
// On a network file system the client keeps copies of what it read (pages, sizes) and may
// hold back what it wrote; another machine's writes reach this one only when the program
// asks for them. FUSE counts as network: the file systems that several machines mount
// through it (cluster and remote-shell file systems) cache the same way, and a local FUSE
// file system loses nothing by being treated as one, only speed.
#pragma once

#include <cstdint>

namespace cf::platform {

// The statfs types (f_type) of network file systems.
inline constexpr uint32_t kFuseMagic = 0x65735546;
inline constexpr uint32_t kNfsMagic = 0x6969;
inline constexpr uint32_t kSmbMagic = 0x517B;
inline constexpr uint32_t kSmb2Magic = 0xFE534D42;
inline constexpr uint32_t kCifsMagic = 0xFF534D42;
inline constexpr uint32_t kV9fsMagic = 0x01021997;
inline constexpr uint32_t kCephMagic = 0x00C36400;
inline constexpr uint32_t kAfsMagic = 0x5346414F;
inline constexpr uint32_t kAfsFsMagic = 0x6B414653;
inline constexpr uint32_t kCodaMagic = 0x73757245;
inline constexpr uint32_t kNcpMagic = 0x564C;
inline constexpr uint32_t kGfs2Magic = 0x01161970;
inline constexpr uint32_t kOcfs2Magic = 0x7461636F;

// Whether a file system of this statfs type is a network one; every other type (ext4, xfs,
// btrfs, tmpfs, overlay and the rest) is local.
bool isNetworkFileSystemType(uint32_t type);

// Whether the file open as descriptor fd lives on a network file system; `whenUnknown` when
// the system cannot tell.
bool isOnNetworkFileSystem(int fd, bool whenUnknown);

}  // namespace cf::platform
