#pragma once

#include "Renderer3D/BaseShaderProgram.h"
#include "base/OnScopeExit.h"
#include "view3d/scene/_3Object.h"
#include "view3d/viewer/RenderThreadDelete.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace cv {
class Mat;
}

namespace Tgx {
class Geometry;
class Material;
class Texture;
} // namespace Tgx

namespace Yx {
class Bitmap;
class Image;
class PointSet;
class PtSetObject;
class ScanDataInterf;
class SelectionEntry;
struct ViewSettings;
} // namespace Yx

namespace Yx3d {

class _3Spinner;

/// The panorama of one scan, seen from its scanner: the node of a quick view that stands for the scan. It shows the
/// preview that the scan carries at once and, once the points are loaded, a panorama that a job of its own computes
/// from them, with the distances that give it depth in a program that wants depth. The current 2D selection of the
/// scan lies over it. It draws one full-screen quad, which looks each pixel's direction up in its images.
///
/// The host's UI thread creates and updates it; notifications arrive on any thread; the images are made into textures,
/// and drawn, on the view's render thread only.
class _3SkySphere : public _3Object {
    KW_CLASS(_3SkySphere, _3Object)
public:
    /// Horizontal and vertical angle of a corner, as VelmoPolar3d has them.
    using CornerAngle = SVec2d<double>;
    enum CORNER_TYPE { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3 };
    using CornerAngels = std::array<CornerAngle, 4>;

    /// Where the images stand: 0 nothing shown, 1 the preview shown or the full images pending, 2 those are ready.
    enum ImageState : int { NoImage = 0, Pending = 1, Ready = 2 };

    _3SkySphere();
    ~_3SkySphere() override;

    /// A node for the scan; Result::NoScan and null for none. The settings are not used. The node follows the scan's
    /// messages, the distance range and the 2D selection, and shows the scan's objects once it is in a view.
    static std::pair<SmartPtr<_3SkySphere>, Result> create(Yx::PtSetObject* scan, const Yx::ViewSettings& settings,
                                                           float logoScale);

    void init(CreateType type, const Yx::AttrContainer* source) override;
    void init3d(OglViewer& view) override;
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;
    int draw3d(Draw3dInfo& info) override;

    /// Brings the images up to date: the preview, and a job for the full ones once the points are loaded. A scan
    /// without points or preview is loaded here. Result::Busy while another update runs, or once the images are
    /// ready, unless `wait`: then it waits for that update, and starts over.
    Result updateSkySphere(const Yx::ViewSettings& settings, bool wait);
    /// Loads the scan's points, unloading other scans while memory runs out; Result::OutOfMemory when none is left
    /// to unload. As the update does, and as the host does when the update asks it to load in the background.
    static Result loadScan(Yx::PtSetObject& scan);
    /// Until the update that runs now, with its job, has ended. Without a lock.
    void waitForUpdate();
    /// Whether the full images are shown, so that a pick finds the scan's directions.
    bool isReadyForPicking() const { return m_imageState == Ready; }
    int getImageState() const { return m_imageState; }
    const SmartPtr<_3Spinner>& getSpinner() const { return m_spinner; }
    /// Whether the distance image is made and gives the panorama depth.
    bool isDepthEnabled() const { return m_depthEnabled; }

    /// Lays the selection over the panorama when it is one of this scan's; null removes the overlay. Call it without
    /// the model lock. Throws std::exception when the scan's points stay locked.
    Result updateSelection(SmartPtr<Yx::SelectionEntry> selection);
    /// The same, where the overlay that is shown stays when the points cannot be read now; it logs why.
    void showSelection(SmartPtr<Yx::SelectionEntry> selection);

    /// The selection rectangle's corners, moved outwards by almost a step and across the seam as needed.
    static CornerAngels calcCornerAngles(const Rect& rect, const Yx::PointSet* pointSet);
    static CornerAngle calcCornerAngles(const Vec2i& position, CORNER_TYPE corner, const Yx::PointSet* pointSet,
                                        const SVec2d<double>& steps);
    /// Columns and rows of the scan's grid.
    static Vec2i calcScanSize(const Yx::ScanDataInterf* scanData);
    static void fillPixels(Rgba8* pixels, int count, const Rgba8& colour);

