/*
 * Keeps a grid's settings valid and rebuilds what depends on them when one changes. A change is
 * first repaired, which may mark further settings as changed; then the placement matrices are
 * recomputed, and the data containers that hold the settings remake their style or just their
 * geometry. A data container makes its style object from the registered name and lets that object
 * build the lines. Repairs run under the model lock, which is released before the scene locks are
 * requested.
 */
#include "view3d/grid/_3GridContainers.h"

#include "model/AllocMain.h"
#include "model/Color.h"
#include "model/Functors.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/scene/_3DataPool.h"
#include "view3d/scene/_3Models.h"
#include "view3d/viewer/AllocScene.h"

#include <cmath>

namespace Yx3d {
namespace {

using Attributes = _3GridAttrContainer;

// The range tests rely on these token numbers being contiguous, 5 to 10. Both colours lie inside,
// so a new colour also rebuilds the geometry.
constexpr Yx::Token FirstGeometryToken = Attributes::GridFlags, LastGeometryToken = Attributes::GridResolution;

} // namespace

const _3GridStyleDescriptor& describeGridStyle(const String& name)
{
    const auto [key, descriptor] = GridStyleFactory::the().describeImplementation(std::wstring(name.view()).c_str());
    if (descriptor)
        return *descriptor;
    // An unknown name falls back to the raster style; the static empty descriptor keeps the
    // returned reference valid even without that one.
    const auto regular = GridStyleFactory::the().describeImplementation(rasterGridStyleName());
    static const _3GridStyleDescriptor none;
    return regular.second ? *regular.second : none;
}

void _3GridAttrContainer::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    if (isA<_3GridAttrContainer>(source))
        return;
    const _3GridStyleDescriptor& regular = describeGridStyle(rasterGridStyleName());
    set(GridXColor, Yx::Color(255, 127, 0).string());
    set(GridYColor, Yx::Color(127, 255, 0).string());
    set(Rotation, 0.0, {.who = this});
    set(GridFlags, -1, {.who = this});
    set(GridXScale, regular.firstAxis.defaultExtent, {.who = this});
    set(GridYScale, regular.secondAxis.defaultExtent, {.who = this});
    set(GridResolution, {1, 1}, {.who = this});
    set(GridStyle, String(rasterGridStyleName()), {.who = this});
}

Yx::ExecReturn _3GridAttrContainer::changedNotify(const Yx::Notification& change)
{
    if (change.container != this || change.token < Position || change.token > LastGeometryToken)
        return Base::changedNotify(change);
    // Validation can add to this set: a change of GridStyle alone comes back with both scales and
    // the resolution as well.
    std::set<Yx::Token> tokens{change.token};
    {
        // The block ends this lock before holdsModelLock is asked below, which would otherwise see
        // the lock taken here and defer the rebuild.
        const Yx::AllocMain lock;
        changedValidation(change, tokens);
    }

    const bool placed = tokens.contains(Position) || tokens.contains(Normal) || tokens.contains(Rotation);
    const bool styled = tokens.contains(GridStyle);
    const bool geometry = std::ranges::any_of(
        tokens, [](Yx::Token token) { return token >= FirstGeometryToken && token <= LastGeometryToken; });
    if (!placed && !styled && !geometry)
        return Yx::ExecReturn::Ignored;

    // The views that draw the grid must not draw while its lines and matrices are replaced. A caller that holds the
    // model lock cannot ask for their scene locks now, so the rebuild follows on the model's thread.
    std::optional<AllocScene> views;
    if (!areRelevantViewsLocked(false)) {
        if (Yx::holdsModelLock())
            return Yx::deferToModelThread(change, *this);
        views.emplace(nullptr, AllocScene::getWriteContext());
    }
    _3Grid::invalidateStyleCache(this);
    if (placed)
        updateTransformation();
    // A changed style marks the geometry tokens too, but the hosts' updateStyle ends in
    // updateGeometry, so this branch alone builds the lines, and once.
    if (styled)
        updateStyle();
    else if (geometry)
        updateGeometry();
    return Yx::ExecReturn::Done;
}

