#pragma once

#include "VRML/VRMLNode.h"

namespace Yx3d {

class _3GeoContainer;
class _3Geometry;

/// Base of the nodes that a Shape's geometry field holds. It makes nothing of its own.
class VRMLGeometry : public VRMLNode {
    KW_CLASS(VRMLGeometry, VRMLNode)
private:
    FamilyCount<VRMLGeometry> m_family;
};

/// Box: its size goes to the Shape's box, which makes its own surface. All its places share one empty geometry.
class VRMLBox : public VRMLGeometry {
    KW_CLASS(VRMLBox, VRMLGeometry)
public:
    static constexpr Yx::AttrDefinition<Vec3f> Size{1, "size", {2, 2, 2}};
    YX_ATTRIBUTES(Size)
    Result translateAndConnectTo(VRMLNode* parent) override;
};

/// Cone, along +y: its dimensions go to the Shape's cone.
class VRMLCone : public VRMLGeometry {
    KW_CLASS(VRMLCone, VRMLGeometry)
public:
    static constexpr Yx::AttrDefinition<double> BottomRadius{1, "bottomRadius", 1};
    static constexpr Yx::AttrDefinition<double> Height{2, "height", 2};
    static constexpr Yx::AttrDefinition<bool> Side{3, "side", true};
    static constexpr Yx::AttrDefinition<bool> Bottom{4, "bottom", true};
    YX_ATTRIBUTES(BottomRadius, Height, Side, Bottom)
    Result translateAndConnectTo(VRMLNode* parent) override;
};

/// Cylinder: its dimensions go to the Shape's pipe.
class VRMLCylinder : public VRMLGeometry {
    KW_CLASS(VRMLCylinder, VRMLGeometry)
public:
    static constexpr Yx::AttrDefinition<double> Radius{1, "radius", 1};
    static constexpr Yx::AttrDefinition<double> Height{2, "height", 2};
    static constexpr Yx::AttrDefinition<bool> Side{3, "side", true};
    static constexpr Yx::AttrDefinition<bool> Top{4, "top", true};
    static constexpr Yx::AttrDefinition<bool> Bottom{5, "bottom", true};
    YX_ATTRIBUTES(Radius, Height, Side, Top, Bottom)
    Result translateAndConnectTo(VRMLNode* parent) override;
};

/// Sphere: its radius goes to the Shape's sphere.
class VRMLSphere : public VRMLGeometry {
    KW_CLASS(VRMLSphere, VRMLGeometry)
public:
    static constexpr Yx::AttrDefinition<double> Radius{1, "radius", 1};
    YX_ATTRIBUTES(Radius)
    Result translateAndConnectTo(VRMLNode* parent) override;
};

/// Color, Coordinate, Normal and TextureCoordinate: one list each, read by the set that holds the node.
class VRMLColor : public VRMLNode {
    KW_CLASS(VRMLColor, VRMLNode)
public:
    static constexpr Yx::AttrDefinition<std::vector<Vec3f>> Color{1, "color"};
    YX_ATTRIBUTES(Color)
};

class VRMLCoord : public VRMLNode {
    KW_CLASS(VRMLCoord, VRMLNode)
public:
    static constexpr Yx::AttrDefinition<std::vector<Vec3f>> Point{1, "point"};
    YX_ATTRIBUTES(Point)
};

class VRMLNormal : public VRMLNode {
    KW_CLASS(VRMLNormal, VRMLNode)
public:
    static constexpr Yx::AttrDefinition<std::vector<Vec3f>> Vector{1, "vector"};
    YX_ATTRIBUTES(Vector)
};

class VRMLTexCoord : public VRMLNode {
    KW_CLASS(VRMLTexCoord, VRMLNode)
public:
    static constexpr Yx::AttrDefinition<std::vector<Vec2f>> Point{1, "point"};
    YX_ATTRIBUTES(Point)
};

/// PointSet: a geometry of points, coloured or grey.
class VRMLPointSet : public VRMLGeometry {
    KW_CLASS(VRMLPointSet, VRMLGeometry)
public:
    static constexpr Yx::FieldDefinition<VRMLNode> Color{0, "color"};
    static constexpr Yx::FieldDefinition<VRMLNode> Coord{1, "coord"};
    YX_FIELDS(Color, Coord)
    Result translateAndConnectTo(VRMLNode* parent) override;

private:
    /// Null when the set cannot be made, and the node then knows why.
    SmartPtr<_3Geometry> build();
    SmartPtr<_3Geometry> failed(VRMLFailure why);
};

/// IndexedFaceSet: a geometry of triangles with normals or colours, and texture coordinates.
class VRMLIndexedFaceSet : public VRMLGeometry {
    KW_CLASS(VRMLIndexedFaceSet, VRMLGeometry)
public:
    static constexpr Yx::AttrDefinition<bool> Ccw{1, "ccw", true};
    static constexpr Yx::AttrDefinition<std::vector<int>> ColorIndex{2, "colorindex"};
    static constexpr Yx::AttrDefinition<bool> ColorPerVertex{3, "colorpervertex", true};
    static constexpr Yx::AttrDefinition<bool> Convex{4, "convex", true};
    static constexpr Yx::AttrDefinition<std::vector<int>> CoordIndex{5, "coordindex"};
    static constexpr Yx::AttrDefinition<double> CreaseAngle{6, "creaseangle", 0.0};
    static constexpr Yx::AttrDefinition<std::vector<int>> NormalIndex{7, "normalindex"};
    static constexpr Yx::AttrDefinition<bool> NormalPerVertex{8, "normalpervertex", true};
    static constexpr Yx::AttrDefinition<bool> Solid{9, "solid", true};
    static constexpr Yx::AttrDefinition<std::vector<int>> TexCoordIndex{10, "texcoordindex"};
    YX_ATTRIBUTES(Ccw, ColorIndex, ColorPerVertex, Convex, CoordIndex, CreaseAngle, NormalIndex, NormalPerVertex, Solid,
                  TexCoordIndex)
    static constexpr Yx::FieldDefinition<VRMLNode> Color{0, "color"};
    static constexpr Yx::FieldDefinition<VRMLNode> Coord{1, "coord"};
    static constexpr Yx::FieldDefinition<VRMLNode> Normal{2, "normal"};
    static constexpr Yx::FieldDefinition<VRMLNode> TexCoord{3, "texcoord"};
    YX_FIELDS(Color, Coord, Normal, TexCoord)