    /// Where a pixel with distance 0.0 looks for one, and what it gets when it finds none.
    static constexpr int FillRadius = 2;
    static constexpr float NoDistance = 100000.0f;
    /// For every pixel of 0.0: the smallest positive distance of its 5 × 5 neighbours in the image as it came.
    static void fillInvalidDistancesWithNeighborDistances(cv::Mat& distance);

    /// Scales both images down, in proportion, to a colour image no wider than `maxSize`; 0 sets no limit.
    static void fitToTextureSize(cv::Mat& colour, cv::Mat* distance, int maxSize);

    /// Over sub-ranges of [begin, end) on the TBB pool. Mode 1 leaves the threads' priority as it is; any other mode
    /// asks for a lower one, which this system cannot raise again, and so gives every thread the same.
    static void parallelFor(int begin, int end, const std::function<void(int, int)>& body, int mode);

protected:
    using Completion = Yx::OnScopeExit<std::function<void()>>;

    Result updateScanImages(const Yx::ViewSettings& settings, Completion onExit);
    void createCompensatedPanoramaImage(SmartPtr<Yx::PointSet> pointSet, SmartPtr<Yx::ScanDataInterf> scanData,
                                        SmartPtr<OglViewer> view);
    /// Builds the logo's material and quad, or takes those of the render thread's cache.
    void generateLogo();

private:
    SmartPtr<Yx::PtSetObject> scan() const;
    SmartPtr<OglViewer> viewOfScene() const;
    Result showPreview(Yx::PtSetObject& scan, Yx::PointSet& points);
    void startCompensatedJob(SmartPtr<Yx::PointSet> points, SmartPtr<OglViewer> view, Completion onExit);

    Result queuePanoramaTexture(SmartPtr<Yx::Bitmap> bitmap);
    Result queueCompensatedTextures(SmartPtr<Yx::Bitmap> bitmap, const cv::Mat& distance);
    Result queueSelectionTexture(SmartPtr<Yx::Image> image, const CornerAngels& corners);
    Result queueTask(std::function<void()> task);

    void followDistanceRange();
    void followSelection();
    /// Makes the images again, as a deletion leaves the scan's grid without some of its points.
    void followPoints();
    /// Builds below this node the nodes of the scan's children that have none yet: all of them once the node joins a
    /// view, the new ones later.
    void mirrorNewChildren(Yx::Object& scan);
    /// The scan's children that have no node below this one yet; none while the node shares its data with others.
    Yx::ObjectList findUnmirroredChildren(const Yx::Object& scan) const;
    /// Removes the nodes of the objects that have left the scan.
    void dropNodesOfFormerChildren(Yx::Object& scan);
    _3ObjectList findNodesOfFormerChildren(const Yx::Object& scan) const;
    SmartPtr<Yx::Image> paintSelection(const Yx::SelectionEntry& selection, const Rect& rect, Vec2i size) const;

    /// Each made on the render thread, with a copy of the deleter.
    std::shared_ptr<Tgx::Texture> m_panoramaTexture, m_panoramaDepthTexture, m_selectionTexture;
    std::optional<FullScreenQuadShaderProgram> m_shaderProgram;
    Vec4f m_selectionLimits; ///< Of the selection texture. Render thread.
    std::shared_ptr<Tgx::Material> m_logoMaterial;
    std::shared_ptr<Tgx::Geometry> m_logoGeometry;
    std::optional<RenderThreadDelete> m_renderThreadDelete;

    std::mutex m_updateMutex;
    std::condition_variable m_updateFinished;
    bool m_updateRunning = false; ///< Under m_updateMutex.
    std::atomic<bool> m_cancelRequested = false;
    std::atomic<int> m_imageState = NoImage;
    float m_logoScale = 1;
    SmartPtr<_3Spinner> m_spinner;
    SmartPtr<OglViewer> m_viewer; ///< Set on the render thread.
    std::atomic<bool> m_depthEnabled = false;
};

} // namespace Yx3d
