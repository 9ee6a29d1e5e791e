/*
 * Turns an indexed line set into a _3Geometry of separate line segments and connects it to the
 * parent's mesh. The translator cuts coordIndex into polylines, gives the corners their colour
 * indices, numbers the vertices, and only then makes and writes the buffers. These steps share the
 * polylines and the counters beside them, so their order is fixed: numbering compares colours, and
 * the buffer sizes come from the segment and vertex counts. A failed step leaves its reason in the
 * translator, and the node passes it on.
 */
#include "VRML/VRMLGeometries.h"

#include "Renderer3D/_3BufferManager.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3Material.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Geometry.h"

#include <map>
#include <optional>

namespace Yx3d {
namespace {

// Lies below every valid index, so a running maximum can start from it.
constexpr int Unset = -1;

struct LineCorner {
    int coordinate = Unset;
    int color = Unset;
    // Place in coordIndex with separators counted, because a colorIndex per vertex runs parallel
    // to it. In 0 1 -1 2 the last corner has position 3 and reads colorIndex[3].
    int position = Unset;
    int vertex = Unset;
};

using Polyline = std::vector<LineCorner>;

} // namespace

/// Makes the line geometry of one IndexedLineSet: two vertex numbers a segment.
class VRMLIndexedLineSetTranslator {
public:
    explicit VRMLIndexedLineSetTranslator(const VRMLIndexedLineSet& node) : m_node(node) {}

    void setDefaultColor(const Vec3f& color) { m_defaultColor = colorBytesOf(color); }
    /// Null when the set cannot be made; `failure` then says why.
    SmartPtr<_3Geometry> translate();
    const VRMLFailure& failure() const { return m_failure; }

private:
    using Set = VRMLIndexedLineSet;

    // `colors` stays null for a set with neither colours of its own nor a default one.
    struct Buffers {
        SmartPtr<_3BufferItem> vertices, indices, colors;
    };

    bool split(const std::vector<int>& coordIndex);
    void assignColors(const std::vector<int>& colorIndex, bool perVertex, size_t numValues);
    /// No corner of a coloured set may stand before the colour list.
    bool hasUsableColorIndices() const;
    void numberVertices();
    /// The colours, when there are as many as points and enough for every index; else null.
    const std::vector<Vec3f>* colorsFor(const std::vector<Vec3f>& points) const;
    bool fill(const Buffers& buffers, const std::vector<Vec3f>& points) const;
    SmartPtr<_3Geometry> fails(VRMLFailure why)
    {
        m_failure = std::move(why);
        return nullptr;
    }

