/*
 * Builds cones, tubes and spheres as triangle lists with normals and texture coordinates. Cones
 * and tubes stand along y, centred on the origin, and share the same polygon corners and end
 * discs; the sphere has radius 1 and its poles on z. Triangles run counterclockwise seen from
 * outside. Where a texture wraps round, the seam has two vertices in one place, with u = 1 and u =
 * 0. The number of segments must be positive throughout.
 */
#include "view3d/scene/MeshGenerators.h"

namespace Yx3d {
namespace {

using std::numbers::pi;

/// Corner `i` of a regular polygon on the unit circle about y. The first, and the one after the last, is on -z.
Vec3f ringCorner(int i, int segments)
{
    // Computed angles would put the first corner and the closing one at slightly different places;
    // the fixed value makes the ring close exactly. With 4 segments, corners 1 to 3 are at +x, +z
    // and -x.
    if (i % segments == 0)
        return {0, 0, -1};
    const double angle = 2 * pi * i / segments - pi / 2;
    return {float(std::cos(angle)), 0, float(std::sin(angle))};
}

/// The texture runs against the corners, so that it reads the right way round from outside.
float textureU(int i, int segments)
{
    return float(segments - i) / float(segments);
}

enum class Facing { Down = -1, Up = 1 };

// A fan from the disc's first corner, without a vertex in the middle: n corners make n - 2
// triangles. The disc has vertices of its own because its normals differ from those of the side it
// closes.
void addDisc(MeshArrays& mesh, int segments, float radius, float y, Facing facing)
{
    const auto first = uint32_t(mesh.vertices.size());
    const auto up = float(facing);
    for (int i = 0; i < segments; ++i) {
        const Vec3f corner = ringCorner(i, segments);
        mesh.addVertex(corner * radius + Vec3f(0, y, 0), {0, up, 0}, {(1 + corner.x) / 2, (1 - up * corner.z) / 2});
    }
    // The loop runs to the end of the vertex list, which works because the disc's corners are the
    // last ones added. Corners run clockwise seen from above, so the upward disc swaps two of
    // them.
    for (uint32_t next = first + 2; next < mesh.vertices.size(); ++next) {
        if (facing == Facing::Down)
            mesh.addTriangle(first, next - 1, next);
        else
            mesh.addTriangle(first, next, next - 1);
    }
}

MeshArrays generateTube(int segments, float length, float radius, float bottomScale, float topScale)
{
    MeshArrays mesh;
    const auto addRing = [&](float scale, float y, float v) {
        // One vertex more than there are segments, so that the seam can carry both ends of the
        // texture.
        for (int i = 0; i <= segments; ++i) {
            const Vec3f corner = ringCorner(i, segments);
            mesh.addVertex(corner * (radius * scale) + Vec3f(0, y, 0), corner * bottomScale,
                           {textureU(i, segments), v});
        }
    };
    addRing(bottomScale, -length / 2, 0);
    addRing(topScale, length / 2, 1);

    for (uint32_t bottom = 0; bottom < uint32_t(segments); ++bottom) {
        // The top ring follows the segments + 1 vertices of the bottom one. With 8 segments,
        // vertex 7 has 16 above it, and the last pair of triangles uses 7, 8, 16 and 17.
        const uint32_t top = bottom + segments + 1;
        mesh.addTriangle(bottom, top, bottom + 1);
        mesh.addTriangle(top, top + 1, bottom + 1);
    }
    addDisc(mesh, segments, radius * bottomScale, -length / 2, Facing::Down);
    addDisc(mesh, segments, radius * topScale, length / 2, Facing::Up);
    return mesh;
}

/// The vertices of one circle of latitude, which lie evenly spaced among the others.
struct Parallel {
    uint32_t first, stride;

