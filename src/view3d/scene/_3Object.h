#pragma once

#include "base/Result.h"
#include "geometry/Box.h"
#include "model/Object.h"
#include "view3d/Yx3d.h"

#include <unordered_map>

namespace Yx {
class BaseViewer;
class DlgBase;
struct OOBBox;
} // namespace Yx

namespace Yx3d {

class _3Appearance;
class _3AttrContainer;
class _3DataContainer;
class _3GeoContainer;
class _3Geometry;
class _3Object;
class _3Root;
class Draw3dInfo;
class NodeList;
class OglViewer;
struct TextureMappingParams;

using _3ObjectVisitor = GeneralVisitor<_3Object*>;
using _3ObjectList = Yx::MutableObjectList<_3Object>;

/// The handles that a manipulator can have.
namespace ManipulatorHandle {
enum : unsigned {
    RotateX = 0x2,
    ScaleX = 0x4,
    RotateY = 0x20,
    ScaleY = 0x40,
    RotateZ = 0x200,
    ScaleZ = 0x400,
    MoveXY = 0x1000,
    RotateZBroad = 0x2000,
    ScaleProportional = 0x4000,
    MoveXZ = 0x10000,
    MoveYZ = 0x100000,
    AllMoves = 0x111111,
};
}

/// What fitting and export need to know of a node, in its own frame.
struct FittedShape {
    enum Kind { None, Sphere, Pipe, Cone, Box, Plane, Mesh };

    Kind kind = None;
    Vec3f dimensions{}; ///< A box's size; length and radius of a pipe or a cone; 0 and the radius of a sphere.
};

/// A node of a 3D scene. Each data-model object owns one, its aspect; every view shows a copy that shares the
/// aspect's containers. Changed under the scene lock and drawn on the render thread; the flags work on any thread.
class _3Object : public Yx::Object {
    KW_CLASS(_3Object, Yx::Object)
public:
    static constexpr Yx::FieldDefinition<_3DataContainer> Data{0, "data"};
    YX_FIELDS(Data)

    static constexpr unsigned NoSubObject = 0xFFFFFFFF;
    static constexpr size_t NoMatch = ~size_t(0);

    _3Object();
    ~_3Object() override;
    /// Follows the data model. Overrides call it with their own model lock released.
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;
    bool rmChild(Yx::Object* child) override;
    size_t rmChildren(const Yx::ObjectList& children) override;
    /// A view's copy goes by the name of what it mirrors.
    String getDisplayName() const override;
    /// Through the model's data pool.
    Vec2i lookupToken(const Yx::AttrContainer* field) const override;
    Yx::AttrContainer* lookupField(Vec2i poolId) const override;

    // What it holds. Each is null when the data container is missing or has no such thing.

    _3DataContainer* data() const;
    /// Null changes nothing.
    void setData(_3DataContainer* container);
    _3AttrContainer* getAttrContainer() const;
    _3GeoContainer* getGeoContainer() const;
    _3Geometry* getGeometry() const;
    _3Appearance* getAppearance() const;
    /// Gives `copy`, a shared duplicate of this node, an empty geometry of its own to tessellate for its view.
    /// Appearance and attributes stay shared, and the two still find each other. False without a geometry container.
    bool createViewDependentContainerData(_3Object& copy) const;

    // Its place in the model and in a view

    Yx::Object* get3dAspect() const override { return const_cast<_3Object*>(this); }
    /// The data-model object that this node mirrors.
    virtual SmartPtr<Yx::Object> getCorrespondingYXObject() const;
    virtual void setCorrespondingYXObject(Yx::Object* object);
    /// The position of the first child that mirrors `object`, or NoMatch. Constant time while no child is removed.
    size_t lookupMatchToChildRef(const Yx::Object* object) const;
    /// True for an aspect and for any new node, false for a view's copy.
    bool isInMainTree() const { return is(InMainTree); }
    void setInMainTree(bool inMainTree) { turn(InMainTree, inMainTree); }
    /// Marks what belongs to the view's own furniture.
    bool getSystemFlg() const { return is(System); }
    void setSystemFlg(bool system) { turn(System, system); }
    /// The other nodes that share this node's data.
    virtual _3ObjectList extractSharedObjects() const;

