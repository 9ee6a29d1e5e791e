#pragma once

#include "model/Shapes.h"
#include "storage/Image.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

class _3Appearance;
class _3Geometry;
class _3Mesh;
class _3Transform;

/// A textured mesh of the scan points that it refers to. Lives in the data model below its _3Mesh, which shares the
/// fit's geometry and appearance. Computed on the caller's thread, which holds the model lock only while it reads or
/// changes the tree.
class _3MeshFit : public Yx::ObjectFit {
    KW_CLASS(_3MeshFit, Yx::ObjectFit)
public:
    /// How the mesh is made; copied whole.
    struct MeshFitParams {
        double distanceThreshold = 0.0; ///< Metres a flat region may stray from its plane.
        double angle = 0.0;             ///< Radians: faces seen at a flatter angle may go.
        double edgeLength = 100.0;      ///< Metres: only faces with a longer edge go.
        int minBorderSize = 3;          ///< Points a flat region has along a side, at the least.
        bool simplificationActive = false;
        bool triangleRemovalActive = false;
        bool fromDialog = false; ///< The user gave the values.
        bool operator==(const MeshFitParams&) const = default;
    };

    static constexpr Yx::FieldDefinition<_3Appearance> Appearance{3, "appearance"};
    static constexpr Yx::FieldDefinition<_3Geometry> Geometry{4, "geometry"};
    YX_FIELDS(Appearance, Geometry)

    /// A fit for that class name, else null.
    static SmartPtr<Yx::Object> checkCreateObject(const String& className);
    /// The active mesh fit among the object's children, or null.
    static SmartPtr<_3MeshFit> getActiveIn(const Yx::Object* object);
    /// The tokens of fields in older files.
    static Yx::Token convertToNewFieldToken(Yx::Token token);

    /// Makes one fit of all the points and the mesh that shows it, or puts the fit below `mesh`. Null when the fit
    /// fails.
    static SmartPtr<_3Mesh> createFitTo(const Yx::PtReference* reference, const MeshFitParams& params,
                                        SmartPtr<_3Mesh> mesh = nullptr);
    /// Filters stray points out of a rectangle of a scan and makes a fit for each tile of 800 × 800 cells, below one
    /// new transform. Null without such a selection or when too little is left.
    static SmartPtr<_3Transform> createFitsTo(const Yx::PtReference* reference, const MeshFitParams& params);

    void init(CreateType type, const Yx::AttrContainer* source) override;
    std::string_view getPropertiesDialog() const override { return "_3DlgMeshFitProperties"; }

    _3Appearance* getAppearance() const;
    _3Geometry* getGeometry() const;
    void setAppearance(_3Appearance* appearance);
    void setGeometry(_3Geometry* geometry);
    const MeshFitParams& getMeshFitParams() const { return m_params; }
    /// Recomputes nothing.
    void setMeshFitParams(const MeshFitParams& params) { m_params = params; }
    Yx::Image* getTextureImage() const { return m_textureImage; }

    /// Computes the mesh into the fit's geometry and appearance. Takes the model lock off the caller meanwhile.
    virtual Result calcObjectParam();
    /// Recomputes the fit and returns the mesh that shows it: `mesh`, the fit's parent, or a new one. Null when the
    /// points cannot be read or the fit fails; every failure is filed at the root as a Yx::ObjectFitException.
    SmartPtr<_3Mesh> updateFit(SmartPtr<_3Mesh> mesh);
    /// Ok when a mesh shows the fit, else NoTriangles.
    virtual Result updateFit();

    /// A change of the state that makes the fit active hands its geometry and appearance to its mesh.
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;

private:
    void showOnMesh(_3Mesh& mesh);

    MeshFitParams m_params;
    SmartPtr<Yx::Image> m_textureImage;
};

} // namespace Yx3d
