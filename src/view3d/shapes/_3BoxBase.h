#pragma once

#include "base/Guarded.h"
#include "view3d/scene/SubtreeDrawState.h"
#include "view3d/shapes/UnitCube.h"

namespace Yx {
class AppInterface;
class ClippingBoxContainerConstraint;
class ManipulatorObserver;
class Transform;
} // namespace Yx

namespace Yx3d {

class iRender3D;

/// The placement of a box, shared by an aspect and all its copies. Any thread.
class _3BoxBaseAttrContainer : public _3AttrContainer {
    KW_CLASS(_3BoxBaseAttrContainer, _3AttrContainer)
public:
    /// From the unit cube to the box.
    static constexpr Yx::AttrDefinition<Mat4d<double>> Transformation{1, "Transformation"};
    YX_ATTRIBUTES(Transformation)

    /// Also follows the visibility of a Yx::ClippingBoxContainer that it observes.
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;
    Result readFrom(Yx::ModelInFormat& in) override;

protected:
    /// Rebuilds and redraws all boxes that share the container.
    void updateGeometry();
    /// Shows or hides them, once a view has one.
    void updateVisibility(const Yx::Attr<bool>& visible);
};

/// A unit cube under a transformation, which shows a manipulator while its data-model object is selected. By itself
/// it is the node of a group of clipping boxes, and places its children.
/// It follows the model on any thread; the manipulator comes, goes and changes its handles on the UI thread.
class _3BoxBase : public _3Object {
    KW_CLASS(_3BoxBase, _3Object)
public:
    enum class Color : unsigned { Off, KeepsInside, RemovesInside, Selection, Edges, Preview, Group };
    static Vec3f diffuseColor(Color color);

    _3BoxBase();
    ~_3BoxBase() override;
    /// A view's copy gets a geometry of its own.
    void init(CreateType type, const Yx::AttrContainer* source) override;
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;
    void setCorrespondingYXObject(Yx::Object* object) override;
    /// Its manipulator goes with it: no handle moves a box that is not to be seen.
    void setVisible(bool visible) override;
    /// Its layer does not show a box that is switched off in the data model.
    void updateVisibilityFlgs(bool own) override;
    using Base::updateVisibilityFlgs;

    _3BoxBaseAttrContainer* getBoxAttrContainer() const
    {
        return dynamicCast<_3BoxBaseAttrContainer>(getAttrContainer());
    }
    std::optional<Mat4d<double>> getDTrafoOut() const override;
    Yx::Box getBBox() const override { return UnitCube::box(); }

    /// Builds the box as the attributes describe it now. Under the model lock.
    virtual void rebuild() { updateGeometry({}, Color::Group); }
    /// Builds the cube under `placement`, and colours the material. A flat or broken matrix changes nothing.
    void updateGeometry(const Mat4d<double>& placement, Color color);
    void addDefaultTextureCoordinates(const TextureMappingParams* params) override;

    bool isTransparent() const override { return true; }
    int draw3d(Draw3dInfo& info) override;
    int draw3dDone(Draw3dInfo& info) override;

    // The manipulator (_3BoxBaseHandles.cpp). It stands beside the box, and has the same transformation.

    /// With the handles for scaling.
    SmartPtr<_3Object> getManipulator() override;
    void removeManipulator() override;
    /// The Yx::ManipulatorSupport bit of the first handle that is shown; none without a manipulator.
    unsigned getActiveHandles();
    /// Goes from scaling to rotating to moving, and round again. Call it without any lock.
    virtual Result toggleManipulatorHandles();
    /// Puts the handles on the faces and corners, in a size that suits the box. Rings keep their own scale and get the
    /// box's on top, so `includeRotation` is for fresh ones only.
    virtual void applyScalingToHandles(Yx::Object* manipulator, bool includeRotation);

protected:
    virtual SmartPtr<_3BoxBaseAttrContainer> makeAttributes() const { return make<_3BoxBaseAttrContainer>(); }

    /// Draws faces and edges in the frame on top of the matrix stack.
    void draw3dObj(Draw3dInfo& info, const Mat4f& parentToEye);

    /// True when the message is from this node or from the object that it mirrors.
    bool concernsThisBox(const Yx::Notification& change) const;
    /// Unlike `getManipulatorCustom` it never makes one.
    SmartPtr<_3Object> findManipulator();

    /// Makes the manipulator and links it with the object, if that can be manipulated and has none yet.
    virtual void showManipulatorAfterSelect(Yx::Transform& object);
    virtual void announceDeselection(Yx::AppInterface& application) const;
    virtual Yx::ClippingBoxContainerConstraint getConstraint() const;

private:
    void onSelection(const Yx::Notification& change);
    void followSelection();
    void attachManipulator(Yx::Transform& object);
    void revealHandles(_3Object& manipulator);
    void drawEdges(iRender3D& renderer) const;

    std::atomic<bool> m_selected = false;
    Guarded<std::optional<UnitCube::Corners>> m_corners; ///< Of the last build that succeeded.
    Guarded<SmartPtr<Yx::ManipulatorObserver>> m_manipulatorToModelObserver, m_modelToManipulatorObserver;

    bool m_geometryBuilt = false;
    SubtreeDrawState m_subtreeState;
};

} // namespace Yx3d
