#pragma once

#include "view3d/shapes/_3BoxBase.h"

namespace Yx {
class ClippingBox;
}

namespace Yx3d {

class _3LabelObject;

/// Adds what decides the colour of a clipping box. Any thread.
class _3ClippingBoxAttrContainer : public _3BoxBaseAttrContainer {
    KW_CLASS(_3ClippingBoxAttrContainer, _3BoxBaseAttrContainer)
public:
    void init(CreateType type, const Yx::AttrContainer* source) override;
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;
    /// Takes the state of the box and the application's switch, now and whenever they change.
    void follow(const Yx::ClippingBox& box);

    /// The box clips, and the application lets it.
    bool getBoxEnabled() const { return m_enabled && m_globalClipping; }
    /// A Yx::ClippingBox::ClippingMode.
    int getClippingMode() const { return m_clippingMode; }

private:
    void takeStateOf(const Yx::ClippingBox& box);

    std::atomic<bool> m_enabled = false, m_globalClipping = false;
    std::atomic<int> m_clippingMode = 0;
};

/// Shows a Yx::ClippingBox, with its name on a label; the clipping itself is done by the point display. Its vertices
/// carry the transformation, so it does not place its children.
class _3ClippingBox : public _3BoxBase {
    KW_CLASS(_3ClippingBox, _3BoxBase)
public:
    _3ClippingBox();
    ~_3ClippingBox() override;
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;

    _3ClippingBoxAttrContainer* getBoxAttrContainer() const
    {
        return dynamicCast<_3ClippingBoxAttrContainer>(getAttrContainer());
    }
    /// For a box that is only proposed: it is red and gets no label. Set it before the box enters a scene.
    void setDrawPreviewFlag(bool preview) { m_drawPreview = preview; }
    virtual Color defineColor() const;

    void rebuild() override { updateGeometry(*getDTrafoOut(), defineColor()); }
    int draw3d(Draw3dInfo& info) override;

protected:
    SmartPtr<_3BoxBaseAttrContainer> makeAttributes() const override { return make<_3ClippingBoxAttrContainer>(); }
    void showManipulatorAfterSelect(Yx::Transform& object) override;
    void announceDeselection(Yx::AppInterface& application) const override;
    Yx::ClippingBoxContainerConstraint getConstraint() const override;

private:
    void updateLabel(Yx::Message message);

    std::atomic<bool> m_drawPreview = false;
    SmartPtr<_3LabelObject> m_label; ///< From when the box joins a scene. Under the model lock.
};

} // namespace Yx3d
