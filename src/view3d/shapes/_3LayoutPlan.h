#pragma once

#include "view3d/shapes/_3BoxBase.h"

#include <map>
#include <mutex>

namespace Yx {
class Bitmap;
class LayoutPlan;
} // namespace Yx

namespace Yx3d {

/// The placement of a layout plan, shared by its node in every view.
class _3LayoutPlanAttrContainer : public _3BoxBaseAttrContainer {
    KW_CLASS(_3LayoutPlanAttrContainer, _3BoxBaseAttrContainer)
};

/// A plan, such as a floor plan or a map, as a picture on the unit square of a box: x and y from -0.5 to 0.5 at z = 0.
/// The box places and scales it. The picture is cut into tiles of at most TEXTURE_SIZE pixels a side, each its own
/// texture; all nodes of one plan share the tiles, in every view. Requests work on any thread; the tiles are made,
/// drawn and released on a render thread.
class _3LayoutPlan : public _3BoxBase {
    KW_CLASS(_3LayoutPlan, _3BoxBase)
public:
    /// Handles as a pair of Yx::ManipulatorSupport kinds and ManipulatorHandle bits.
    struct HandleSet {
        unsigned kinds, handles;
        bool operator==(const HandleSet&) const = default;
    };
    static constexpr HandleSet FirstHandles{0x1100, 0x4044};
    /// After those of the kinds in `active`: scaling, rotating, moving and round again; none when none is active.
    static std::optional<HandleSet> nextHandles(unsigned active);

    /// A tile: its corners in the plan's frame, lower left, upper left, upper right, lower right.
    using Tile = std::array<Vec3f, 4>;
    /// The tiles of one plan, shared by its nodes.
    struct SharedTiles {
        int users = 0;
        std::vector<unsigned> textures; ///< GL names, in tile order.
    };

    static int TEXTURE_SIZE;
    /// Stands for a texture that could not be made.
    static constexpr unsigned NoTexture = 0x80000000;

    _3LayoutPlan();
    ~_3LayoutPlan() override;
    /// Loads the picture when asked to, and when the node joins a view.
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;

    bool isTransparent() const override { return false; }
    void rebuild() override;
    int draw3d(Draw3dInfo& info) override;
    SmartPtr<_3Object> getManipulator() override;
    Result toggleManipulatorHandles() override;

    /// For the host: the next frame loads the picture, or lets it go.
    void doLoadTextures();
    void doUnloadTextures();
    bool isTextured() const;
    std::vector<Tile> getTiles() const;
    /// Lets go of the tiles; the last node of a plan deletes them. On a render thread.
    void unrefTextures() override;

    /// A copy of the plan's entry; none without one.
    SharedTiles getTextureInfo() const;

protected:
    SmartPtr<_3BoxBaseAttrContainer> makeAttributes() const override { return make<_3LayoutPlanAttrContainer>(); }

private:
    SmartPtr<Yx::LayoutPlan> getPlan() const;
    void loadTextures(const iRender3D& renderer);
    void drawImage(iRender3D& renderer, const Mat4f& planToEye);
    void reportFailure(Result code, const Yx::LayoutPlan* plan) const;
    static unsigned createTexture(const Yx::Bitmap& image, int x, int y, int width, int height, bool mipmaps);

    /// Shared by all nodes, and taken after a node's own lock.
    struct Registry {
        std::mutex mutex;
        std::map<const Yx::LayoutPlan*, std::pair<SmartPtr<Yx::LayoutPlan>, SharedTiles>> plans;
    };
    static Registry& registry();

    std::atomic<bool> m_loadRequest = false, m_unloadRequest = false;
    mutable std::recursive_mutex m_lock; ///< Guards the tiles, and is held while they are used.
    std::vector<Tile> m_tiles;
    SmartPtr<Yx::LayoutPlan> m_sharedPlan; ///< Whose entry the tiles belong to.
};

} // namespace Yx3d
