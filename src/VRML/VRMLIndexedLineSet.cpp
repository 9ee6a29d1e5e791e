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

constexpr int Unset = -1;

struct LineCorner {
    int coordinate = Unset;
    int color = Unset;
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
    SmartPtr<_3Geometry> translate();

private:
    using Set = VRMLIndexedLineSet;

    bool split(const std::vector<int>& coordIndex);
    void assignColors(const std::vector<int>& colorIndex, bool perVertex, size_t numValues);
    void numberVertices();

    const VRMLIndexedLineSet& m_node;
    std::vector<Polyline> m_polylines;
    bool m_hasColors = false;
    size_t m_segments = 0;
    int m_vertexCount = 0;
    int m_largestCoordinate = 0;
    int m_largestColor = Unset;
    std::optional<Rgb8> m_defaultColor;
};

bool VRMLIndexedLineSetTranslator::split(const std::vector<int>& coordIndex)
{
    m_polylines.emplace_back();
    for (size_t i = 0; i < coordIndex.size(); ++i) {
        const int value = coordIndex[i];
        if (value < -1)
            return false;
        if (value == -1) {
            if (i + 1 < coordIndex.size())
                m_polylines.emplace_back();
            continue;
        }
        m_polylines.back().push_back({.coordinate = value, .position = int(i)});
        m_largestCoordinate = std::max(m_largestCoordinate, value);
    }
    for (const Polyline& line : m_polylines)
        m_segments += line.size() < 2 ? 0 : line.size() - 1;
    return m_segments > 0;
}

void VRMLIndexedLineSetTranslator::assignColors(const std::vector<int>& colorIndex, bool perVertex, size_t numValues)
{
    if (!colorIndex.empty() && (perVertex ? colorIndex.size() != numValues : colorIndex.size() < m_polylines.size()))
        return;
    for (size_t p = 0; p < m_polylines.size(); ++p) {
        for (LineCorner& corner : m_polylines[p]) {
            corner.color = colorIndex.empty() ? (perVertex ? corner.coordinate : int(p))
                                              : colorIndex[perVertex ? size_t(corner.position) : p];
            m_largestColor = std::max(m_largestColor, corner.color);
        }
    }
    m_hasColors = m_largestColor >= 0;
}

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
            if (corner.vertex != Unset)
                continue;
            corner.vertex = m_vertexCount++;
            if (const auto found = firstInNext.find({corner.coordinate, corner.color}); found != firstInNext.end()) {
                found->second->vertex = corner.vertex;
                firstInNext.erase(found);
            }
        }
    }
}

SmartPtr<_3Geometry> VRMLIndexedLineSetTranslator::translate()
{
    const auto& coordIndex = m_node.attr(Set::CoordIndex).getValue();
    if (coordIndex.size() < 2 || !split(coordIndex))
        return nullptr;
    if (m_node.fieldNode<VRMLColor>(Set::Color))
        assignColors(m_node.attr(Set::ColorIndex).getValue(), m_node.attr(Set::ColorPerVertex).getValue(),
                     coordIndex.size());
    if (m_hasColors) {
        for (const Polyline& line : m_polylines) {
            for (const LineCorner& corner : line) {
                if (corner.color < 0)
                    return nullptr;
            }
        }
    }
    numberVertices();

    const auto* coordinates = m_node.fieldNode<VRMLCoord>(Set::Coord);
    if (!coordinates)
        return nullptr;
    const auto& points = coordinates->attr(VRMLCoord::Point).getValue();
    if (int(points.size()) <= m_largestCoordinate)
        return nullptr;

    const auto manager = _3BufferManager::the();
    const auto vertexBuffer = manager->createVec3fBuffer(size_t(m_vertexCount));
    const auto indexBuffer = manager->createUIntBuffer(2 * m_segments);
    const bool colored = m_hasColors || m_defaultColor;
    const auto colorBuffer = colored ? manager->createColor3ubBuffer(size_t(m_vertexCount)) : nullptr;
    {
        BufferWriter<Vec3f> vertices(vertexBuffer.get());
        BufferWriter<uint32_t> indices(indexBuffer.get());
        BufferWriter<Rgb8> colorBytes(colorBuffer.get());
        if (!vertices || !indices || (colored && !colorBytes))
            return nullptr;
        const std::vector<Vec3f>* colors = nullptr;
        if (m_hasColors) {
            const auto* colorNode = m_node.fieldNode<VRMLColor>(Set::Color);
            colors = colorNode ? &colorNode->attr(VRMLColor::Color).getValue() : nullptr;
            if (!colors || int(colors->size()) <= m_largestColor || colors->size() != points.size())
                return nullptr;
        } else if (m_defaultColor) {
            std::ranges::fill(colorBytes, *m_defaultColor);
        }

        size_t segment = 0;
        const auto write = [&](const LineCorner& corner) {
            vertices[size_t(corner.vertex)] = points[size_t(corner.coordinate)];
            if (colors)
                colorBytes[size_t(corner.vertex)] = colorBytesOf((*colors)[size_t(corner.color)]);
            return uint32_t(corner.vertex);
        };
        for (const Polyline& line : m_polylines) {
            for (size_t k = 0; k + 1 < line.size(); ++k, ++segment) {
                indices[2 * segment] = write(line[k]);
                indices[2 * segment + 1] = write(line[k + 1]);
            }
        }
    }
    const auto geometry = make<_3Geometry>();
    geometry->setMeshType(MeshType::Lines);
    geometry->setColorBuffer(colorBuffer);
    geometry->setVertexBuffer(vertexBuffer);
    geometry->setIndexBuffer(indexBuffer);
    return geometry;
}

Result VRMLIndexedLineSet::translateAndConnectTo(VRMLNode* parent)
{
    Result result = Result::Ok;
    if (!translatedNode) {
        VRMLIndexedLineSetTranslator translator(*this);
        if (!fieldNode<VRMLColor>(Color)) {
            translator.setDefaultColor({0, 0, 1});
            const auto* object = parent ? dynamicCast<_3Object>(parent->get3Node()) : nullptr;
            const auto* container = object ? dynamicCast<_3GeoContainer>(object->getField(_3Object::Data)) : nullptr;
            if (const _3Appearance* appearance = container ? container->getAppearance() : nullptr) {
                if (const _3Material* material = appearance->getMaterial())
                    translator.setDefaultColor(material->getEmissiveColor());
                else
                    result = Result::TranslationFailed;
            }
        }
        translatedNode = translator.translate();
        if (!translatedNode)
            return Result::TranslationFailed;
    }
    if (!parent)
        return Result::TranslationFailed;
    connectToMesh(static_cast<_3Geometry*>(translatedNode.get()), parent);
    return result;
}

} // namespace Yx3d