    /// Told that the transformation of the node, or of one above it, has changed.
    virtual void globTrafoChanged() {}
    /// Tells the node and all below it.
    void informGlobTrafoChanged()
    {
        for (const auto& node : collect<_3Object>())
            node->globTrafoChanged();
    }

    virtual _3Root* find3Root() const;
    bool isIn3Tree() const override { return find3Root() != nullptr; }
    /// From this node's frame to global coordinates. In a view's tree that is the way to its scene root and the root's
    /// placement of the part that the view shows; the model's objects above the root (the views' folder and the model
    /// itself) do not count again, since that placement already holds them. Outside a tree, the way through the
    /// parents. Under the model lock.
    Mat4d<double> calcTrafoToGlobal() const;
    /// The view that shows this node, or null. Good while the model lock or the scene lock is held.
    OglViewer* findViewer() const;
    /// The same for a caller without either lock.
    SmartPtr<OglViewer> retainViewer() const;
    SmartPtr<Yx::BaseViewer> findBaseViewer() const;
    /// Asks this node's view for a new frame. Without `force` it only starts one that a block has left pending, so a
    /// visible change needs true.
    bool update3dViewer(bool force);

    // Drawing. The hooks return Visit bits.

    /// Called once, with the view's context current, before the node is first drawn.
    virtual void init3d(OglViewer&) { turn(Initialised, true); }
    bool isInit3d() const { return is(Initialised); }
    virtual int draw3dPrepare(Draw3dInfo&) { return Visit::Continue; }
    virtual int draw3d(Draw3dInfo& info);
    /// Pops what `pushMatrix` pushed.
    virtual int draw3dDone(Draw3dInfo& info);
    virtual int traverseVisitor(_3ObjectVisitor& visitor, Walk walk);
    /// True for a node that such a walk visits after its siblings, also those that were added later.
    virtual bool comesLast() const { return false; }
    /// The paths from the scene nodes among `selection` up to this node.
    SmartPtr<NodeList> createNodeList(const Yx::SelectionList& selection) const;
    /// Draws this node and the listed paths below it. With `topGeometryHidden`, only the ends show their geometry.
    virtual int traverseList(Draw3dInfo& info, NodeList* list, bool topGeometryHidden);
    virtual void unrefTextures() {}
    /// Gives the geometry the texture coordinates that suit its shape, scaled and shifted by `params` if there are any.
    virtual void addDefaultTextureCoordinates(const TextureMappingParams* /*params*/) {}

    // Visibility

    /// Whether the node is drawn in the current pass.
    virtual bool isVisible(const Draw3dInfo& info) const;
    virtual void setVisible(bool visible);
    virtual bool getVisibleFlg() const { return is(Visible); }
    virtual void setVisibleFlg(bool visible) { turn(Visible, visible); }
    bool getVisibleGeometryFlg() const { return is(VisibleGeometry) && !is(GeometryHeldBack); }
    void setVisibleGeometryFlg(bool visible) { turn(VisibleGeometry, visible); }
    bool getVisibleLayerFlg() const { return is(VisibleLayer); }
    bool getVisibleNameFlg() const { return is(VisibleName); }
    /// A node that blends by a see-through material is drawn over what is behind it, which must be there first.
    virtual bool isTransparent() const;
    /// False when the node was hidden by itself; a node that its layer hides still shows its children.
    bool drawChildren() const { return is(Visible) || !is(OwnVisibility); }
    /// Lets the node's own flag decide what shows, or else its layer's.
    virtual void updateVisibilityFlgs(bool own);
    /// Follows the layers, if they have changed since the last frame.
    void updateVisibilityFlgs(Draw3dInfo& info);
    /// Reads the state of the node's layer in its view; with `force` it takes effect even when it has not changed.
    virtual void updateVisibleLayerFlg(bool force);

    // Selection and picking

