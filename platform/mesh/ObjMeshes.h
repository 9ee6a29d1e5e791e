#pragma once

#include "mesh/ObjFile.h"
#include "mesh/ObjMaterials.h"

namespace Trigon {

/// Cuts the polygons into triangles, and makes a record of each part with the vertices that it uses. A texture goes
/// before vertex colours, and those before a material.
std::vector<Mesh> meshesOf(const ObjFile& file, ObjMaterials& materials);

} // namespace Trigon
