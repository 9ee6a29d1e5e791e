#pragma once

#include "mesh/Trigon.h"

#include <stdexcept>

namespace Trigon {

/// Says, in words for the user, why a file is of no use.
struct ObjError : std::runtime_error {
    using runtime_error::runtime_error;
};

/// The faces that an OBJ file states, and what they refer to. Every index is in range.
struct ObjFile {
    static constexpr uint32_t None = 0xFFFFFFFF;

    struct Corner {
        uint32_t vertex, texCoord = None, normal = None;
    };

    /// The polygons that have one object or group name and one material.
    struct Part {
        std::string name, material;
        std::vector<Corner> corners{};
        std::vector<uint32_t> polygonSizes{};
    };

    /// Throws ObjError. Lines, points and free-form surfaces are passed over.
    static ObjFile read(const std::filesystem::path& file);

    std::vector<Position> positions;
    std::vector<Vec3f> colors; ///< One for each position, from 0 to 1; or none.
    std::vector<TexCoord> texCoords;
    std::vector<Vec3f> normals;
    std::vector<Part> parts;
    std::vector<std::string> libraries; ///< What follows each `mtllib`.
    /// Vertices whose coordinates are written as no number (nan) or as infinite, and the faces that named them, which
    /// were left out.
    size_t vertexesWithoutPlace = 0, facesLeftOut = 0;
    /// The first line of a face that names a texture coordinate or a normal of a file that has none; 0 for none.
    /// Such faces are read without them.
    size_t namedWithoutTexCoords = 0, namedWithoutNormals = 0;
};

} // namespace Trigon
