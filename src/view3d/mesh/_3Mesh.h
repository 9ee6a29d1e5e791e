#pragma once

#include "base/Guarded.h"
#include "view3d/scene/_3Object.h"

namespace Json {
class Value;
}

namespace Yx3d {

/// Draws the indexed triangles of its geometry container, filled or as a wireframe, under a transformation of its
/// own. Changed under the scene lock and drawn on the render thread; switch and transformation work on any thread.
class _3Mesh : public _3Object {
    KW_CLASS(_3Mesh, _3Object)
public:
    static constexpr Yx::AttrDefinition<int> OpMode{7, "OpMode"};
    YX_ATTRIBUTES(OpMode)

    static constexpr const char* JSON_ATTR_NUMBER_TRIANGLES = "NumberOfTriangles";
    static constexpr const char* JSON_ATTR_NUMBER_VERTICES = "NumberOfVertices";
    static constexpr const char* JSON_ATTR_COLORED = "IsColored";
    static constexpr const char* JSON_ATTR_TEXTURED = "IsTextured";

    /// A new mesh has a geometry container without geometry and appearance.
    void init(CreateType type, const Yx::AttrContainer* source) override;
    /// Takes over the matrix of a data-model transform that it observes, together with the nodes that share its data.
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;
    bool isMatchingChild(const Yx::Object* child) const override;

    // The two setters ask for no frame.

    bool getDrawWireFrame() const { return m_drawWireFrame; }
    void setDrawWireFrame(bool on) { m_drawWireFrame = on; }
    std::optional<Mat4d<double>> getDTrafoOut() const override { return m_trafoOut.load(); }
    void setDTrafoOut(const Mat4d<double>& trafo, const Yx::Sender& = {}) override { m_trafoOut = trafo; }
    /// Bakes `trafo` into the vertices and normals; later, on the model's thread, when called under the model lock.
    void adjustGlobalParamsToTrafo(const Mat4d<double>& trafo) override;

    int draw3d(Draw3dInfo& info) override;
    int draw3dDone(Draw3dInfo& info) override;
    /// Selected, it stays as see-through as its material: its material is edited while it is selected.
    SmartPtr<_3Appearance> setSelectionAppearance(_3Appearance* appearance) override;

    /// Of the vertices that the indices name.
    Yx::Box getBBox() const override;
    FittedShape getFittedShape() const override { return {FittedShape::Mesh}; }
    void addDefaultTextureCoordinates(const TextureMappingParams* params) override;
    /// False when vertex colours or texture coordinates decide the look.
    bool shouldUseMaterial() const;
    /// A summary for the host.
    Json::Value toJson() const;
    /// Adds the transformation.
    Result writeTo(Yx::ModelOutFormat& out) const override;

protected:
    Result readRecord(Yx::ModelInFormat& in, std::string_view keyword) override;
    /// One pair for each vertex: its share of the two edges of the box along which the mesh spreads most, upright on a
    /// wall.
    std::vector<Vec2f> generateTextureCoordinates() const;
    std::string_view getPropertiesDialog() const override { return "_3DlgMeshProperties"; }

private:
    void drawTriangles(Draw3dInfo& info, const Mat4f& parentToEye, _3Appearance* appearance);

    std::atomic<bool> m_drawWireFrame = false;
    Guarded<Mat4d<double>> m_trafoOut;
};

} // namespace Yx3d
