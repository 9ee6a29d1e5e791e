#pragma once

#include "mesh/Trigon.h"

namespace TrigonInternal {

/// Triangle meshes from a PLY file, ASCII or binary: each element "vertex" (x, y, z and optionally red, green, blue
/// bytes) begins a mesh, whose faces are the "face" element that follows it, each polygon cut into a fan.
/// Throws std::runtime_error with the reason for a file that cannot be read.
std::vector<Trigon::Mesh> readPlyMeshes(const std::filesystem::path& file);

} // namespace TrigonInternal