    /// Whether the node shows as selected; not while a pick holds that back.
    virtual bool isHighlighted() const { return is(Highlighted) && !is(HighlightHeldBack); }
    bool isHighlighted(unsigned subObject) const { return _3Object::isHighlighted() && subObject == m_subObjectId; }
    /// What the selection has last said, also while a pick holds it back.
    bool getHighlightedFlg() const { return is(Highlighted); }
    virtual void setHighlighted(bool highlighted) { turn(Highlighted, highlighted); }
    /// For a pick, which must not hit what a selected node adds to its looks. The flag itself stays, so a selection
    /// that changes meanwhile keeps its effect.
    void holdBackHighlight(bool held) { turn(HighlightHeldBack, held); }
    void setSubObjectId(unsigned subObject) { m_subObjectId = subObject; }
    /// Has a wire box drawn around a highlighted node, once the frame's scene is drawn. `matrix` leads from its
    /// parent's frame to the world.
    virtual void visualizeSelection(const Mat4f& matrix, Draw3dInfo& info);
    /// Draws the boxes that nodes have asked for so far in the frame, over what it shows.
    static void drawSelectionOutlines(Draw3dInfo& info);
    /// A new appearance: the selected look of the given one. Null for null.
    virtual SmartPtr<_3Appearance> setSelectionAppearance(_3Appearance* appearance);
    /// How many pick names the node takes.
    virtual unsigned getNumRenderObjects() const { return getGeometry() ? 1 : 0; }
    /// The node that a hit on `picked` stands for; null when that is none of this node's business.
    virtual _3Object* matchPickResult(_3Object* picked, unsigned index);
    /// For what is drawn in screen space: whether it covers that pixel.
    virtual bool hit2d(Vec2i /*pixel*/, OglViewer*) const { return false; }
    /// The point, in global coordinates, by which the nodes that cover one pixel are ordered, the nearest to the eye
    /// first; the picker takes the first. A node without one never comes before another. Under the model lock.
    virtual std::optional<Vec3d<double>> getHit2dPosition() const { return std::nullopt; }
    /// Whether `a` comes before `b` in that order, seen from `eye`. An object that is not a node has no position.
    static bool isNearerHit2d(const Yx::Object* a, const Yx::Object* b, const Vec3d<double>& eye);

    // Labels, about 12 pixels a character. Positions are in camera coordinates, and `matrix` leads there.

    /// Centred below `position`.
    void drawText(Draw3dInfo& info, const Vec3f& position, const String& text);
    void drawObjName(Draw3dInfo& info, const Vec3f& position) { drawText(info, position, getDisplayName()); }
    void drawObjNameBelow(Draw3dInfo& info, const Mat4f& matrix) { drawTextBelow(info, matrix, getDisplayName()); }
    /// Below the node's box, centred on it.
    void drawTextBelow(Draw3dInfo& info, const Mat4f& matrix, const String& text);
    /// Draws the node's geometry with its name across it.
    void drawLabledObject(Draw3dInfo& info, const Mat4f& matrix, _3Appearance* appearance);

    // Extent

    /// Of this node alone, in its own frame.
    virtual Yx::Box getBBox() const { return {}; }
    /// What counts when the whole scene is framed. A marker of constant screen size is only its origin.
    virtual Yx::Box getSceneBBox() const { return getBBox(); }
    virtual FittedShape getFittedShape() const { return {}; }
    /// With the descendants, in its own frame.
    Yx::Box getLocalBBox() const;
    /// With the descendants, in the parent's frame; in the scene's when `parent` is the node's own parent, whose
    /// transformations lead from that frame to the scene's (any other node, the scene root too, puts the box where its
    /// own transformations would take it). Where there is nothing, the cube from -1 to 1.
    virtual Yx::Box getTotalBBox(Yx::Object* parent = nullptr, bool visibleOnly = true);
    /// Fits `box` around the triangles of the subtree; without any it stays as it is.
    void calcOOBBox(Yx::OOBBox& box);

    // Reference objects: what a node shows besides the object that it mirrors. It leaves when one of them does.

    virtual unsigned getNumRefObjects() const { return 0; }
    virtual SmartPtr<Yx::Object> getRefObject(unsigned /*index*/) const { return nullptr; }
    virtual bool isRefObject(const Yx::Object*) const { return false; }
    /// These two only make and break the link, and return false. A node that keeps references overrides all six.
    virtual bool addRefObject(Yx::Object* object);
    virtual bool rmRefObject(Yx::Object* object);
    virtual int rmAllRefObjects() { return 0; }

    // The manipulator, which the model context keeps. It is made on demand.

