#pragma once

#include "mesh/Trigon.h"

namespace TrigonInternal {

/// Triangle meshes from a PLY file, ASCII or binary: each element "vertex" (x, y, z and optionally red, green, blue
/// bytes) begins a mesh, whose faces are the "face" element that follows it, each polygon cut into a fan.
/// What follows the last record is told, as of a cloud of points. Throws std::runtime_error with the reason for a file
/// that cannot be read.
struct PlyMeshes {
    std::vector<Trigon::Mesh> meshes;
    /// What follows the records that the header counts, told as a cloud of points tells it: "line 14, "3 0 2 1"" or
    /// "the 13 bytes from byte 245 on"; empty where nothing does.
    std::string leftOver;
};
PlyMeshes readPlyMeshes(const std::filesystem::path& file);

} // namespace TrigonInternal
