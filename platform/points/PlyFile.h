#pragma once

#include "points/PointSource.h"

#include <filesystem>
#include <memory>

namespace Yx {

/// The vertices of a PLY file, ASCII or binary in either byte order, as a stream. Other properties and elements are
/// skipped, and points that are not finite are dropped. Reads in parallel. Throws PointDataError.
class PlySource : public PointSource {
public:
    /// Reads and checks the header.
    explicit PlySource(const std::filesystem::path& path);
    ~PlySource() override;

    /// As the header gives it, with the points that will be dropped.
    uint64_t vertexCount() const;
    /// The records of the other elements, which a cloud of points has no place for: "2 faces and 1 edge", or empty.
    std::string leftOut() const;
    /// What follows the records that the header counts: "line 11, "1 1 1"", "the 3 lines from line 11, "1 1 1", on"
    /// or "the 24 bytes from byte 120 on"; empty where nothing does. After a read that came to the end of the
    /// vertices it walks only what follows them; else the whole file, unlike the checks of the header.
    std::string leftOver() const;
    /// The records that the header counts last, which what `leftOver` tells follows: "1 face", or empty where they are
    /// the vertices.
    std::string lastRecords() const;

    void read(const Sink& sink) const override;
    std::string identity() const override;
    bool hasColor() const override;

private:
    class Reader;
    std::unique_ptr<const Reader> m_reader;
};

enum class PlyPrecision { Float, Double };

/// Writes a binary PLY file with colours. It appears whole or not at all. Throws PointDataError.
void writeBinaryPly(const PointSource& source, const std::filesystem::path& path,
                    PlyPrecision precision = PlyPrecision::Float);

} // namespace Yx
