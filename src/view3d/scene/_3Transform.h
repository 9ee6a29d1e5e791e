#pragma once

#include "view3d/scene/SubtreeDrawState.h"
#include "view3d/scene/_3TransformData.h"

namespace Yx3d {

/// A node that places its children. Every view's copy shares one _3TransformData.
/// Changed under the scene lock; drawn on the render thread.
class _3Transform : public _3Object {
    KW_CLASS(_3Transform, _3Object)
public:
    /// Without a transform as the source, the node gets data of its own, with the identity.
    void init(CreateType type, const Yx::AttrContainer* source) override;
    bool isMatchingChild(const Yx::Object* child) const override;

    /// Null when the node was given other data. Its matrix then reads as the identity and cannot be set.
    _3TransformData* getTransformData() const { return dynamicCast<_3TransformData>(getAttrContainer()); }

    /// From this node's frame to its parent's, and back.
    Mat4f getTrafoOut() const;
    Mat4f getTrafoIn() const;
    void setTrafoOut(const Mat4f& matrix, const Yx::Sender& sender = {});
    void setTrafoIn(const Mat4f& matrix);
    std::optional<Mat4d<double>> getDTrafoOut() const override;
    std::optional<Mat4d<double>> getDTrafoIn() const override;
    void setDTrafoOut(const Mat4d<double>& trafo, const Yx::Sender& sender = {}) override;
    virtual Vec3f transform(const Vec3f& point) const { return getTrafoOut().transformPoint(point); }

    virtual bool drawObjectOrChildren() const { return drawChildren(); }
    int draw3d(Draw3dInfo& info) override;
    int draw3dDone(Draw3dInfo& info) override;
    /// Draws the box around the subtree in white, with OpenGL's current matrices taken as the parent's frame.
    void drawBBox();

protected:
    std::string_view getPropertiesDialog() const override { return "_3DlgTransformProperties"; }
    void setUpPropertiesDialog(Yx::DlgBase& dialog) const override;

    /// Draws the selection mark, and gives the subtree its selected look.
    virtual void drawHighlight(Draw3dInfo& info);

private:
    SubtreeDrawState m_subtreeState;
};

} // namespace Yx3d
