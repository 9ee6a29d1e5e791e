/*
 * Registers the polar and the regular grid style with the style factory during static
 * initialization. Each entry joins a name, a creation function and a descriptor with the kind,
 * range and default extent of both axes. Grid settings are checked against those descriptors, so
 * the entries must exist before a grid is made.
 */
#include "view3d/grid/_3BasicGridStyle.h"

#include "Renderer3D/Draw3dInfo.h"
#include "model/Visibility.h"

#include <numbers>
#include <stdexcept>

namespace Yx3d {
namespace {

constexpr double TwoPi = 2 * std::numbers::pi;

template <class Style>
SmartPtr<_3GridStyle> create(Yx::factory_production_tag&)
{
    return make<Style>();
}

const _3GridStyleDescriptor& polarDescriptor()
{
    static const _3GridStyleDescriptor descriptor{
        StringId::GridStylePolar,
        {_3GridAxisDescriptor::Length, {0, 1e10}, {0, 5}, 1.0},
        {_3GridAxisDescriptor::Angle, {0, TwoPi}, {0, TwoPi}, std::numbers::pi / 6},
    };
    return descriptor;
}

const _3GridStyleDescriptor& regularDescriptor()
{
    static const _3GridStyleDescriptor descriptor{
        StringId::GridStyleRegular,
        {_3GridAxisDescriptor::Length, {-1e10, 1e10}, {-5, 5}, 1.0},
        {_3GridAxisDescriptor::Length, {-1e10, 1e10}, {-5, 5}, 1.0},
    };
    return descriptor;
}

bool registerStyles()
{
    auto& factory = _3GridStyle::theFactory();
    // A refused name throws during static initialization, where nothing can catch it, so the
    // program ends at start.
    if (!factory.registerImplementation(distanceGridStyleName(), create<_3DistanceGridStyle>, &polarDescriptor()) ||
        !factory.registerImplementation(rasterGridStyleName(), create<_3RasterGridStyle>, &regularDescriptor()))
        throw std::runtime_error(
            "FactoryConstructor: automatic registration failed as the product is registered already!");
    return true;
}

[[maybe_unused]] const bool registered = registerStyles();

} // namespace

// Without a visibility manager the answer is yes; otherwise it is yes just in the pass for
// transparent geometry.
bool _3GridStyle::isLabelPass(const Draw3dInfo& info)
{
    const auto passes = info.getVisibilityManager();
    return !passes || passes->renderTransparentGeometry();
}

const wchar_t* rasterGridStyleName()
{
    return L"_3RasterGridStyle";
}

const wchar_t* distanceGridStyleName()
{
    return L"_3DistanceGridStyle";
}

} // namespace Yx3d
