#pragma once

#include "geometry/Box.h"
#include "view3d/viewer/OglViewer.h"

#include <optional>
#include <span>

namespace Yx3d {

/// Scan points as a view draws them, in a rectangle of its pixels (counted from the bottom); see
/// `DepthBufferSelector::drawScanDots`.
class ScanDots {
public:
    ScanDots(SmartPtr<Camera> camera, Vec2i viewSize, const Rect& pixels);

    /// As a depth buffer holds it, from -1 at the near plane to 1 at the far one; 1 where no dot is drawn.
    float depthAt(Vec2i pixel) const;
    /// The scan point of the dot drawn at the pixel, in the view's coordinates; none where no dot is.
    std::optional<Vec3f> pointAt(Vec2i pixel) const;
    /// The scan points of the dots drawn, each once, in the view's coordinates.
    std::vector<Vec3f> seen() const;
    /// Draws a point, in the view's coordinates, as a dot of that radius in pixels.
    void draw(const Vec3f& point, int dotRadius);

private:
    struct Pixel {
        Vec2i at;
        float depth;
    };
    std::optional<Pixel> pixelOf(const Vec3f& point) const;

    SmartPtr<Camera> m_camera;
    Mat4f m_toCamera;
    Vec3f m_eye, m_ahead;
    Vec2i m_viewSize;
    Rect m_pixels;
    struct Dot {
        float depth;
        Vec3f point;
    };
    std::vector<std::optional<Dot>> m_dots;
};

/// Finds the 3D points under pixels in the depths of a view's latest frame. From `beginUsage` to `endUsage` the view
/// reads back the depths of every frame for it.
///
/// For one thread at a time. A read may have to wait for a frame, which it cannot under the model lock or the view's
/// scene lock: it then finds nothing. Points are in the scene's coordinates unless their name says otherwise.
class DepthBufferSelector : public BaseNode {
    KW_CLASS(DepthBufferSelector, BaseNode)
public:
    static constexpr int RADIUS_SMALL = 5;
    static constexpr int RADIUS_LARGE = 50;
    /// Of that many filled pixels closest to the cursor, the one nearest to the eye is chosen.
    static constexpr size_t MAX_AMOUNT_OF_POINTS_TO_CHECK = 10;

    DepthBufferSelector() = default;
    DepthBufferSelector(const DepthBufferSelector&) = delete;
    ~DepthBufferSelector() override { endUsage(); }

    /// With `pointsOnly` it sees the scan points and nothing else. Ends an earlier use.
    void beginUsage(SmartPtr<OglViewer> viewer, bool pointsOnly);
    /// These two do nothing while it is in use with that view.
    void beginUsageIfNecessary(SmartPtr<OglViewer> viewer, bool pointsOnly);
    void updateOglViewer(SmartPtr<OglViewer> viewer, bool pointsOnly) { beginUsageIfNecessary(viewer, pointsOnly); }
    void endUsage();
    bool isCreated() const { return m_grabber != nullptr; }
    bool isSameOglViewer(const OglViewer* viewer) const { return m_viewer == viewer; }
    DepthBufferGrabber* getDepthBufferGrabber() const { return m_grabber; }

    /// Selects a point in the square around a pixel, which counts from the top. Returns all points in that square,
    /// those closest to the pixel first. Waits up to five seconds for a frame.
    std::vector<Vec3f> readPixelsFromBuffer(Vec2i pixel, int radius = RADIUS_SMALL);
    /// A square of pixels about its centre, which counts from the top.
    struct Square {
        Vec2i center;
        int radius;
    };
    /// The square around the pixel, then the 8 at `innerDistance` and the 16 at `outerDistance` from it.
    static std::vector<Square> quadraticPattern(Vec2i pixel, int centreRadius, int innerRadius, int outerRadius,
                                                int innerDistance, int outerDistance);
    /// Selects a point in the first square of the `quadraticPattern` that has any. Rather than wait long for a frame,
    /// it takes the depths of the last one.
    void readPixelsInQuadraticPattern(Vec2i pixel, int centreRadius, int innerRadius, int outerRadius,
                                      int innerDistance, int outerDistance);
    /// For each pixel, which counts from the top, the point that a read of the square around it would select, or none.
    /// The selected point stays. Rather than wait long for a frame, it takes the depths of the last one.
    std::vector<std::optional<Vec3f>> readPointsUnder(std::span<const Vec2i> pixels, int radius);
    /// The points under a brush: its mask is red where it has painted, and green where that has been read before.
    /// While the picture is changing all of the path is read, else what is new in the latest segment.
    void readPixelsFromBuffer(std::vector<Vec3f>& points, const SmartPtr<Yx::Image>& mask);
    /// The pixels, counted from the bottom, that the brush's path and its latest segment cover. The user keeps them.
    Yx::Box& getBBoxPath() { return m_bboxPath; }
    Yx::Box& getBBoxSegment() { return m_bboxSegment; }

