/*
 * Turns two lengths and two axis points into a very thin ellipsoid. The attributes hold full
 * lengths, which the getters halve for the size and the segment count. The mesh is built along the
 * coordinate axes, and `getDTrafoOut` supplies the matrix that puts it into its plane.
 */
#include "view3d/shapes/_3Droplet.h"

#include "view3d/scene/MeshGenerators.h"
#include "view3d/scene/ShapeParts.h"

namespace Yx3d {
namespace {

using Attributes = _3DropletAttrContainer;

constexpr float MaxHalfThickness = 0.005f;
constexpr double SegmentsPerSquarePixel = 0.04;
constexpr int MostSegments = 20;

} // namespace

Yx::ExecReturn _3DropletAttrContainer::changedNotify(const Yx::Notification& change)
{
    if (change.container == this) {
        switch (change.token) {
        case RadiusX:
        case RadiusY:
        case PosX:
        case PosY:
        case Rotation: _3Droplet::reshapeAllUsing(*this); return Yx::ExecReturn::Done;
        }
    }
    return Base::changedNotify(change);
}

double _3Droplet::getRadiusX() const
{
    return shapeAttr<Attributes>(*this, Attributes::RadiusX) / 2;
}

double _3Droplet::getRadiusY() const
{
    return shapeAttr<Attributes>(*this, Attributes::RadiusY) / 2;
}

double _3Droplet::getRotation() const
{
    return shapeAttr<Attributes>(*this, Attributes::Rotation) + std::numbers::pi / 2;
}

std::optional<Mat4d<double>> _3Droplet::getDTrafoOut() const
{
    const Vec3d<double> centre(getPosition());
    const auto x = (Vec3d<double>(shapeAttr<Attributes>(*this, Attributes::PosX)) - centre).normalized();
    const auto towardsY = Vec3d<double>(shapeAttr<Attributes>(*this, Attributes::PosY)) - centre;
    // Taking out the part along x makes the axes perpendicular. With the centre at 0, PosX (2, 0,
    // 0) and PosY (1, 3, 0) give x = (1, 0, 0) and y = (0, 1, 0). The distances of the points do
    // not matter, but the three must not lie on one line, or nothing is left to normalise.
    const auto y = (towardsY - x * x.dot(towardsY)).normalized();
    return Mat4d<double>::fromAxes(x, y, x.cross(y), centre);
}

SmartPtr<_3Appearance> _3Droplet::setSelectionAppearance(_3Appearance* appearance)
{
    auto selected = Base::setSelectionAppearance(appearance);
    if (selected && appearance->getMaterial())
        selected->getMaterial()->setTransparency(appearance->getMaterial()->getTransparency());
    return selected;
}

SmartPtr<_3GeoContainer> _3Droplet::makeDefaultData() const
{
    return makeGeoContainer(make<Attributes>());
}

Vec3f _3Droplet::getHalfSize() const
{
    const auto x = float(getRadiusX()), y = float(getRadiusY());
    // The half-axes take part in the minimum so that a tiny droplet is not thicker than it is
    // wide: 1 and 0.5 give 0.005, but 0.002 and 0.5 give 0.002.
    return {x, y, std::min({MaxHalfThickness, x, y})};
}

int _3Droplet::chooseSegments(const ScreenScale& scale) const
{
    const double wanted = SegmentsPerSquarePixel * scale.pixelsOf(getRadiusX()) * scale.pixelsOf(getRadiusY());
    // Half-axes of 30 and 20 pixels want 0.04 * 600 = 24 segments and get 20. The bounds come
    // before the cast, because converting a double beyond the range of int is undefined.
    return int(std::fmax(std::fmin(std::round(wanted), MostSegments), FewestSegments));
}

MeshArrays _3Droplet::tessellate(int segments) const
{
    // It keeps the sphere's normals, and so is shaded like a drop and not like a disc.
    MeshArrays mesh = SphereMeshGenerator::generate(segments);
    mesh.scale(getHalfSize());
    return mesh;
}

} // namespace Yx3d
