#pragma once

#include "Renderer3D/_3BufferItem.h"

#include <vector>

namespace Yx3d {

/// Takes triangles out of an indexed mesh by collapsing its shortest inner edges into their midpoints. Border edges,
/// and edges at border vertices, stay. Made for one reduction on one thread: `setMesh`, `setTexCoords`,
/// `setMaxEdgeLength`, `removeTriangles`, `buildBuffers`, then the output buffers. Positions and texture
/// coordinates of the input change in place.
class _3LODMesh : public BaseNode {
    KW_CLASS(_3LODMesh, BaseNode)
public:
    _3LODMesh() = default;
    ~_3LODMesh() override { clear(); }

    /// False, holding nothing, when either is missing or empty.
    bool setMesh(_3BufferItem* indices, _3BufferItem* vertices);
    /// False when missing, or with another count than the vertices.
    bool setTexCoords(_3BufferItem* texCoords);
    void setMaxEdgeLength(double length) { m_maxSquaredEdgeLength = length * length; }

    /// Until at least `count` are gone or no edge qualifies. Returns how many went.
    int removeTriangles(int count);
    /// The remaining triangles, with their vertices numbered in order of first use.
    void buildBuffers();

    _3BufferItem* getIndexBuffer() const { return m_outIndices; }
    _3BufferItem* getVertexBuffer() const { return m_outVertices; }
    _3BufferItem* getTexCoordBuffer() const { return m_outTexCoords; }

    void clear();

private:
    /// A manifold mesh has no more than two triangles an edge, and three for a moment during a collapse.
    static constexpr int MaxTrianglesPerEdge = 4;

    struct Edge {
        int first = 0, second = 0;
        int triangles[MaxTrianglesPerEdge] = {};
        int count = 0;

        bool hasTriangle(int triangle) const
        {
            return std::find(triangles, triangles + count, triangle) != triangles + count;
        }
        void addTriangle(int triangle);
        void removeTriangle(int triangle);
        int otherEnd(int vertex) const { return first == vertex ? second : first; }
        bool joins(int a, int b) const { return (first == a && second == b) || (first == b && second == a); }
        bool endsIn(int vertex) const { return first == vertex || second == vertex; }
    };
    struct Triangle {
        int edges[3] = {-1, -1, -1}; ///< A first entry of −1 marks a removed one.
    };
    /// The queue is a heap of these; an entry whose number no longer matches its edge's is stale.
    struct QueueEntry {
        float squaredLength;
        uint64_t sequence;
        int edge;
        bool operator>(const QueueEntry& other) const
        {
            return squaredLength != other.squaredLength ? squaredLength > other.squaredLength
                                                        : sequence > other.sequence;
        }
    };
    static constexpr uint64_t NotQueued = ~uint64_t(0);

    void buildTopology();
    int findEdge(int a, int b) const;
    int addEdge(int a, int b);
    bool canCollapse(int edge, bool& onBorder) const;
    int collapseEdge(int edge);
    void replaceEdge(int from, int to);
    void updateEdgeLengths(int vertex);
    float squaredLengthOf(const Edge& edge) const;
    void enqueue(int edge, float squaredLength);
    void forget(int edge) { m_queued[size_t(edge)] = NotQueued; }
    bool isQueued(int edge) const { return m_queued[size_t(edge)] != NotQueued; }
    /// Drops stale entries; null when the queue is empty.
    const QueueEntry* front();

    size_t m_indexCount = 0;
    size_t m_vertexCount = 0;
    int m_removed = 0;
    bool m_topologyBuilt = false;
    SmartPtr<_3BufferItem> m_vertices, m_texCoords, m_indices;
    SmartPtr<_3BufferItem> m_outTexCoords, m_outVertices, m_outIndices;
    std::vector<Edge> m_edges;
    std::vector<std::vector<int>> m_vertexEdges;
    std::vector<Triangle> m_triangles;
    std::vector<QueueEntry> m_queue;
    std::vector<uint64_t> m_queued; ///< The sequence number under which each edge is queued.
    uint64_t m_nextSequence = 0;
    std::vector<int> m_renumbering;
    double m_maxSquaredEdgeLength = 0.0016;
    Vec3f* m_positions = nullptr;
    Vec2f* m_uv = nullptr;
};

} // namespace Yx3d
