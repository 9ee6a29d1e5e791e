#pragma once

#include "view3d/grid/_3GridContainers.h"

namespace Yx {
class LayerManager;
}

namespace Yx3d {

class Camera;

/// A plane that carries a drawn grid of lines and labels, to read off coordinates on a surface, before the camera
/// or anywhere in space. Position, Normal and Rotation are read in the attachment frame of its parent, so a grid
/// follows what it is attached to; moved to another parent, it keeps its place in the world.
///
/// A grid is either stored, an object of the model whose 3D counterpart is a copy of it, or the default grid of a
/// scene root, which lives only in that view and is never saved. Changed under the scene lock and the model lock;
/// drawn on the render thread.
class _3Grid : public _3Plane {
    KW_CLASS(_3Grid, _3Plane)
public:
    /// How the grid was placed last.
    enum AttachState : int32_t {
        Created = 0,
        ToCamera = 1,
        AtPoint = 2,
        OnSurface = 3,
        OnPickedPoints = 4,
        ToObject = 5
    };

    /// "Grid": a stored grid is named after its object with this.
    static const String name_postfix;
    static inline std::atomic<int64_t> instanceCount = 0;

    _3Grid();
    ~_3Grid() override;
    void init(CreateType type, const Yx::AttrContainer* source) override;
    void initRead() override;
    /// A grid goes with its object, or is the view's own: it is hidden or shown, not deleted.
    bool isDeletableByUser() const override { return false; }
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;

    _3GridDataContainer* getGridDataContainer() const { return dynamicCast<_3GridDataContainer>(data()); }
    _3GridAttrContainer* getGridAttrContainer() const;
    _3GridStyle* getGridStyle() const;

    // Placement

    /// In the parent's frame, through its attachment frame. Nothing without attributes.
    std::optional<Mat4d<double>> getDTrafoOut() const override;
    std::optional<Mat4d<double>> getDTrafoIn() const override;
    /// Float copies, kept until the placement changes.
    const Mat4f& getTrafoOut() const;
    const Mat4f& getTrafoIn() const;
    /// Drops those copies.
    void globTrafoChanged() override;
    void adjustToKeepGlobalCoord(const Yx::Object* previousParent) override;
    /// Main cells along each axis.
    SVec2d<double> getResolutionRatios() const;

    AttachState getAttachedTo() const { return m_attachState; }
    void setAttachTo(AttachState state) { m_attachState = state; }

    // Drawing and picking

    int draw3d(Draw3dInfo& info) override;
    int draw3dDone(Draw3dInfo& info) override;
    Yx::Box getBBox() const override;
    unsigned getNumRenderObjects() const override;
    /// A grid of a view, on no layer, is picked as itself, not as its parent.
    _3Object* matchPickResult(_3Object* picked, unsigned index) override;

    // What the style keeps between frames. Under the scene lock.

    BaseNode* getStyleCache_unsafe(const _3GridStyle* style) const;
    void setStyleCache_unsafe(const _3GridStyle* style, BaseNode* cache);
    void invalidateStyleCache() const;
    /// Of every grid that holds the container.
    static void invalidateStyleCache(const _3AttrContainer* container);

    // The default grid of a scene root, stored grids and placement

    static const String& defaultGridName();
    /// Below the camera first, then below the root.
    static _3Grid* getDefaultInstance(_3Root* root, bool create);
    static void setDefaultInstanceVisible(_3Root* root, bool visible);
    static bool isDefaultInstanceVisible(_3Root* root);
    /// NoLayer when there is none and it is not to be made.
    static int getGridLayerID(Yx::LayerManager* layers, bool create);
    /// The object's grid among its children: of those named with "Grid", the one with the highest number.
    static _3Grid* lookupObjectGrid(Yx::Object* object, _3Root* root);
    /// A stored grid for the object, or for the model's root.
    static _3Grid* createGridTo(Yx::Object* object, bool showInView);
    /// The name of a new stored grid of the object: its own name followed by "Grid".
    static String storedGridName(Yx::Object& object);

    /// Moves the grid below the target, or the nearest ancestor of it that takes the grid.
    bool attachGridTo3Object(_3Object* target, bool resetPlacement);
    bool attachGridToStoreDepthRoot();
    /// `point` and `normal` in the scene root's frame.
    bool attachGridToPoint(const Vec3f& point);
    bool attachGridToSurface(const Vec3f& point, const Vec3f& normal, const bool& oneClick);
    /// A stored copy of this grid, on the grid layer; this grid itself when it is stored already.
    _3Grid* storeInWorkspace(bool independent);
    bool switchGridStyle(const String& styleName, bool resetExtents);

protected:
    std::string_view getPropertiesDialog() const override { return "_3DlgGridProperties"; }
    /// The view's own grid is just "Grid"; a stored one goes by its name.
    String getPropertiesTitle() const override;

private:
    /// The frame that a parent offers to the grids below it.
    static bool calcAttachmentTrafoOut(Mat4d<double>& frame, const Yx::Object* object);
    /// From the parent's frame to the world, through its attachment frame.
    static Mat4d<double> parentFrameInWorld(const Yx::Object* parent);
    void touchPlacementAndStyle();
    std::optional<Mat4d<double>> placement(bool out) const;

    mutable SpinLock m_cacheLock;
    mutable const _3GridStyle* m_styleCacheOwner = nullptr;
    mutable SmartPtr<BaseNode> m_styleCache;
    mutable Mat4f m_trafoOutCache, m_trafoInCache;
    mutable std::atomic<bool> m_trafoCachesValid = false;
    std::atomic<AttachState> m_attachState = Created;
};

/// The rotation part of `m` becomes the turn of the unit vector `from` onto `to`. Returns the angle.
double calcRotationBetweenVectors(Mat4d<double>& m, const Vec3d<double>& from, const Vec3d<double>& to);

} // namespace Yx3d