template <class T>
int _3GridAttrContainer::rewrite(const Yx::AttrDefinition<T>& key, const T& value)
{
    if (get(key) == value)
        return 0;
    set(key, value, {.who = this});
    return 1;
}

int _3GridAttrContainer::validateColor(const Yx::AttrDefinition<String>& key)
{
    Yx::Color color;
    if (color.setFromString(get(key)))
        return 0;
    const Vec3f components = color.vec3df();
    // The finite test comes first because clamp passes NaN through, and converting that to int is
    // undefined. Infinity becomes 0, and 0.5 becomes 127.
    const auto byte = [](float c) { return int(std::clamp(std::isfinite(c) ? c : 0.0f, 0.0f, 1.0f) * 255); };
    set(key, Yx::Color(byte(components.x), byte(components.y), byte(components.z)).string(), {.who = this});
    return 1;
}

// Clamps both ends into the axis range, then orders them. On an angle axis from 0 to 2 pi, (7, -1)
// is clamped to (2 pi, 0) and stored as (0, 2 pi).
int _3GridAttrContainer::validateExtent(const Yx::AttrDefinition<SVec2d<double>>& key, const _3GridAxisDescriptor& axis)
{
    SVec2d<double> extent = get(key);
    // What is not a number takes the nearest end of the range.
    const auto clamp = [&](double value) {
        return std::isnan(value) ? axis.range.x : std::clamp(value, axis.range.x, axis.range.y);
    };
    extent = {clamp(extent.x), clamp(extent.y)};
    if (extent.x > extent.y)
        std::swap(extent.x, extent.y);
    return rewrite(key, extent);
}

// The order matters: the style is settled first, because it decides the ranges for the extents and
// adds their tokens, which the later tests in this same call then pick up.
int _3GridAttrContainer::changedValidation(const Yx::Notification&, std::set<Yx::Token>& tokens)
{
    int corrections = 0;
    if (tokens.contains(GridStyle)) {
        const String name = get(GridStyle);
        if (!GridStyleFactory::the().describeImplementation(std::wstring(name.view()).c_str()).first)
            corrections += rewrite(GridStyle, String(rasterGridStyleName()));
        tokens.insert({GridXScale, GridYScale, GridResolution});
    }
    // Keeps the low nine bits and sets the rest: 3 becomes 0xFFFFFE03, which is -509.
    if (tokens.contains(GridFlags))
        corrections += rewrite(GridFlags, int(uint32_t(get(GridFlags)) | 0xFFFFFE00u));
    if (tokens.contains(GridXColor))
        corrections += validateColor(GridXColor);
    if (tokens.contains(GridYColor))
        corrections += validateColor(GridYColor);
    const _3GridStyleDescriptor& style = describeGridStyle(get(GridStyle));
    if (tokens.contains(GridXScale))
        corrections += validateExtent(GridXScale, style.firstAxis);
    if (tokens.contains(GridYScale))
        corrections += validateExtent(GridYScale, style.secondAxis);
    if (tokens.contains(GridResolution)) {
        const SVec2d<double> step = get(GridResolution);
        // The spacing must be positive: -0.5 turns into 0.5, 0 into 0.001, and NaN or infinity
        // into 1.
        const auto valid = [](double value) { return std::isfinite(value) ? std::max(std::abs(value), 0.001) : 1.0; };
        corrections += rewrite(GridResolution, {valid(step.x), valid(step.y)});
    }
    return corrections;
}

int _3GridAttrContainer::validateAll()
{
    std::set<Yx::Token> tokens;
    for (Yx::Token token = Position; token <= LastGeometryToken; ++token)
        tokens.insert(token);
    return changedValidation({}, tokens);
}

