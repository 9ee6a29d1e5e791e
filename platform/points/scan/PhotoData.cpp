/*
 * Turns a picture into a grid of points, column by column, and maps between its pixels and
 * directions in the scan's frame. PhotoSource and PhotoData share one camera, whose values a
 * PhotoProjector copies when it is made. A new projector is made for each read and each direction
 * query, so these follow the camera's latest values. The two depth sources sit under a spin lock,
 * and the projector takes its plane from the internal one.
 */
#include "points/scan/PhotoData.h"

#include "model/Models.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "points/scan/ScanSource.h"

#include <fmt/format.h>

namespace Yx {
namespace {

constexpr SVec2d<double> HalfPixel{0.5, 0.5};

class PhotoSource : public ScanSource {
public:
    // The base reads the width and height first, while `image` still holds the picture; the move
    // into m_image comes after.
    PhotoSource(SmartPtr<const Image> image, SmartPtr<PhotoCamera> camera)
        : ScanSource({"Photo", image->getWidth(), image->getHeight()}), m_image(std::move(image)),
          m_camera(std::move(camera))
    {}

    void read(const Sink& sink) const override
    {
        // One projector serves the whole read, so a camera that changes meanwhile cannot bend only
        // part of the grid.
        const PhotoProjector projector(*m_camera, m_image->getSize());
        std::vector<ScanPt> cells(size_t(header().rows));
        for (int column = 0; column < header().columns; ++column) {
            for (int row = 0; row < header().rows; ++row) {
                const Rgba8 pixel = m_image->getColor(column, row);
                const Vec3f position(projector.unproject(SVec2d<double>(column, row) + HalfPixel));
                const bool transparent = m_image->hasAlpha() && pixel.a == 0;
                cells[size_t(row)] = transparent ? ScanPt() : ScanPt::withColor(position, {pixel.r, pixel.g, pixel.b});
            }
            sink(size_t(column) * cells.size(), cells);
        }
    }

