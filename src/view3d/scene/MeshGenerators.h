#pragma once

#include "view3d/scene/MeshArrays.h"

// Closed triangle meshes about the origin, with normals and texture coordinates. Seen from outside, every triangle
// runs counter-clockwise. Any thread.

namespace Yx3d {

/// A faceted cone along y, with its apex at +length / 2.
struct ConeMeshGenerator {
    /// At least 3 segments. The side has 3 vertices for each, and the base 1.
    static MeshArrays generate(int segments, float length, float radius);
};

/// A smooth cylinder along y.
struct PipeMeshGenerator {
    /// At least 3 segments. The vertices are the side's two rings, each with its seam twice, and then the two discs.
    static MeshArrays generate(int segments, float length, float radius);
    /// Widens from 2/3 of the radius at the bottom to 3/2 of it at the top. The side's normals are 2/3 long.
    static MeshArrays generateTapered(int segments, float length, float radius);
};

/// The unit sphere by longitude and latitude, with its poles on z.
struct SphereMeshGenerator {
    /// At least 2 segments. `startAngle` is the longitude of the seam, in radians.
    static MeshArrays generate(int segments, float startAngle = 0);
};

} // namespace Yx3d
