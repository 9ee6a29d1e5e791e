#pragma once

#include "geometry/Box.h"
#include "model/Object.h"
#include "view3d/Yx3d.h"

namespace Yx {
class BaseViewer;
struct OOBBox;
} // namespace Yx

namespace Yx3d {

class _3DataContainer;
class _3Object;
class _3Root;
class Draw3dInfo;
class NodeList;
class OglViewer;

using _3ObjectVisitor = GeneralVisitor<_3Object*>;
using _3ObjectList = Yx::MutableObjectList<_3Object>;

/// A node of a 3D scene. Each data-model object owns one, its aspect; every view shows a copy that shares the
/// aspect's containers. Changed under the scene lock; drawn on the render thread.
class _3Object : public Yx::Object {
    KW_CLASS(_3Object, Yx::Object)
public:
    static constexpr Yx::FieldDefinition<_3DataContainer> Data{0, "data"};
    YX_FIELDS(Data)

    static constexpr unsigned NoSubObject = 0xFFFFFFFF;

    _3Object();
    ~_3Object() override;
    void init(CreateType type, const Yx::AttrContainer* source) override;
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;

    _3DataContainer* data() const;
    void setData(_3DataContainer* container);

    // Its place in the model and in a view

    Yx::Object* get3dAspect() const override { return const_cast<_3Object*>(this); }
    /// The data-model object that this node mirrors.
    virtual SmartPtr<Yx::Object> getCorrespondingYXObject() const;
    virtual void setCorrespondingYXObject(Yx::Object* object);
    /// True for an aspect, false for a view's copy.
    bool isInMainTree() const;
    void setInMainTree(bool inMainTree);
    /// The other nodes that share this node's data.
    virtual _3ObjectList extractSharedObjects() const;

    virtual _3Root* find3Root() const;
    bool isIn3Tree() const override { return find3Root() != nullptr; }
    /// The view that shows this node, or null.
    OglViewer* findViewer() const;
    SmartPtr<Yx::BaseViewer> findBaseViewer() const;
    /// Asks this node's view for a new frame; an invisible node only with `force`.
    bool update3dViewer(bool force);

    // Drawing. The hooks return Visit bits.

    /// Called once, with the view's context current, before the node is first drawn.
    virtual void init3d(OglViewer& viewer);
    bool isInit3d() const;
    virtual int draw3dPrepare(Draw3dInfo&) { return Visit::Continue; }
    virtual int draw3d(Draw3dInfo& info);
    virtual int draw3dDone(Draw3dInfo&) { return Visit::Continue; }
    virtual int traverseVisitor(_3ObjectVisitor& visitor, Walk walk);
    virtual int traverseList(Draw3dInfo& info, NodeList* list, bool topGeometryHidden);
    virtual void unrefTextures() {}

    // Visibility

    /// Whether the node is drawn in the current pass.
    virtual bool isVisible(const Draw3dInfo& info) const;
    virtual void setVisible(bool visible);
    virtual bool getVisibleFlg() const;
    virtual bool isTransparent() const { return false; }
    /// False when the node was hidden by itself; a node that its layer hides still shows its children.
    bool drawChildren() const;
    /// Follows the layers, if they have changed since the last frame.
    void updateVisibilityFlgs(Draw3dInfo& info);
    virtual bool isHighlighted() const;
    virtual void setHighlighted(bool highlighted);

    // Extent

    /// Of this node alone, in its own frame.
    virtual Yx::Box getBBox() const { return {}; }
    /// With the descendants, in its own frame.
    Yx::Box getLocalBBox() const;
};

} // namespace Yx3d
