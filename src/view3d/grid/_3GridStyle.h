#pragma once

#include "model/Factory.h"
#include "view3d/Strings.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Geometry.h"

#include <map>

namespace Yx3d {

class _3Grid;
class Draw3dInfo;

/// How the grid property dialog edits one axis of a style.
struct _3GridAxisDescriptor {
    enum Kind : uint32_t { Length = 0, Angle = 1 };

    uint32_t kind = Length;
    SVec2d<double> range{0, 0};         ///< What the axis may take.
    SVec2d<double> defaultExtent{0, 0}; ///< What a new grid gets.
    double defaultStep = 0;
};

/// What the grid property dialog shows of a registered style.
struct _3GridStyleDescriptor {
    StringId displayName{};
    _3GridAxisDescriptor firstAxis;  ///< x, or the radius.
    _3GridAxisDescriptor secondAxis; ///< y, or the angle.
};

/// How a grid is drawn: it builds the lines from the grid's attributes, draws lines and labels, and draws what can be
/// picked. Styles are made only by the registry, `Yx::Factory<_3GridStyle>`, by the name of their class.
/// `update3d` runs where the attributes change, the rest on the render thread.
class _3GridStyle : public BaseNode, public Yx::FactoryConstructible<_3GridStyle> {
    KW_CLASS(_3GridStyle, BaseNode)
public:
    using FactoryDescriptor = _3GridStyleDescriptor;

    /// Rebuilds the grid's lines from its attributes.
    virtual void update3d(_3GeoContainer& geo) = 0;
    /// Draws the lines in the grid's own pass, and the labels in the pass after the scene is whole
    /// (`isLabelPass`), so that a label can tell whether what it names is hidden.
    virtual void render3d(const _3GeoContainer& geo, _3Grid& grid, Draw3dInfo& info, bool highlighted) const = 0;
    /// The pass in which the labels are drawn: the one of transparent nodes, which comes after the points and the
    /// opaque nodes have been merged into one picture with its depths. Every pass, where passes are not told apart.
    static bool isLabelPass(const Draw3dInfo& info);
    /// Draws what can be picked, in a selection frame.
    virtual void pick3d(const _3GeoContainer& geo, _3Grid& grid, Draw3dInfo& info) const = 0;
};

using GridStyleFactory = Yx::Factory<_3GridStyle>;

/// The registered names, which live as long as the library.
const wchar_t* rasterGridStyleName();
const wchar_t* distanceGridStyleName();

} // namespace Yx3d
