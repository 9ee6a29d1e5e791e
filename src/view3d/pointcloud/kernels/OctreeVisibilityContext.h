#pragma once

#include "base/Vec.h"
#include "view3d/Yx3d.h"
#include "view3d/pointcloud/kernels/OccupancyMap.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace Yx3d {

/// A clipping box in the frame of the context's camera. Boxes apply in order and the last one that holds a point
/// decides; a point in no box shows unless the first box keeps its inside.
struct ClippingBoxRecord {
    enum class Mode : uint32_t { RemoveInside = 0, KeepInside = 1 };
    struct Face {
        Vec3d<double> point;
        Vec3d<double> normal; ///< Of length 1, pointing out of the box.
    };

    /// The box with the corners centre ± a1 ± a2 ± a3, for right-handed half axes.
    static ClippingBoxRecord fromHalfAxes(const Vec3d<double>& centre, const Vec3d<double>& a1, const Vec3d<double>& a2,
                                          const Vec3d<double>& a3, Mode mode);

    std::array<Face, 6> planes;
    Mode mode = Mode::KeepInside;
};

/// The settings and the outcome of the visibility passes over one octree. Positions are relative to the octree's
/// origin and in world units. Its owner changes it between passes only.
struct OctreeVisibilityContext {
    static constexpr uint8_t NoAccumulation = 255;
    static constexpr uint32_t MaxTaskCount = 255;

    /// A perspective context with two tasks per hardware thread, or `maxTasks` if that is fewer and not 0.
    OctreeVisibilityContext(uint16_t width, uint16_t height, double angleOrScale, double nearDistance,
                            double farDistance, uint32_t maxTasks, bool variant);

    void setViewportSize(uint16_t newWidth, uint16_t newHeight);
    /// The horizontal angle in radians, or the world units per pixel while `perspective` is false.
    void setFieldOfView(double angleOrScale);
    void setNear(double distance) { nearDistance = distance; }
    void setFar(double distance) { farDistance = distance; }
    void setPointSize(int pixels) { pointSize = pixels; }
    void setLodLimit(double octreeUnits) { lodLimit = octreeUnits; }
    void setCameraFrame(const Vec3d<double>& position, const Vec3d<double>& right, const Vec3d<double>& down,
                        const Vec3d<double>& forward);
    void addClippingBox(const ClippingBoxRecord& box) { clippingBoxes.push_back(box); }
    void clearClippingBoxes() { clippingBoxes.clear(); }

    /// The pixels of one task. The tiles of all tasks cover the viewport exactly once; some may be empty.
    Rect computeTileRect(uint32_t task) const;

    int width = 0, height = 0;
    SVec2d<double> centreOffset; ///< From the middle of the viewport to the viewing axis, in pixels.
    bool perspective = true;
    Vec3d<double> eye;
    Vec3d<double> axisX{1, 0, 0}; ///< Along the rows of the screen, to the right.
    Vec3d<double> axisY{0, 1, 0}; ///< Down the screen.
    Vec3d<double> axisZ{0, 0, 1}; ///< The viewing direction.
    double nearDistance, farDistance;
    double fieldOfView;
    double focalLength = 0; ///< In pixels.
    double orthoScale = 0.001;
    int pointSize = 1;
    double lodLimit = 0; ///< A grid shows nodes of this edge as solid cubes; lists ignore it.
    std::vector<ClippingBoxRecord> clippingBoxes;
    /// Any other value makes samples add up instead of hiding each other: a cell's alpha is this plus their number.
    uint8_t accumulationBase = NoAccumulation;
    /// Set while the render stack is being debugged. The passes give the same result either way.
    bool variant;
    /// A pass gives up once both exist and neither is 0: the frame's idle level and the count of its blockers.
    const std::atomic<int>* stopFlagA = nullptr;
    const std::atomic<int>* stopFlagB = nullptr;
    uint32_t taskCount;

    bool refinementRequested = false; ///< The last pass asked the loader for finer data.
    bool aborted = false;             ///< The last pass gave up.
    double passDuration = 0;          ///< Smoothed over the last passes, in seconds.

    /// One per task of a pass of this octree alone; kept here so that passes allocate nothing. A joint pass uses one
    /// map for each of its workers instead.
    std::vector<OccupancyMap> occupancy;
};

} // namespace Yx3d
