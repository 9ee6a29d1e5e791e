/*
 * Takes zlib's CRC-32 of a byte range, and of a header through its bytes.
 */
#include "points/OctreeFormat.h"

#include <zlib.h>

namespace Yx::OctreeFormat {

uint64_t checksumOf(std::span<const std::byte> bytes)
{
    return crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
}

uint64_t checksumOf(const Header& header)
{
    // Stops before the checksum field, so storing the sum there does not change it.
    return checksumOf(std::as_bytes(std::span(&header, 1)).first(offsetof(Header, checksum)));
}

} // namespace Yx::OctreeFormat
