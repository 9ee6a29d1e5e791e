/*
 * Works out the nearest surface point for the query held in m_query and leaves it in m_nearest.
 * Sphere, pipe and cone are solved directly by telling apart the regions around them, while the
 * box tries its faces and the mesh tries the triangles its tree offers, each keeping the closest
 * candidate. Faces and triangles share one scheme: a query inside every edge is projected onto the
 * plane with a signed distance, and one outside an edge is measured to that edge. Set the point
 * before a search, and read the result only after an answer of true.
 */
#include "view3d/fitting/NearestPointOnObject.h"

#include "view3d/mesh/PolygonTree.h"

#include <limits>

namespace Yx3d {
namespace {

/// How far inside an edge a point must lie to count as inside.
constexpr float EdgeTolerance = 1e-6f;
/// Nothing farther away is found.
constexpr float FarthestSurface = 100000.0f;

/// Unit corners of the box, and its faces as corners in order with their outward normals.
constexpr Vec3f BoxCorners[8] = {{-0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f},
                                 {0.5f, 0.5f, 0.5f},  {0.5f, 0.5f, -0.5f},  {0.5f, -0.5f, -0.5f},  {0.5f, -0.5f, 0.5f}};
struct BoxFace {
    int corners[4];
    Vec3f normal;
};
// The corner order matters: (from - to) x normal has to point into the face along each edge. On
// the first face, corner 0 to 1 gives (0,0,1) x (-1,0,0) = (0,-1,0), which is down from its upper
// edge.
constexpr BoxFace BoxFaces[6] = {{{0, 1, 2, 3}, {-1, 0, 0}}, {{4, 5, 1, 0}, {0, 1, 0}}, {{5, 4, 7, 6}, {1, 0, 0}},
                                 {{3, 2, 6, 7}, {0, -1, 0}}, {{4, 0, 3, 7}, {0, 0, 1}}, {{1, 5, 6, 2}, {0, 0, -1}}};

Vec3f scaled(const Vec3f& v, const Vec3f& factors)
{
    return {v.x * factors.x, v.y * factors.y, v.z * factors.z};
}

/// The point of the segment from `from` to `to` nearest to `point`, for a segment that has a length.
Vec3f nearestOnSegment(const Vec3f& point, const Vec3f& from, const Vec3f& to)
{
    const Vec3f along = to - from;
    // `along` keeps its length, so dividing by the squared length gives a fraction of the segment.
    // The clamp moves a foot beyond either end onto that end.
    const float s = std::clamp((point - from).dot(along) / along.squaredLength(), 0.0f, 1.0f);
    return from + along * s;
}

} // namespace

bool NearestPointOnObject::findNearestPointOnSphere(float radius)
{
    // Written as a negation so that NaN is turned away too.
    if (!(radius > 0))
        return false;
    m_nearest = m_query.normalized() * radius;
    return true;
}

bool NearestPointOnObject::findNearestPointOnPipe(float radius, float length)
{
    if (!(radius > 0 && length > 0))
        return false;
    const Vec3f& p = m_query;
    // `radial` is the squared distance from the axis, so it is compared with the squared radius.
    const float half = length / 2, radial = p.x * p.x + p.z * p.z;
    const Vec3f outward = Vec3f(p.x, 0, p.z).normalized();
    const float cap = p.y > 0 ? half : -half;

    if (-half < p.y && p.y < half) {
        const Vec3f wall(outward.x * radius, p.y, outward.z * radius);
        // Inside the pipe the wall competes with the nearer cap. With radius 2 and length 10, the
        // query (1, 4.5, 0) is 1 from the wall but 0.5 from the cap at y = 5, so the answer is (1,
        // 5, 0).
        const bool capIsNearer = radial < radius * radius && std::abs(cap - p.y) < (wall - p).length();
        m_nearest = capIsNearer ? Vec3f(p.x, cap, p.z) : wall;
    } else {
        // Level with a cap or beyond it, a query within the radius drops straight onto the disc,
        // and any other meets the rim: for radius 2 and length 10, (5, 9, 0) gives (2, 5, 0).
        const bool onRim = radial >= radius * radius;
        m_nearest = onRim ? Vec3f(outward.x * radius, cap, outward.z * radius) : Vec3f(p.x, cap, p.z);
    }
    return true;
}

bool NearestPointOnObject::findNearestPointOnCone(float radius, float length)
{
    if (!(radius > 0 && length > 0))
        return false;
    const Vec3f& p = m_query;
    const float half = length / 2, radial = p.x * p.x + p.z * p.z;
    const Vec3f outward = Vec3f(p.x, 0, p.z).normalized();
    const Vec3f apex(0, half, 0), rim(outward.x * radius, -half, outward.z * radius);
    const Vec3f slant = rim - apex, slantDirection = slant.normalized();
    // The foot of the perpendicular on the line from apex to rim, in the half-plane of the query.
    // It is not clamped: a query inside the cone has its foot between the two ends, and the
    // outside branch checks the ends itself.
    const Vec3f foot = rim + slant * ((p - rim).dot(slantDirection) / slant.length());

    // The cone's radius shrinks linearly with height: for radius 3 and length 4 it is 3 at y = -2,
    // 1.5 at y = 0 and 0 at y = 2.
    const bool inside = -half < p.y && p.y < half && std::sqrt(radial) < radius * (half - p.y) / length;
    if (inside) {
        m_nearest = foot;
        if ((p - apex).length() < (p - foot).length())
            m_nearest = apex;
        // The base competes with the slant. For radius 3 and length 4, the query (0.5, -1, 0) is
        // 1.4 from the slant but 1 from the base, which gives (0.5, -2, 0).
        if (std::abs(p.y + half) < (p - m_nearest).length())
            m_nearest = {p.x, -half, p.z};
    } else if (p.y > -half) {
        // Positions are compared along the slant, which runs down from apex to rim. For radius 3
        // and length 4 the apex is at -1.6 and the rim at 3.4; the query (1, 5, 0) is at -3.4,
        // before the apex, so the apex is nearest.
        const float atQuery = p.dot(slantDirection), atRim = rim.dot(slantDirection), atApex = apex.dot(slantDirection);
        if (atQuery > atRim && atQuery > atApex)
            m_nearest = rim;
        else if (atQuery < atRim && atQuery < atApex)
            m_nearest = apex;
        else
            m_nearest = foot;
    } else {
        m_nearest = radial > radius * radius ? rim : Vec3f(p.x, -half, p.z);
    }
    return true;
}

bool NearestPointOnObject::findNearestPointOnBox(const Vec3f& size)
{
    if (size.x < 0 || size.y < 0 || size.z < 0)
        return false;
    const Vec3f& p = m_query;
    float best = FarthestSurface;
    bool found = false;
    for (const BoxFace& face : BoxFaces) {
        Vec3f corners[4];
        for (int i = 0; i < 4; ++i)
            corners[i] = scaled(BoxCorners[face.corners[i]], size);
        const Vec3f& normal = face.normal;

        // Inside every edge the query lies above the face; outside one, the edge is nearest.
        float distance = normal.dot(corners[0]) - normal.dot(p);
        // The distance along the normal is negative for a query in front of the face. For a cube
        // of side 2 and the query (3, 0, 0), the +x face gives 1 - 3 = -2, and the step of -2
        // along (1, 0, 0) lands on (1, 0, 0).
        Vec3f direction = normal;
        for (int i = 0; i < 4; ++i) {
            const Vec3f& from = corners[(i + 3) % 4];
            const Vec3f& to = corners[i];
            const Vec3f inward = (from - to).cross(normal).normalized();
            // Measuring the first edge that the query lies outside is enough. Past a corner it is
            // outside two edges, but clamping on either one ends at the corner they share.
            if (inward.dot(p) - inward.dot(from) >= EdgeTolerance)
                continue;
            const Vec3f tangent = (to - from).normalized();
            const float atQuery = tangent.dot(p), atFrom = tangent.dot(from), atTo = tangent.dot(to);
            Vec3f onEdge;
            // The product is positive when both ends lie on the same side of the query's foot, so
            // the foot is off the edge and the nearer end is taken.
            if ((atQuery - atFrom) * (atQuery - atTo) > 0)
                onEdge = std::abs(atQuery - atFrom) < std::abs(atQuery - atTo) ? from : to;
            else
                onEdge = from + (to - from) * ((p - from).dot(tangent) / (to - from).length());
            distance = (onEdge - p).length();
            direction = (onEdge - p).normalized();
            break;
        }
        if (std::abs(distance) < best) {
            m_nearest = p + direction * distance;
            best = std::abs(distance);
            found = true;
        }
    }
    return found;
}

bool NearestPointOnObject::findNearestPointOnMesh(const PolygonTree* tree)
{
    const _3TriangleMesh* mesh = tree ? tree->getMesh() : nullptr;
    if (!mesh || mesh->getNumVertices() < 3 || mesh->getTriangleCount() == 0)
        return false;
    const PolygonTree* leaf = tree->findNearestLeaf(m_query);
    if (!leaf)
        return false;

    const auto vertices = mesh->vertices();
    const auto indices = mesh->indices();
    // Some surface lies within the distance of the leaf's nearest vertex, so farther triangles need no look. A vertex
    // of no triangle, as the mesh's first can be, bounds nothing.
    float radiusSquared = std::numeric_limits<float>::max();
    // Only corners of triangles count towards the bound. A leaf without triangles leaves it at the
    // largest float, which limits nothing.
    for (const int triangle : leaf->getTriangles()) {
        for (int corner = 0; corner < 3; ++corner)
            radiusSquared =
                std::min(radiusSquared, (m_query - vertices[indices[3 * size_t(triangle) + corner]]).squaredLength());
    }
    std::vector<int> candidates;
    tree->intersectSphere(candidates, m_query, radiusSquared);

    float best = FarthestSurface;
    bool found = false;
    for (const int triangle : candidates) {
        // Widened before multiplying, because 3 * triangle would overflow an int from triangle
        // 715,827,883 on.
        const size_t first = 3 * size_t(triangle);
        const Vec3f corners[3] = {vertices[indices[first]], vertices[indices[first + 1]], vertices[indices[first + 2]]};
        Vec3f normal = (corners[0] - corners[1]).cross(corners[0] - corners[2]);
        // Without an area there is no normal, and so no inward side to test; such a triangle is
        // treated as points and segments instead.
        if (!normal.normalize()) {
            const Vec3f nearest = nearestOnDegenerate(corners);
            if (const float distance = (nearest - m_query).length(); distance < best) {
                m_nearest = nearest;
                best = distance;
                found = true;
            }
            continue;
        }
        float distance;
        Vec3f direction;
        measureTriangle(corners, distance, direction);
        if (std::abs(distance) < best) {
            m_nearest = m_query + direction * distance;
            best = std::abs(distance);
            found = true;
        }
    }
    return found;
}

// Needs a triangle with an area, as findNearestPointOnMesh makes sure, because the normal and the
// edge lengths are divided by here.
void NearestPointOnObject::measureTriangle(const Vec3f (&corners)[3], float& distance, Vec3f& direction) const
{
    const Vec3f& p = m_query;
    const Vec3f normal = (corners[0] - corners[1]).cross(corners[0] - corners[2]).normalized();
    distance = std::numeric_limits<float>::max();
    bool outside = false;
    for (int i = 0; i < 3; ++i) {
        const Vec3f& from = corners[(i + 2) % 3];
        const Vec3f& to = corners[i];
        const Vec3f inward = (from - to).cross(normal).normalized();
        if ((p - from).dot(inward) >= EdgeTolerance)
            continue;
        outside = true;
        const float s = (p - from).dot((to - from).normalized()) / (to - from).length();
        const Vec3f onEdge = s < 0 ? from : s > 1 ? to : from + (to - from) * s;
        if (const float toEdge = (onEdge - p).length(); toEdge < distance) {
            distance = toEdge;
            direction = (onEdge - p).normalized();
        }
        // A foot within the edge settles it: the whole triangle lies on the inner side of that
        // edge's line, so none of its points is nearer. A foot past an end settles nothing, so the
        // other edges are tried and the nearest is kept.
        if (s >= 0 && s <= 1)
            break;
    }
    if (!outside) {
        // Negative when the query lies on the side the normal points to, which is why the caller
        // compares absolute values but steps by the signed one.
        distance = (corners[0] - p).dot(normal);
        direction = normal;
    }
}

Vec3f NearestPointOnObject::nearestOnDegenerate(const Vec3f (&corners)[3]) const
{
    Vec3f nearest = corners[0];
    const auto consider = [&](const Vec3f& candidate) {
        if ((candidate - m_query).squaredLength() < (nearest - m_query).squaredLength())
            nearest = candidate;
    };
    for (int i = 0; i < 3; ++i) {
        const Vec3f& from = corners[i];
        const Vec3f& to = corners[(i + 1) % 3];
        consider(from);
        // Equal corners are skipped, since nearestOnSegment would divide by zero. If all three
        // coincide, the first corner is the answer.
        if ((to - from).squaredLength() > 0)
            consider(nearestOnSegment(m_query, from, to));
    }
    return nearest;
}

} // namespace Yx3d