    const VRMLIndexedLineSet& m_node;
    std::vector<Polyline> m_polylines;
    bool m_hasColors = false;
    size_t m_segments = 0;
    int m_vertexCount = 0;
    // Starting at 0 makes an empty point list fail the range check in translate().
    int m_largestCoordinate = 0;
    int m_largestColor = Unset;
    // Has to be set before translate(), which makes a colour buffer on the strength of it.
    std::optional<Rgb8> m_defaultColor;
    VRMLFailure m_failure;
};

// False for an index below -1, and also when no polyline has two corners. 0 1 2 -1 3 4 -1 gives
// two polylines and 2 + 1 = 3 segments.
bool VRMLIndexedLineSetTranslator::split(const std::vector<int>& coordIndex)
{
    m_polylines.emplace_back();
    for (size_t i = 0; i < coordIndex.size(); ++i) {
        const int value = coordIndex[i];
        if (value < -1)
            return false;
        if (value == -1) {
            // A separator at the very end opens no further polyline. Two in a row do leave an
            // empty one, which still takes up a place when colours are counted per polyline.
            if (i + 1 < coordIndex.size())
                m_polylines.emplace_back();
            continue;
        }
        m_polylines.back().push_back({.coordinate = value, .position = int(i)});
        m_largestCoordinate = std::max(m_largestCoordinate, value);
    }
    // The test for fewer than two corners also keeps the unsigned size() - 1 of an empty polyline
    // from wrapping round.
    for (const Polyline& line : m_polylines)
        m_segments += line.size() < 2 ? 0 : line.size() - 1;
    return m_segments > 0;
}

void VRMLIndexedLineSetTranslator::assignColors(const std::vector<int>& colorIndex, bool perVertex, size_t numValues)
{
    // Per vertex the list must match coordIndex in length, separators included; per polyline it
    // may be longer than needed. A list that does not fit leaves the set without colours and is no
    // failure.
    if (!colorIndex.empty() && (perVertex ? colorIndex.size() != numValues : colorIndex.size() < m_polylines.size()))
        return;
    for (size_t p = 0; p < m_polylines.size(); ++p) {
        for (LineCorner& corner : m_polylines[p]) {
            // Without a colorIndex, a corner's colour is numbered like its point, or like its
            // polyline when colours are not per vertex.
            corner.color = colorIndex.empty() ? (perVertex ? corner.coordinate : int(p))
                                              : colorIndex[perVertex ? size_t(corner.position) : p];
            m_largestColor = std::max(m_largestColor, corner.color);
        }
    }
    m_hasColors = m_largestColor >= 0;
}

// For 0 1 -1 1 2 without colours, the first line takes vertices 0 and 1 and hands 1 to the second,
// whose other corner becomes 2: three vertices for four corners. Repeats within one line are not
// merged, so 0 1 2 0 takes four.
void VRMLIndexedLineSetTranslator::numberVertices()
{
    // The first corner of the next polyline with the same coordinate and colour takes the same vertex.
    for (size_t p = 0; p < m_polylines.size(); ++p) {
        Polyline& line = m_polylines[p];
        if (line.size() < 2)
            continue;
        std::map<std::pair<int, int>, LineCorner*> firstInNext;
        const size_t next = p + 1;
        if (next < m_polylines.size() && m_polylines[next].size() >= 2) {
            for (LineCorner& corner : m_polylines[next]) {
                if (corner.vertex == Unset)
                    firstInNext.try_emplace({corner.coordinate, corner.color}, &corner);
            }
        }
        for (LineCorner& corner : line) {
            // A vertex received from the previous line is not handed on: if three lines in a row
            // use a point, the third gets a new vertex for it.
            if (corner.vertex != Unset)
                continue;
            corner.vertex = m_vertexCount++;
            if (const auto found = firstInNext.find({corner.coordinate, corner.color}); found != firstInNext.end()) {
                found->second->vertex = corner.vertex;
                // Once handed over, the entry goes, so a later equal corner of this line cannot
                // overwrite the number.
                firstInNext.erase(found);
            }
        }
    }
}

bool VRMLIndexedLineSetTranslator::hasUsableColorIndices() const
{
    return !m_hasColors || std::ranges::all_of(m_polylines, [](const Polyline& line) {
        return std::ranges::all_of(line, [](const LineCorner& corner) { return corner.color >= 0; });
    });
}

const std::vector<Vec3f>* VRMLIndexedLineSetTranslator::colorsFor(const std::vector<Vec3f>& points) const
{
    const auto* colorNode = m_node.fieldNode<VRMLColor>(Set::Color);
    const auto* colors = colorNode ? &colorNode->attr(VRMLColor::Color).getValue() : nullptr;
    // The largest index counts corners of polylines too short to draw as well.
    const bool usable = colors && int(colors->size()) > m_largestColor && colors->size() == points.size();
    return usable ? colors : nullptr;
}

bool VRMLIndexedLineSetTranslator::fill(const Buffers& buffers, const std::vector<Vec3f>& points) const
{
    BufferWriter<Vec3f> vertices(buffers.vertices.get());
    BufferWriter<uint32_t> indices(buffers.indices.get());
    BufferWriter<Rgb8> colorBytes(buffers.colors.get());
    if (!vertices || !indices || (buffers.colors && !colorBytes))
        return false;
    const std::vector<Vec3f>* colors = m_hasColors ? colorsFor(points) : nullptr;
    if (m_hasColors && !colors)
        return false;
    if (!m_hasColors && m_defaultColor)
        std::ranges::fill(colorBytes, *m_defaultColor);

    // Inner corners are written twice, and shared vertices by both lines, each time with equal
    // values, since sharing needs the same coordinate and colour.
    const auto write = [&](const LineCorner& corner) {
        vertices[size_t(corner.vertex)] = points[size_t(corner.coordinate)];
        if (colors)
            colorBytes[size_t(corner.vertex)] = colorBytesOf((*colors)[size_t(corner.color)]);
        return uint32_t(corner.vertex);
    };
    size_t segment = 0;
    for (const Polyline& line : m_polylines) {
        // `segment` runs on across polylines, so the pairs fill the index buffer without gaps.
        // Writing k + 1 < size() passes over empty polylines.
        for (size_t k = 0; k + 1 < line.size(); ++k, ++segment) {
            indices[2 * segment] = write(line[k]);
            indices[2 * segment + 1] = write(line[k + 1]);
        }
    }
    return true;
}

SmartPtr<_3Geometry> VRMLIndexedLineSetTranslator::translate()
{
    const auto& coordIndex = m_node.attr(Set::CoordIndex).getValue();
    if (coordIndex.size() < 2 || !split(coordIndex))
        return fails("its coordIndex names no line of two points");
    if (m_node.fieldNode<VRMLColor>(Set::Color))
        assignColors(m_node.attr(Set::ColorIndex).getValue(), m_node.attr(Set::ColorPerVertex).getValue(),
                     coordIndex.size());
    if (!hasUsableColorIndices())
        return fails("its colours do not cover its lines");
    numberVertices();

    const auto* coordinates = m_node.fieldNode<VRMLCoord>(Set::Coord);
    const auto* points = coordinates ? &coordinates->attr(VRMLCoord::Point).getValue() : nullptr;
    if (!points)
        return fails("it has no Coordinate");
    // fill() indexes the points unchecked, so this has to come before it.
    if (int(points->size()) <= m_largestCoordinate)
        return fails(
            indexBeyond("a line", "point", m_largestCoordinate, m_node.getLargestLine("coordIndex"), points->size()));
    if (m_hasColors && !colorsFor(*points))
        return fails("its Color does not give one colour for each point and for every colour index");

    const auto manager = _3BufferManager::the();
    const bool colored = m_hasColors || m_defaultColor;
    const Buffers buffers{
        .vertices = manager->createVec3fBuffer(size_t(m_vertexCount)),
        .indices = manager->createUIntBuffer(2 * m_segments),
        .colors = colored ? manager->createColor3ubBuffer(size_t(m_vertexCount)) : nullptr,
    };
    if (!fill(buffers, *points))
        return fails("there is not enough memory for it");
    const auto geometry = make<_3Geometry>();
    geometry->setMeshType(MeshType::Lines);
    geometry->setColorBuffer(buffers.colors);
    geometry->setVertexBuffer(buffers.vertices);
    geometry->setIndexBuffer(buffers.indices);
    return geometry;
}

Result VRMLIndexedLineSet::translateAndConnectTo(VRMLNode* parent)
{
    // The geometry is made once and connected again on later visits, so a default colour comes
    // from the parent of the visit that made it. After a failure nothing is kept, and the next
    // visit tries again.
    if (!translatedNode) {
        VRMLIndexedLineSetTranslator translator(*this);
        if (!fieldNode<VRMLColor>(Color)) {
            // Blue stands unless the parent's container has a material, whose emissive colour then
            // replaces it.
            translator.setDefaultColor({0, 0, 1});
            const auto* object = parent ? dynamicCast<_3Object>(parent->get3Node()) : nullptr;
            const auto* container = object ? dynamicCast<_3GeoContainer>(object->getField(_3Object::Data)) : nullptr;
            // Without a material the lines keep the default, which shows them all the same: nothing is lost.
            const _3Appearance* appearance = container ? container->getAppearance() : nullptr;
            if (const _3Material* material = appearance ? appearance->getMaterial() : nullptr)
                translator.setDefaultColor(material->getEmissiveColor());
        }
        translatedNode = translator.translate();
        if (!translatedNode)
            return failBecause(translator.failure());
    }
    if (!parent)
        return failBecause(InNoShape);
    connectToMesh(static_cast<_3Geometry*>(translatedNode.get()), parent);
    return Result::Ok;
}

} // namespace Yx3d