void _3GridAttrContainer::updateTransformation()
{
    const Vec3d<double> position(get(Position)), normal(get(Normal));
    // Validation does not touch Rotation, so a non-finite angle is replaced here for the matrix
    // while the stored value stays.
    const double rotation = std::isfinite(get(Rotation)) ? get(Rotation) : 0.0;
    Mat4d<double> spin;
    spin.setRotation({0, 0, 1}, rotation);
    Mat4d<double> tilt;
    calcRotationBetweenVectors(tilt, {0, 0, 1}, normal.normalized());
    tilt.setTranslation(position);
    // The spin comes first, about the grid's own z axis; the tilt then turns that axis onto the
    // normal and moves the origin to the position.
    m_trafoOut = spin * tilt;
    m_trafoIn = m_trafoOut;
    m_trafoIn.invertRigid();
    for (const auto& host : extractSharedObjects())
        host->informGlobTrafoChanged();
    updateViews(true);
}

// Goes through the hosts from last to first and updates the rest even after a failure; the result
// is the first nonzero one met in that order.
int _3GridAttrContainer::updateStyle()
{
    int result = 0;
    const auto hosts = getHosts<_3GridDataContainer>();
    for (auto host = hosts.rbegin(); host != hosts.rend(); ++host) {
        if (const int hostResult = (*host)->updateStyle(); hostResult && !result)
            result = hostResult;
    }
    updateViews(true);
    return result;
}

int _3GridAttrContainer::updateGeometry()
{
    int result = 0;
    const auto hosts = getHosts<_3GridDataContainer>();
    for (auto host = hosts.rbegin(); host != hosts.rend(); ++host) {
        if (const int hostResult = (*host)->updateGeometry(); hostResult && !result)
            result = hostResult;
    }
    updateViews(true);
    return result;
}

void _3GridDataContainer::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    if (getGridAttrContainer()) {
        updateStyle();
        return;
    }
    auto attributes = make<_3GridAttrContainer>();
    attributes->init(type, getAttributes());
    setAttributes(attributes);
}

// Installing the same object again rebuilds nothing. Otherwise the style is remade even if the
// base refuses, and that refusal outranks a style failure, which is reported as 2.
Result _3GridDataContainer::setAttributes(_3AttrContainer* attributes)
{
    if (attributes == getAttributes())
        return attributes ? Result::Ok : Result::Missing;
    const Result installed = Base::setAttributes(attributes);
    const int styled = updateStyle();
    return installed == Result::Ok && styled != 0 ? Result(2) : installed;
}

_3GridStyle* _3GridDataContainer::getGridStyle() const
{
    std::scoped_lock lock(m_styleLock);
    return m_style;
}

void _3GridDataContainer::setGridStyle(_3GridStyle* style)
{
    // Declared before the lock so that it is destroyed after it: the old style is released with
    // the spin lock already free.
    SmartPtr<_3GridStyle> previous;
    std::scoped_lock lock(m_styleLock);
    previous = std::exchange(m_style, SmartPtr<_3GridStyle>(style));
}

int _3GridDataContainer::updateStyle()
{
    const _3GridAttrContainer* attributes = getGridAttrContainer();
    if (!attributes)
        return 2;
    const String name = attributes->get(_3GridAttrContainer::GridStyle);
    const auto style = GridStyleFactory::the().createInstance(std::wstring(name.view()).c_str());
    // A null style is stored too, so that updateGeometry clears the old lines instead of leaving
    // them in place.
    setGridStyle(style);
    const int geometry = updateGeometry();
    return style ? geometry : 3;
}

int _3GridDataContainer::updateGeometry()
{
    // Holds its own reference, because setGridStyle may replace the member while update3d is still
    // running.
    const SmartPtr<_3GridStyle> style = getGridStyle();
    if (!style) {
        setGeometry(nullptr);
        return 3;
    }
    const auto pool = _3Models::theDataPool();
    if (pool)
        pool->incBlockAccess();
    style->update3d(*this);
    if (pool)
        pool->decBlockAccess();
    return 0;
}

} // namespace Yx3d
