#pragma once

#include "model/Object.h"

namespace Trigon {
struct Mesh;
}

namespace Yx {

/// A triangle mesh of the data model, placed by the transforms above it. The triangles exist only once, in its 3D
/// aspect, which it keeps in a field and so is saved with.
class Mesh : public Object {
    KW_CLASS(Mesh, Object)
public:
    /// What the 3D library does for a mesh. Any thread.
    class IMeshConverter : public BaseNode {
        KW_CLASS(IMeshConverter, BaseNode)
    public:
        virtual SmartPtr<Object> trigonMeshTo_3Mesh(const Trigon::Mesh& record) const = 0;
        /// An empty record for what cannot be converted.
        virtual Trigon::Mesh _3MeshToTrigonMesh(const SmartPtr<Object>& node) const = 0;
        virtual bool shouldUseMaterial(const SmartPtr<Object>& node) const = 0;
    };

    static constexpr FieldDefinition<Object> Node{0, "node"};
    YX_FIELDS(Node)

    static void setMeshConverter(SmartPtr<IMeshConverter> converter);
    /// Null without a converter. A texture is registered with the current model.
    static SmartPtr<Mesh> createFromTrigonMesh(const Trigon::Mesh& record);

    Object* get3dAspect() const override { return field(Node); }
    void set3dAspect(Object* aspect) override;
    void initRead() override { set3dAspect(get3dAspect()); }
    /// The triangles are in the aspect, which moves them.
    void adjustGlobalParamsToTrafo(const Mat4d<double>& trafo) override;
};

} // namespace Yx