    std::string identity() const override
    {
        const auto pixels = m_image->pixels();
        // Hashing the raw bytes gives equal pictures in separate images the same text, as long as
        // the camera values agree too.
        const std::string_view bytes(reinterpret_cast<const char*>(pixels.data()), pixels.size_bytes());
        return fmt::format("Photo {} {} through {} {} {}", header().columns, std::hash<std::string_view>()(bytes),
                           m_camera->get(PhotoCamera::FocalLength), m_camera->get(PhotoCamera::Distortion),
                           m_camera->get(PhotoCamera::Distance));
    }

private:
    SmartPtr<const Image> m_image;
    SmartPtr<PhotoCamera> m_camera;
};

} // namespace

ExecReturn PhotoCamera::changedNotify(const Notification& change)
{
    // The three lens values are dealt with here and do not reach the base; everything else does.
    if (change.container != this ||
        (change.token != FocalLength && change.token != Distortion && change.token != Distance))
        return Base::changedNotify(change);
    send(Message::PointsChanged);
    return ExecReturn::Done;
}

// With a focal length of 1.0, a picture of 4000 × 3000 gets 4000 pixels on both axes and the
// centre (2000, 1500).
PhotoProjector::PhotoProjector(const PhotoCamera& camera, Vec2i imageSize)
    : m_center(SVec2d<double>(imageSize) / 2), m_focalLength(camera.get(PhotoCamera::FocalLength) * imageSize.x),
      m_distortion(camera.get(PhotoCamera::Distortion)), m_distance(camera.get(PhotoCamera::Distance))
{
    // Any other kind of object leaves m_depthPlane empty, and unproject then stays at the camera's
    // distance.
    if (const auto plane = dynamicCast<Plane>(camera.getInternalDepthSource()))
        m_depthPlane.emplace(plane->get(Plane::Position), plane->get(Plane::Normal));
}

void PhotoCamera::init(CreateType type, const AttrContainer* source)
{
    Base::init(type, source);
    if (const auto* original = dynamicCast<PhotoCamera>(source)) {
        std::scoped_lock lock(original->m_depthLock);
        m_depthSource = original->m_depthSource;
        m_internalDepthSource = original->m_internalDepthSource;
    }
}

SmartPtr<Object> PhotoCamera::getDepthSource() const
{
    Uuid source;
    {
        // Covers just the copy of the uuid, so that nobody spins while the model is searched.
        std::scoped_lock lock(m_depthLock);
        source = m_depthSource;
    }
    const auto root = source == Uuid::NIL ? nullptr : Models::theRoot();
    return root ? root->findObject(source) : nullptr;
}

void PhotoCamera::setDepthSource(const Object* source)
{
    std::scoped_lock lock(m_depthLock);
    m_depthSource = source ? source->getUuid() : Uuid::NIL;
}

SmartPtr<Object3d> PhotoCamera::getInternalDepthSource() const
{
    std::scoped_lock lock(m_depthLock);
    return m_internalDepthSource;
}

void PhotoCamera::setInternalDepthSource(SmartPtr<Object3d> plane)
{
    std::scoped_lock lock(m_depthLock);
    // The former plane leaves in the parameter, which outlives the lock, so a last release does
    // not run under it.
    std::swap(m_internalDepthSource, plane);
}

SVec2d<double> PhotoProjector::project(const Vec3d<double>& point) const
{
    const Vec3d<double> seen = PhotoCamera::TRAFO_SCAN2CAMERA.transformPoint(point);
    if (seen.z >= 0)
        return {NAN, NAN};
    // Scan point (4, 0, 1) is seen at (0, 1, -4), so `ideal` is (0, -0.25); undistorted, in a
    // picture of 4000 × 3000 with focal length 1.0, that is pixel (2000, 500).
    const SVec2d<double> ideal = SVec2d<double>(seen.x, -seen.y) / -seen.z;

    // Newton's method on s (1 + k s² r²) = 1, for the factor s from the ideal radius r to the true one.
    constexpr int Iterations = 12;
    const double bend = m_distortion * ideal.dot(ideal);
    // For k r² = 0.1 the steps go 1, 0.9231, 0.9217; without distortion the factor stays 1.
    double factor = 1;
    for (int i = 0; i < Iterations; ++i)
        factor -= (factor * (1 + bend * factor * factor) - 1) / (1 + 3 * bend * factor * factor);
    return m_center + ideal * (factor * m_focalLength);
}

Vec3d<double> PhotoProjector::unproject(SVec2d<double> pixel) const
{
    const SVec2d<double> offset = (pixel - m_center) / m_focalLength;
    // This direction has a closed form and needs no iteration. Pixel (2000, 500) from above, at
    // distance 3, comes back as (3, 0, 0.75).
    const SVec2d<double> ideal = offset * (1 + m_distortion * offset.dot(offset));
    const auto point = PhotoCamera::TRAFO_CAMERA2SCAN.transformPoint(Vec3d<double>(ideal.x, -ideal.y, -1) * m_distance);
    if (!point.isFinite())
        return {};
    if (!m_depthPlane)
        return point;
    // Along the ray from the lens through that point, to where it meets the plane in front of the camera.
    const auto& [onPlane, normal] = *m_depthPlane;
    const double along = normal.dot(point);
    // For the plane x = 6 and the point (3, 0, 0.75) the scale is 6 / 3 = 2, which gives (6, 0,
    // 1.5). The normal's sign cancels out. A ray parallel to the plane gets -1 and is turned down
    // below, like a plane behind the lens.
    const double scale = along != 0 ? normal.dot(onPlane) / along : -1;
    return scale > 0 && std::isfinite(scale) ? point * scale : Vec3d<double>();
}

PhotoData::PhotoData(SmartPtr<const Image> image, SmartPtr<PhotoCamera> camera)
    : PointSet(std::make_shared<PhotoSource>(image, camera)), m_image(std::move(image)), m_camera(std::move(camera))
{}

Vec2i PhotoData::directionToCell(const Vec3f& direction) const
{
    const SVec2d<double> pixel = createProjector()->project(Vec3d<double>(direction));
    // The NaN of a direction behind the camera fails these comparisons and so ends as NoCell.
    return pixel.x >= 0 && pixel.x < sizeCols() && pixel.y >= 0 && pixel.y < sizeRows() ? Vec2i(pixel) : NoCell;
}

Vec3f PhotoData::cellToDirection(Vec2i cell) const
{
    return Vec3f(createProjector()->unproject(SVec2d<double>(cell) + HalfPixel).normalized());
}

} // namespace Yx
