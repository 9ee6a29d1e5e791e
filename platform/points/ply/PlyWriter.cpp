/*
 * Writes a point source as a binary little-endian PLY file of positions and colours. The count is
 * known only after the last batch, so the points go behind a gap as long as the header, which is
 * filled last. All of it goes to a temporary file, which publishAs() turns into the final one.
 */
#include "points/BinaryFile.h"
#include "points/PlyFile.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace Yx {

namespace {

/// Of the same length for every count, so that it can be written last.
std::string headerFor(uint64_t count, PlyPrecision precision)
{
    // Padding and digits make 20 characters together, as many as the largest 64-bit count has
    // digits: 0 gets 19 spaces, 1500 gets 16.
    const std::string number = std::to_string(count);
    const std::string type = precision == PlyPrecision::Float ? "float" : "double";
    std::string header = "ply\nformat binary_little_endian 1.0\ncomment Yx3d" + std::string(20 - number.size(), ' ') +
                         "\nelement vertex " + number + "\n";
    for (const char* axis : {"x", "y", "z"})
        header += "property " + type + " " + axis + "\n";
    return header + "property uchar red\nproperty uchar green\nproperty uchar blue\nend_header\n";
}

template <class T>
std::vector<std::byte> encode(std::span<const SourcePoint> points)
{
    std::vector<std::byte> bytes(points.size() * (sizeof(Vec3d<T>) + sizeof(Rgb8)));
    std::byte* next = bytes.data();
    for (const SourcePoint& point : points) {
        // Position first, then colour, as headerFor() lists the properties; the two must change
        // together.
        const Vec3d<T> position(point.position);
        std::memcpy(next, &position, sizeof position);
        std::memcpy(next + sizeof position, &point.color, sizeof point.color);
        next += sizeof position + sizeof point.color;
    }
    return bytes;
}

} // namespace

void writeBinaryPly(const PointSource& source, const std::filesystem::path& path, PlyPrecision precision)
{
    BinaryFile file = BinaryFile::createTemporary(path);
    std::atomic<uint64_t> count = 0, size = headerFor(0, precision).size();
    source.read([&](std::span<const SourcePoint> batch, double) {
        const auto bytes = precision == PlyPrecision::Float ? encode<float>(batch) : encode<double>(batch);
        // fetch_add() reserves a range of its own for each batch, so batches from several threads
        // do not overlap, whatever their order.
        file.write(size.fetch_add(bytes.size()), bytes);
        count += batch.size();
    });
    const std::string header = headerFor(count, precision);
    file.write(0, std::as_bytes(std::span(header)));
    file.publishAs(path);
}

} // namespace Yx