    /// A copy starts without the kept normals.
    void init(CreateType type, const Yx::AttrContainer* source) override;
    Result translateAndConnectTo(VRMLNode* parent) override;
    /// The faces that gave no triangles and were left out of the geometry; 0 once taken, so that a set met in several
    /// places counts once.
    int takeFacesLeftOut() { return std::exchange(m_facesLeftOut, 0); }

private:
    friend class VRMLIndexedFaceSetTranslator2;

    /// The normals that wait for a Shape with a material: three floats a vertex.
    std::vector<Vec3f> m_keptNormals;
    int m_facesLeftOut = 0;
};

/// IndexedLineSet: a geometry of open polylines, coloured by the file or by the Shape's material.
class VRMLIndexedLineSet : public VRMLGeometry {
    KW_CLASS(VRMLIndexedLineSet, VRMLGeometry)
public:
    static constexpr Yx::AttrDefinition<std::vector<int>> ColorIndex{1, "colorindex"};
    static constexpr Yx::AttrDefinition<bool> ColorPerVertex{2, "colorpervertex", true};
    static constexpr Yx::AttrDefinition<std::vector<int>> CoordIndex{3, "coordindex"};
    YX_ATTRIBUTES(ColorIndex, ColorPerVertex, CoordIndex)
    static constexpr Yx::FieldDefinition<VRMLNode> Color{0, "color"};
    static constexpr Yx::FieldDefinition<VRMLNode> Coord{1, "coord"};
    YX_FIELDS(Color, Coord)

    Result translateAndConnectTo(VRMLNode* parent) override;

private:
    friend class VRMLIndexedLineSetTranslator;
};

/// Of an index that names a value beyond those of its list, such as a face at line 5 that "names point 7, where the
/// points run from 0 to 2".
VRMLFailure indexBeyond(const char* user, const char* what, int index, int line, size_t count);

/// Gives a set's geometry, which all its places share, to the container of the Shape's mesh, if it has one. The
/// container, or null.
_3GeoContainer* connectToMesh(_3Geometry* geometry, VRMLNode* shape);

/// Colour components from 0 to 1 as bytes, cut toward zero; outside that range they are clamped first.
Rgb8 colorBytesOf(const Vec3f& color);

} // namespace Yx3d