    /// With the handles for moving.
    virtual SmartPtr<_3Object> getManipulator();
    /// With whatever handles it has.
    virtual SmartPtr<_3Object> getManipulatorCustom();
    virtual void removeManipulator();
    /// Adds those of the ManipulatorHandle bits whose Yx::ManipulatorSupport is in the mask and in the node's flags.
    virtual Result addManipulatorHandles(unsigned supportMask, unsigned handleMask);
    virtual void removeAllManipulatorHandles();
    virtual bool areManipulatorsOnlyForRegistration() const { return is(OnlyForRegistration); }
    virtual void setManipulatorsOnlyForRegistraion(bool only) { turn(OnlyForRegistration, only); }

    /// Whether Message::OpenProperties opens a dialog for the node, so that an entry for it can be offered.
    virtual bool hasPropertiesDialog() const { return !getPropertiesDialog().empty(); }
    /// True for the point set and the octree display, which are visible in the pass of the scan points.
    virtual bool drawsScanPoints() const { return false; }

protected:
    /// For `draw3d`: puts `local` on top of the matrix stack, until `popMatrix` or this class's `draw3dDone`.
    void pushMatrix(Draw3dInfo& info, const Mat4f& local);
    /// The same with the node's own transformation, if it has one.
    void pushMatrix(Draw3dInfo& info);
    /// Does nothing when nothing was pushed.
    void popMatrix(Draw3dInfo& info);

    /// What `visualizeSelection` frames in the current pass, in the node's frame; empty for no frame.
    virtual Yx::Box getSelectionBox(const Draw3dInfo& info) const;

    /// The class of the dialog that Message::OpenProperties opens for the node; empty for none.
    virtual std::string_view getPropertiesDialog() const { return {}; }
    /// Called before that dialog shows.
    virtual void setUpPropertiesDialog(Yx::DlgBase&) const {}
    /// The title of that dialog: the name of what the user sees, or for a thing without a name its kind in words.
    virtual String getPropertiesTitle() const;
    /// Opens that dialog on the UI thread, bound to this node.
    Yx::ExecReturn onOpenProperties(const Yx::Notification& change);

    bool announcesChildren() const override { return isInMainTree() && !isIn3Tree(); }

private:
    friend class ChildMirror;
    friend class PathDrawer;

    /// The position of the first child that mirrors each object. Children are only ever appended, so it is extended
    /// as they come, and started over after a removal.
    struct ChildIndex {
        std::unordered_map<const Yx::Object*, size_t> positions;
        size_t numIndexed = 0;
    };

    enum Flag : uint16_t {
        Visible = 1 << 0,
        VisibleGeometry = 1 << 1,
        VisibleLayer = 1 << 2,
        VisibleName = 1 << 3,
        OwnVisibility = 1 << 4, ///< Visible was set for the node, and not taken from its layer.
        Highlighted = 1 << 5,
        GeometryHeldBack = 1 << 6,
        InMainTree = 1 << 7,
        System = 1 << 8,
        Initialised = 1 << 9,
        OnlyForRegistration = 1 << 10,
        ChildIndexStale = 1 << 11,
        AdditionsQueued = 1 << 12,
        RemovalsQueued = 1 << 13,
        HighlightHeldBack = 1 << 14,
    };

    bool is(Flag flag) const { return m_flags & flag; }
    /// Returns what the flag was.
    bool turn(Flag flag, bool on) const
    {
        return flag & (on ? m_flags.fetch_or(flag) : m_flags.fetch_and(uint16_t(~flag)));
    }

    Yx::ExecReturn onAction(const Yx::Notification& change);
    Yx::ExecReturn onRemove(const Yx::Notification& change);
    void onMessage(const Yx::Notification& change);
    /// Message::ToggleScan: shows the scans of this node when they are hidden, and hides them when they are shown.
    void toggleScans();
    void onLayerChanged(Yx::Object& holder);

    mutable std::atomic<uint16_t> m_flags = InMainTree;
    std::atomic<unsigned> m_subObjectId = NoSubObject;
    size_t m_pushedDepth = 0; ///< The size of the matrix stack with this node's matrix on top.
    mutable SpinLock m_correspondingLock;
    SmartPtr<Yx::Object> m_corresponding;
    mutable std::unique_ptr<ChildIndex> m_childIndex; ///< Under the model lock.
};

} // namespace Yx3d
