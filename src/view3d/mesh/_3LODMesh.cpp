/*
 * Thins out a triangle mesh by merging the two ends of its shortest edge again and again.
 * `buildTopology` turns the index buffer into edges that know their triangles, triangles that know
 * their edges, and a list of edges for each vertex; `collapseEdge` keeps the three in step.
 * `removeTriangles` takes the edges from a heap in which outdated entries stay until `front` meets
 * them. Removed triangles are merely marked, and `buildBuffers` afterwards gathers the rest into
 * new buffers.
 */
#include "view3d/mesh/_3LODMesh.h"

#include "model/AppInterface.h"
#include "view3d/Strings.h"

#include <algorithm>
#include <limits>

namespace Yx3d {
namespace {

// The length under which an edge is queued when its collapse is refused for now. It sorts behind
// the real lengths, and `updateEdgeLengths` replaces it once something changes nearby.
constexpr float Unreachable = std::numeric_limits<float>::max();
constexpr int ReportEvery = 1000;

} // namespace

// Beyond `MaxTrianglesPerEdge` the triangle is not recorded. The count then stands at 4, which
// `canCollapse` refuses like any count other than 2.
void _3LODMesh::Edge::addTriangle(int triangle)
{
    if (count < MaxTrianglesPerEdge)
        triangles[count++] = triangle;
}

// Closes the gap and keeps the order: removing 9 from {7, 9, 4} leaves {7, 4}. A triangle that is
// not listed changes nothing.
void _3LODMesh::Edge::removeTriangle(int triangle)
{
    const auto found = std::find(triangles, triangles + count, triangle);
    if (found != triangles + count) {
        std::move(found + 1, triangles + count, found);
        --count;
    }
}

bool _3LODMesh::setMesh(_3BufferItem* indices, _3BufferItem* vertices)
{
    // This also drops the texture coordinates, so `setTexCoords` has to come after `setMesh`,
    // whose vertex count it compares with.
    clear();
    if (!indices || !vertices || indices->getCount() == 0 || vertices->getCount() == 0)
        return false;
    m_indexCount = indices->getCount();
    m_vertexCount = vertices->getCount();
    m_indices = indices;
    m_vertices = vertices;
    return true;
}

bool _3LODMesh::setTexCoords(_3BufferItem* texCoords)
{
    if (!texCoords || texCoords->getCount() != m_vertexCount)
        return false;
    m_texCoords = texCoords;
    return true;
}

void _3LODMesh::clear()
{
    m_vertices = m_texCoords = m_indices = nullptr;
    m_outTexCoords = m_outVertices = m_outIndices = nullptr;
    m_edges.clear();
    m_vertexEdges.clear();
    m_queue.clear();
    m_queued.clear();
    m_renumbering.clear();
    m_topologyBuilt = false;
    m_removed = 0;
}

// The direction does not matter: an edge stored as 3 to 7 is also found as 7 to 3. Returns -1 when
// the two vertices are not joined.
int _3LODMesh::findEdge(int a, int b) const
{
    for (const int vertex : {a, b}) {
        for (const int edge : m_vertexEdges[size_t(vertex)]) {
            if (m_edges[size_t(edge)].joins(a, b))
                return edge;
        }
    }
    return -1;
}

// A new edge keeps the direction of the triangle that first needed it; later triangles reuse it
// whichever way they run. Each edge is listed at both its ends, which `collapseEdge` relies on
// when it takes edges out.
int _3LODMesh::addEdge(int a, int b)
{
    if (const int found = findEdge(a, b); found >= 0)
        return found;
    const int edge = int(m_edges.size());
    m_edges.push_back({a, b});
    m_vertexEdges[size_t(b)].push_back(edge);
    m_vertexEdges[size_t(a)].push_back(edge);
    return edge;
}

void _3LODMesh::buildTopology()
{
    Yx::ProgressBar::mergeToNextTask();
    const Yx::ProgressBar progress(loadString(StringId::PreparingLodMesh));
    Yx::ProgressBar::setTotalNum(0);

    // Indices left over after the last full triple are ignored: 11 indices make 3 triangles.
    const size_t triangleCount = m_indexCount / 3;
    m_triangles.assign(triangleCount, {});
    m_vertexEdges.assign(m_vertexCount, {});
    m_renumbering.clear();
    const auto indices = m_indices->getElements<uint32_t>();
    for (size_t t = 0; t < triangleCount; ++t) {
        const int a = int(indices[3 * t]), b = int(indices[3 * t + 1]), c = int(indices[3 * t + 2]);
        if (size_t(std::max({a, b, c})) >= m_vertexCount) {
            // Marked as removed before it was linked to any edge, so no collapse meets it and
            // `buildBuffers` passes over it.
            m_triangles[t].edges[0] = -1;
            continue;
        }
        const int ab = addEdge(a, b), ca = addEdge(c, a), bc = addEdge(b, c);
        for (const int edge : {ab, ca, bc})
            m_edges[size_t(edge)].addTriangle(int(t));
        m_triangles[t] = {{ab, bc, ca}};
        if ((t + 1) % ReportEvery == 0)
            Yx::ProgressBar::progress(double(t) * 100.0 / double(triangleCount));
    }
    // One slot for each edge; `enqueue` and `front` index it by edge number, so it must be sized
    // before the queue is filled.
    m_queued.assign(m_edges.size(), NotQueued);
    m_topologyBuilt = true;
}

// Reads through `m_positions`, which is set just while `removeTriangles` runs.
float _3LODMesh::squaredLengthOf(const Edge& edge) const
{
    return (m_positions[edge.first] - m_positions[edge.second]).squaredLength();
}

// Queues an edge, or queues it anew with another length. The heap cannot change an entry in place,
// so the new sequence number outdates the old entry: an edge queued under 12 and then under 40 is
// ignored when entry 12 comes up. Sequence numbers also settle ties, the earlier one first.
void _3LODMesh::enqueue(int edge, float squaredLength)
{
    const uint64_t sequence = m_nextSequence++;
    m_queued[size_t(edge)] = sequence;
    m_queue.push_back({squaredLength, sequence, edge});
    std::push_heap(m_queue.begin(), m_queue.end(), std::greater<>());
}

// The result points into `m_queue`, so the next `enqueue` may invalidate it.
const _3LODMesh::QueueEntry* _3LODMesh::front()
{
    while (!m_queue.empty() && m_queued[size_t(m_queue.front().edge)] != m_queue.front().sequence) {
        std::pop_heap(m_queue.begin(), m_queue.end(), std::greater<>());
        m_queue.pop_back();
    }
    return m_queue.empty() ? nullptr : &m_queue.front();
}

int _3LODMesh::removeTriangles(int count)
{
    if (!m_indices || !m_vertices)
        return 0;
    // The topology is built once for a mesh and kept, so a further call goes on from the already
    // reduced state.
    if (!m_topologyBuilt)
        buildTopology();
    const BufferWriter<Vec3f> positions(m_vertices.get());
    const BufferWriter<Vec2f> uv(m_texCoords.get());
    if (positions.empty())
        return 0;
    // These pointers lead into the storage the two writers opened above, so they are reset before
    // the writers go out of scope.
    m_positions = positions.data();
    m_uv = uv.empty() ? nullptr : uv.data();

    const Yx::ProgressBar progress(loadString(StringId::PreparingLodMesh));
    Yx::ProgressBar::setTotalNum(0);
    m_queue.clear();
    m_queue.reserve(m_edges.size());
    for (size_t edge = 0; edge < m_edges.size(); ++edge) {
        enqueue(int(edge), squaredLengthOf(m_edges[edge]));
        if ((edge + 1) % ReportEvery == 0)
            Yx::ProgressBar::progress(double(edge) * 100.0 / double(m_edges.size()));
    }

    m_removed = 0;
    Yx::ProgressBar::setTextAndClearProgress(loadString(StringId::RemovingTriangles));
    Yx::ProgressBar::setTotalNum(0);
    int reported = 0;
    // A collapse takes both triangles of its edge, so the goal can be overshot by one: a `count`
    // of 5 ends at 6.
    while (m_removed < count) {
        const QueueEntry* first = front();
        // The front has the smallest length, so when it is too long, or refused, all the others
        // are too. The test for `Unreachable` matters with a large limit: a length of 1e20 squares
        // to 1e40, above the greatest float.
        if (!first || double(first->squaredLength) > m_maxSquaredEdgeLength || first->squaredLength == Unreachable)
            break;
        // Copied out because `collapseEdge` may push to the queue and move the entry `first`
        // points to.
        const int edge = first->edge;
        forget(edge);
        // Read beforehand, as a successful collapse sets the count to 0.
        const int collapsedTriangles = m_edges[size_t(edge)].count;
        const int survivor = collapseEdge(edge);
        if (survivor < 0)
            continue;
        m_removed += collapsedTriangles;
        updateEdgeLengths(survivor);
        if (m_removed - reported > ReportEvery) {
            reported = m_removed;
            Yx::ProgressBar::progress(double(m_removed) * 100.0 / double(count));
        }
    }
    m_positions = nullptr;
    m_uv = nullptr;
    return m_removed;
}

// Tells two refusals apart. With `onBorder` set, the edge or one of its end vertices touches a
// border and the edge leaves the queue; without it, the surroundings forbid the collapse just now
// and may allow it later.
bool _3LODMesh::canCollapse(int edgeIndex, bool& onBorder) const
{
    onBorder = false;
    const Edge& edge = m_edges[size_t(edgeIndex)];
    const auto isInner = [this](int e) { return m_edges[size_t(e)].count == 2; };
    // An edge with more than two triangles is no part of a surface, and stays like a border.
    if (edge.count != 2 || !std::ranges::all_of(m_vertexEdges[size_t(edge.first)], isInner) ||
        !std::ranges::all_of(m_vertexEdges[size_t(edge.second)], isInner)) {
        onBorder = true;
        return false;
    }
    const int a = edge.first, b = edge.second;
    // Looks for vertices `w` joined to both ends, by `f` to `b` and by `g` to `a`. Say edge 1-2
    // has the triangles (1, 2, 3) and (1, 2, 4): 3 and 4 are fine, but if 5 is also joined to both
    // 1 and 2, merging these would leave two separate edges between the same two vertices.
    for (const int f : m_vertexEdges[size_t(b)]) {
        if (f == edgeIndex)
            continue;
        const int w = m_edges[size_t(f)].otherEnd(b);
        int g = -1;
        for (const int candidate : m_vertexEdges[size_t(w)]) {
            if (candidate != f && m_edges[size_t(candidate)].otherEnd(w) == a) {
                g = candidate;
                break;
            }
        }
        if (g < 0)
            continue;
        // A vertex next to both ends must be a corner of a triangle on the edge.
        const int* shared = std::find_if(edge.triangles, edge.triangles + edge.count,
                                         [&](int t) { return m_edges[size_t(f)].hasTriangle(t); });
        if (shared == edge.triangles + edge.count || !m_edges[size_t(g)].hasTriangle(*shared))
            return false;
    }
    return true;
}

// Merges the second end `b` into the first end `a` and returns `a`, or -1 when the collapse is
// refused. The edges are rewired while the doomed triangles still list their sides, and those
// triangles are unhooked after that.
int _3LODMesh::collapseEdge(int edgeIndex)
{
    bool onBorder = false;
    if (!canCollapse(edgeIndex, onBorder)) {
        if (onBorder)
            forget(edgeIndex);
        else
            enqueue(edgeIndex, Unreachable);
        return -1;
    }
    const Edge collapsed = m_edges[size_t(edgeIndex)];
    const int a = collapsed.first, b = collapsed.second;

    const std::vector<int> edgesOfB = m_vertexEdges[size_t(b)];
    for (const int f : edgesOfB) {
        if (f == edgeIndex)
            continue;
        const int* shared = std::find_if(collapsed.triangles, collapsed.triangles + collapsed.count,
                                         [&](int t) { return m_edges[size_t(f)].hasTriangle(t); });
        // In a triangle (a, b, w) on the collapsed edge, the sides b-w and a-w fall together, so
        // a-w takes over what lies beyond b-w. Edges of `b` outside these triangles just change
        // their end to `a`.
        if (shared != collapsed.triangles + collapsed.count) {
            const Triangle& triangle = m_triangles[size_t(*shared)];
            const int* third =
                std::find_if(triangle.edges, triangle.edges + 3, [&](int e) { return e != edgeIndex && e != f; });
            replaceEdge(f, *third);
        } else {
            Edge& moved = m_edges[size_t(f)];
            (moved.first == b ? moved.first : moved.second) = a;
            m_vertexEdges[size_t(a)].push_back(f);
        }
    }

    // Until here a side such as a-w has three triangles: its own two and the one taken over.
    // Removing the collapsed triangle brings it back to two.
    for (int i = 0; i < collapsed.count; ++i) {
        const int t = collapsed.triangles[i];
        Triangle& triangle = m_triangles[size_t(t)];
        for (const int e : triangle.edges) {
            if (e != edgeIndex)
                m_edges[size_t(e)].removeTriangle(t);
        }
        // The sides that still end in `b` are the collapsed edge and the replaced ones. Each is
        // struck from the list at its other end; the list of `b` itself is cleared below.
        for (const int e : triangle.edges) {
            const Edge& side = m_edges[size_t(e)];
            if (!side.endsIn(b))
                continue;
            auto& list = m_vertexEdges[size_t(side.otherEnd(b))];
            std::erase(list, e);
        }
        triangle.edges[0] = -1;
    }
    m_edges[size_t(edgeIndex)].count = 0;

    m_positions[a] = (m_positions[a] + m_positions[b]) * 0.5f;
    m_vertexEdges[size_t(b)].clear();
    if (m_uv)
        m_uv[a] = (m_uv[a] + m_uv[b]) * 0.5f;
    return a;
}

void _3LODMesh::replaceEdge(int from, int to)
{
    Edge& source = m_edges[size_t(from)];
    Edge& target = m_edges[size_t(to)];
    for (int i = 0; i < source.count; ++i) {
        const int t = source.triangles[i];
        Triangle& triangle = m_triangles[size_t(t)];
        // A triangle that already has `to` is the one about to vanish; rewriting it would list the
        // same edge twice.
        if (std::ranges::find(triangle.edges, to) != std::end(triangle.edges))
            continue;
        *std::ranges::find(triangle.edges, from) = to;
        target.addTriangle(t);
    }
    // The edge is no longer part of the mesh, so its heap entry must not come up again.
    if (isQueued(from))
        forget(from);
}

// Just the edges at `vertex` have new lengths, but the other edges of its neighbours are queued
// again as well, because the collapse may have lifted what blocked them. Edges that were
// forgotten, such as border edges, stay out.
void _3LODMesh::updateEdgeLengths(int vertex)
{
    std::vector<int> nearby;
    for (const int edge : m_vertexEdges[size_t(vertex)]) {
        const int neighbour = m_edges[size_t(edge)].otherEnd(vertex);
        const auto& edges = m_vertexEdges[size_t(neighbour)];
        nearby.insert(nearby.end(), edges.begin(), edges.end());
    }
    // An edge between two neighbours is collected from both, and would otherwise be queued twice.
    std::ranges::sort(nearby);
    const auto [last, end] = std::ranges::unique(nearby);
    nearby.erase(last, end);
    for (const int edge : nearby) {
        if (isQueued(edge))
            enqueue(edge, squaredLengthOf(m_edges[size_t(edge)]));
    }
}

void _3LODMesh::buildBuffers()
{
    if (!m_topologyBuilt || !m_vertices)
        return;
    const size_t remaining =
        size_t(std::ranges::count_if(m_triangles, [](const Triangle& t) { return t.edges[0] >= 0; }));
    std::vector<uint32_t> indices;
    indices.reserve(3 * remaining);
    m_renumbering.assign(m_vertexCount, -1);
    std::vector<int> used;
    // Numbers a vertex when it is first met: the triangles (7, 3, 9) and (3, 9, 5) become (0, 1,
    // 2) and (1, 2, 3). `used` is the way back, from the new number to the old vertex.
    const auto renumbered = [&](int vertex) {
        int& number = m_renumbering[size_t(vertex)];
        if (number < 0) {
            number = int(used.size());
            used.push_back(vertex);
        }
        return uint32_t(number);
    };
    for (const Triangle& triangle : m_triangles) {
        if (triangle.edges[0] < 0)
            continue;
        // The order follows the way the first edge was stored.
        const Edge& first = m_edges[size_t(triangle.edges[0])];
        const Edge& second = m_edges[size_t(triangle.edges[1])];
        // The third corner is the end of the second edge that the first lacks: with 4-8 and 8-6 it
        // is 6.
        const int third = second.first != first.first && second.first != first.second ? second.first : second.second;
        for (const int vertex : {first.first, first.second, third})
            indices.push_back(renumbered(vertex));
    }
    m_outIndices = _3BufferItem::from(indices, BufferKind::SingleIndex);

    // The input buffer already holds the midpoints, since `removeTriangles` writes into it.
    // Positions and texture coordinates are both copied in the order of `used`, so that one index
    // fits both.
    const auto positions = m_vertices->getElements<Vec3f>();
    std::vector<Vec3f> outPositions;
    outPositions.reserve(used.size());
    for (const int vertex : used)
        outPositions.push_back(positions[size_t(vertex)]);
    m_outVertices = _3BufferItem::from(outPositions);

    if (m_texCoords && m_texCoords->getCount() > 0) {
        const auto uv = m_texCoords->getElements<Vec2f>();
        std::vector<Vec2f> outUv;
        outUv.reserve(used.size());
        for (const int vertex : used)
            outUv.push_back(uv[size_t(vertex)]);
        m_outTexCoords = _3BufferItem::from(outUv);
    }
}

} // namespace Yx3d