    /// Moves the selected point along its ray onto the scan points that the view draws around it, when there are
    /// any: a drawn point stands for the points of its octree cell, which lie up to half a cell nearer or farther, and
    /// where it sees the scan points only, on to the first of them behind a filled cell. For a point that is to be
    /// kept, as that of a click: it reads the octrees. Returns whether it moved the point.
    bool settleOnScanSurface();
    /// Moves the selected point, which must have been read, to `inView`, a scan point of its pixel that was found
    /// otherwise, in the view's coordinates: where the drawn depth lies too far before the points to settle on them,
    /// or where clear view blends the depths of points about the pixel, the scan point nearest to its depth.
    void settleOn(const Vec3f& inView);
    /// Clear view lets the eye see through the scan points, and a pixel keeps the depth of one of them: the selected
    /// point, which must have been read, moves along its ray to the first surface that is seen from the side from
    /// which it was scanned, short of an object drawn there, past the surfaces seen from behind, as a wall of a room
    /// seen from outside.
    void passSurfacesSeenFromBehind();
    /// How a pick that is to be a point of the scans treats a view that shows no clear view.
    enum class Settling { Always, InClearViewOnly };
    /// For a pick that is to be a point of the scans, or nothing. In clear view a pixel may keep the depth of a point
    /// behind the surface, or lie where no point is: there the selected point is settled on the scan surface, and is
    /// no longer selected where it neither settles nor, for a selector that sees more than points, lies on an object
    /// that the view draws. Elsewhere it is settled only when `settling` says `Always`. Returns `hasSelectedPoint()`;
    /// the point that was read stays for `getSelectedPointInGlobalCS()`.
    bool takeScanPoint(Settling settling = Settling::Always);
    /// The scan points that the view draws in a rectangle of its pixels, which count from the bottom, as the
    /// grabber's do: each a dot of the view's point size, a pixel showing the dot nearest to the eye. They are the
    /// points whose depths clear view blends, read from the octrees within `radius` of the selected point, without
    /// the surfaces that the selected point was moved past. Nothing without a selected point.
    std::optional<ScanDots> drawScanDots(const Rect& pixels, double radius) const;
    /// The width of a pixel at the selected point, in the view's units; 0 without one.
    double pixelWidthAtSelectedPoint() const;

    /// Whether the last read found anything.
    bool hasSelectedPoint() const { return m_selectedPointFound; }
    const Vec3f& getSelectedPointInViewCS() const { return m_selectedPoint; }
    Vec3d<double> getSelectedPointInGlobalCS() const;
    /// The unit vector along which the camera sees the point; zero without a camera.
    Vec3d<double> getSelectedDirInGlobalCS() const;

private:
    enum class Patience { TakeLastFrame, OneSecond, FiveSeconds };

    std::vector<Vec3f> readPixelsFromBufferInternal(std::span<const Square> squares, Patience patience);
    /// Holds the grabbers' lock when there are depths to read.
    std::unique_lock<CriticalSection> lockDepths(Patience patience) const;
    /// The width of a pixel at that distance ahead of the camera, in the view's units.
    double pixelWidthAt(const Camera& camera, double depth) const;
    /// The ray of the selected point, global, and how far about it the scan points drawn at its pixel lie.
    struct SelectedRay {
        SmartPtr<Yx::BaseViewer> host;
        SmartPtr<Camera> camera;
        Vec3d<double> picked, direction;
        Vec3d<double> offset; ///< From the view's coordinates to global ones.
        Vec3d<double> origin;
        double reach = 0;
    };
    std::optional<SelectedRay> selectedRay() const;
    /// Where the ray of the selected point's pixel meets an object other than scan points, for a selector that sees
    /// more than points.
    std::optional<Vec3d<double>> objectHitAtSelectedPixel() const;
    /// Whether the ray of the selected point's pixel meets an object other than scan points at that point.
    bool liesOnAnObject() const;

    SmartPtr<OglViewer> m_viewer;
    DepthBufferGrabber* m_grabber = nullptr;
    bool m_pointsOnly = false;
    bool m_selectedPointFound = false;
    Vec3f m_selectedPoint;
    Vec2i m_selectedPixel; ///< Counted from the top.
    /// Where clear view moved the selected point on past surfaces seen from behind: a point between those surfaces and
    /// the one taken, in the view's coordinates.
    std::optional<Vec3f> m_passedUpTo;
    Yx::Box m_bboxPath, m_bboxSegment;
};

} // namespace Yx3d
