/*
 * Holds the camera and viewport of a visibility pass and divides the screen among its tasks. The
 * task count is fixed at construction, and each task's number then leads to its own tile. Viewport
 * width and field of view together give the focal length, so a change of either computes it anew.
 */
#include "view3d/pointcloud/kernels/OctreeVisibilityContext.h"

#include <thread>

namespace Yx3d {

namespace {

uint32_t chooseTaskCount(uint32_t maxTasks)
{
    constexpr uint32_t forUnknownHardware = 8;
    uint32_t count = std::min(2 * std::thread::hardware_concurrency(), OctreeVisibilityContext::MaxTaskCount);
    // Zero means no limit of the caller's own.
    if (maxTasks != 0)
        count = std::min(count, maxTasks);
    // The standard library may report 0 threads when it cannot tell, and computeTileRect cannot
    // divide by a count of 0.
    return count != 0 ? count : forUnknownHardware;
}

double focalLengthFor(int width, double fieldOfView)
{
    // The angle is in radians and spans the width: 1000 pixels at 90 degrees give 500.
    return width * 0.5 / std::tan(fieldOfView * 0.5);
}

} // namespace

ClippingBoxRecord ClippingBoxRecord::fromHalfAxes(const Vec3d<double>& centre, const Vec3d<double>& a1,
                                                  const Vec3d<double>& a2, const Vec3d<double>& a3, Mode mode)
{
    // Each face passes through one of these two opposite corners. The normals point outwards only
    // if the half axes are right-handed, as x, y, z are.
    const Vec3d<double> low = centre - (a1 + a2 + a3), high = centre + (a1 + a2 + a3);
    const Vec3d<double> n1 = a2.cross(a3).normalized(), n2 = a3.cross(a1).normalized(), n3 = a1.cross(a2).normalized();
    return {{{{low, -n2}, {high, n2}, {low, -n1}, {high, n1}, {high, n3}, {low, -n3}}}, mode};
}

OctreeVisibilityContext::OctreeVisibilityContext(uint16_t width, uint16_t height, double angleOrScale,
                                                 double nearDistance, double farDistance, uint32_t maxTasks,
                                                 bool variant)
    : nearDistance(nearDistance), farDistance(farDistance), fieldOfView(angleOrScale), variant(variant),
      taskCount(chooseTaskCount(maxTasks))
{
    setViewportSize(width, height);
}

void OctreeVisibilityContext::setViewportSize(uint16_t newWidth, uint16_t newHeight)
{
    width = newWidth;
    height = newHeight;
    focalLength = focalLengthFor(width, fieldOfView);
}

void OctreeVisibilityContext::setFieldOfView(double angleOrScale)
{
    // The present projection decides what the number means, so it must be set beforehand.
    if (perspective) {
        fieldOfView = angleOrScale;
        focalLength = focalLengthFor(width, fieldOfView);
    } else {
        orthoScale = angleOrScale;
    }
}

void OctreeVisibilityContext::setCameraFrame(const Vec3d<double>& position, const Vec3d<double>& right,
                                             const Vec3d<double>& down, const Vec3d<double>& forward)
{
    // The axes must be orthogonal unit vectors, as TileViewParams uses them for both directions of
    // the conversion.
    eye = position;
    axisX = right;
    axisY = down;
    axisZ = forward;
}

Rect OctreeVisibilityContext::computeTileRect(uint32_t task) const
{
    const int count = int(taskCount);
    // Starts at the rounded square root and goes up to the next divisor: 12 tasks give 3 columns
    // and 4 rows, 8 give 4 and 2, and a prime such as 7 ends as a single row.
    int columns = int(std::ceil(std::sqrt(count) + 0.5)) - 1;
    while (count % columns != 0)
        ++columns;
    const int rows = count / columns;
    const int column = int(task) % columns, row = int(task) / columns;
    const int tileWidth = width / columns, tileHeight = height / rows;
    // The last column and row take the pixels left by the division: of 1003 pixels in 4 columns,
    // the last gets 253.
    return {column * tileWidth, row * tileHeight, column == columns - 1 ? width : (column + 1) * tileWidth,
            row == rows - 1 ? height : (row + 1) * tileHeight};
}

} // namespace Yx3d