    uint32_t operator[](int column) const { return first + stride * column; }
};

} // namespace

MeshArrays ConeMeshGenerator::generate(int segments, float length, float radius)
{
    MeshArrays mesh;
    const Vec3f apex(0, length / 2, 0);
    for (int i = 0; i < segments; ++i) {
        // The apex lies on the y axis, so subtracting it only lowers the corner to -length / 2,
        // the level of the base.
        const Vec3f from = ringCorner(i, segments) * radius - apex;
        const Vec3f to = ringCorner(i + 1, segments) * radius - apex;
        const Vec3f normal = (apex - from).cross(to - from).normalized();
        const float uFrom = textureU(i, segments), uTo = textureU(i + 1, segments);

        // Each side has three vertices of its own, the apex included, which gives it one flat
        // normal and lets the texture's tip sit midway between its edges.
        const uint32_t first = mesh.addVertex(from, normal, {uFrom, 0});
        mesh.addVertex(to, normal, {uTo, 0});
        mesh.addVertex(apex, normal, {(uFrom + uTo) / 2, 1});
        mesh.addTriangle(first + 1, first, first + 2);
    }
    addDisc(mesh, segments, radius, -apex.y, Facing::Down);
    return mesh;
}

MeshArrays PipeMeshGenerator::generate(int segments, float length, float radius)
{
    return generateTube(segments, length, radius, 1, 1);
}

MeshArrays PipeMeshGenerator::generateTapered(int segments, float length, float radius)
{
    // A radius of 3 gives 2 at the bottom and 4.5 at the top.
    return generateTube(segments, length, radius, 2.0f / 3, 1.5f);
}

MeshArrays SphereMeshGenerator::generate(int segments, float startAngle)
{
    MeshArrays mesh;
    const float step = float(pi) / float(segments);
    // With 8 segments the poles are 4 steps of 22.5 degrees from the equator, so three rings lie
    // between on either side. Fewer than 2 segments would make this 0, by which the texture's v is
    // divided.
    const int ringsToPole = segments / 2;
    const auto addOnRing = [&](int ring, int column) {
        // The modulo puts the last column exactly on the first, while its u still differs.
        const float longitude = 2 * step * float(column % segments) + startAngle, latitude = step * float(ring);
        const Vec3f point(std::cos(longitude) * std::cos(latitude), std::sin(longitude) * std::cos(latitude),
                          std::sin(latitude));
        mesh.addVertex(point, point, {textureU(column, segments), 0.5f - float(ring) / float(2 * ringsToPole)});
    };

    for (int column = 0; column <= segments; ++column)
        addOnRing(0, column);

    // The two halves grow from the equator together.
    Parallel south{0, 1}, north{0, 1};
    for (int ring = 1; ring < ringsToPole; ++ring) {
        const auto first = uint32_t(mesh.vertices.size());
        // South and north vertices alternate, hence the stride of 2. With 8 segments the first
        // such pair of rings starts at 9, so column 3 is vertex 15 in the south and 16 in the
        // north.
        const Parallel nextSouth{first, 2}, nextNorth{first + 1, 2};
        for (int column = 0; column <= segments; ++column) {
            addOnRing(-ring, column);
            addOnRing(ring, column);
        }
        for (int k = 0; k < segments; ++k) {
            mesh.addTriangle(nextSouth[k], nextSouth[k + 1], south[k]);
            mesh.addTriangle(nextSouth[k + 1], south[k + 1], south[k]);
            mesh.addTriangle(north[k], nextNorth[k + 1], nextNorth[k]);
            mesh.addTriangle(north[k], north[k + 1], nextNorth[k + 1]);
        }
        // The next pass joins on to these rings; after the last one they are those nearest the
        // poles, which the caps below need. With 2 or 3 segments the loop never runs, and the caps
        // meet at the equator.
        south = nextSouth;
        north = nextNorth;
    }

    const uint32_t southPole = mesh.addVertex({0, 0, -1}, {0, 0, -1}, {0.5f, 1});
    const uint32_t northPole = mesh.addVertex({0, 0, 1}, {0, 0, 1}, {0.5f, 0});
    for (int k = 0; k < segments; ++k)
        mesh.addTriangle(south[k + 1], south[k], southPole);
    for (int k = 0; k < segments; ++k)
        mesh.addTriangle(northPole, north[k], north[k + 1]);
    return mesh;
}

} // namespace Yx3d
