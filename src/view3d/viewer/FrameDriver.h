#pragma once

#include "view3d/viewer/OglViewer.h"

namespace Yx {
class GlContext;
}

namespace Yx3d {

class _3ModelContext;

/// All that a view has in one GL context, and the frames that it draws with it: the first scene, the navigation aids,
/// the secondary scene, the overlays, and the swap. Made, used and destroyed on the render thread.
class OglViewer::FrameDriver {
public:
    FrameDriver(OglViewer& view, Draw3dInfo& info, std::unique_ptr<Yx::GlContext> context);
    ~FrameDriver();

    /// Checks the driver, and gives the renderer its state, lights and fonts. Nothing else works until it succeeds.
    Result setUp();
    /// Also follows a change of the window's size.
    bool makeCurrent();
    RenderTargets& targets() const { return *m_targets; }
    ScenePasses& passes() const { return *m_passes; }

    void renderAll();
    void renderRefinement();
    /// The secondary scene alone, over the screen grabber's picture.
    void renderSecondary();
    /// Copies what the window shows into the screen grabber.
    void grabWindow();
    /// The last picture shown, once more; no frame is drawn.
    bool showLastPictureAgain();
    /// Draws the candidates in selection mode, which leaves the picture as it is.
    PickDescriptor pick(const Yx::SelectionList& candidates, Vec2i pixel, bool refine);

private:
    /// What one frame draws. Either scene may be missing.
    struct SceneDescriptor {
        SmartPtr<_3Root> firstScene, secondScene;
    };

    void drawScene(bool withFirstScene);
    void readHostSettings();
    void followViewSize();
    bool drawScenes(const SceneDescriptor& scenes, _3ModelContext& context);
    void present(bool layersWereDirty);

    bool drawFirstScene(_3Root& scene, _3ModelContext& context);
    void prepareNodes(_3Root& scene);
    void chooseIncrementalRendering(const _3ModelContext& context, bool stereo);
    bool drawEye(_3Root& scene, _3ModelContext& context, bool keepPicture);
    void runFramebufferGrabbers();
    bool drawSecondScene(_3Root& scene, int flags);

    /// The screen grabber's texture while it is active.
    SmartPtr<_3Texture> getKeptPicture() const;
    void drawFullScreenTexture(_3Texture& texture);
    void drawCompass(_3Root& scene);
    void drawNavigationCircle();
    void drawOverlays(int flags);
    void drawRotationPoint();

    OglViewer& m_view;
    Draw3dInfo& m_info;
    iRender3D& m_renderer;
    const std::unique_ptr<Yx::GlContext> m_context;
    std::unique_ptr<RenderTargets> m_targets;
    std::unique_ptr<ScenePasses> m_passes;
    Vec2i m_frameSize; ///< Of the last frame.
};

} // namespace Yx3d
