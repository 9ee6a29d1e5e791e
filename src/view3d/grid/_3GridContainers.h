#pragma once

#include "view3d/grid/_3GridStyle.h"
#include "view3d/shapes/_3Plane.h"

#include <set>

namespace Yx3d {

/// All that a user sets on a grid: where it lies, which style draws it, which parts show, the axis colours, the
/// extent of each axis and the spacing of the lines. It repairs every change, keeps the grid's placement and tells
/// its hosts what to rebuild. Shared by all copies of a grid; changed under the model lock.
class _3GridAttrContainer : public _3PlaneAttrContainer {
    KW_CLASS(_3GridAttrContainer, _3PlaneAttrContainer)
public:
    /// Radians about the grid's own z axis.
    static constexpr Yx::AttrDefinition<double> Rotation{3, "Rotation"};
    /// The registered name of the style.
    static constexpr Yx::AttrDefinition<String> GridStyle{4, "GridStyle"};
    /// GridFlag bits; bits 9 to 31 are always set.
    static constexpr Yx::AttrDefinition<int> GridFlags{5, "GridFlags", -1};
    /// Yx::Color texts.
    static constexpr Yx::AttrDefinition<String> GridXColor{6, "GridXColor"};
    static constexpr Yx::AttrDefinition<String> GridYColor{7, "GridYColor"};
    /// (min, max) of each axis, in its unit.
    static constexpr Yx::AttrDefinition<SVec2d<double>> GridXScale{8, "GridXScale"};
    static constexpr Yx::AttrDefinition<SVec2d<double>> GridYScale{9, "GridYScale"};
    /// The spacing of the main lines along each axis.
    static constexpr Yx::AttrDefinition<SVec2d<double>> GridResolution{10, "GridResolution", {1, 1}};
    YX_ATTRIBUTES(Rotation, GridStyle, GridFlags, GridXColor, GridYColor, GridXScale, GridYScale, GridResolution)

    /// Without a grid's attributes as the source, it takes the defaults of the regular style.
    void init(CreateType type, const Yx::AttrContainer* source) override;
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;
    /// Repairs what the tokens name, and adds the tokens of what depends on them. Returns how many it rewrote.
    virtual int changedValidation(const Yx::Notification& change, std::set<Yx::Token>& tokens);
    /// Repairs all of them, as for values that were read from a file.
    int validateAll();

    /// From the grid's plane to its attachment frame, and back.
    const Mat4d<double>& getDTrafoOut() const { return m_trafoOut; }
    const Mat4d<double>& getDTrafoIn() const { return m_trafoIn; }

protected:
    void updateTransformation();
    /// Of the data containers that hold this one: the first result that is not 0.
    int updateStyle();
    int updateGeometry();

private:
    template <class T>
    int rewrite(const Yx::AttrDefinition<T>& key, const T& value);
    int validateColor(const Yx::AttrDefinition<String>& key);
    int validateExtent(const Yx::AttrDefinition<SVec2d<double>>& key, const _3GridAxisDescriptor& axis);

    Mat4d<double> m_trafoOut, m_trafoIn;
};

/// The data of a grid: the style made from the name in its attributes, and the geometry that the style builds.
class _3GridDataContainer : public _3GeoContainer {
    KW_CLASS(_3GridDataContainer, _3GeoContainer)
public:
    void init(CreateType type, const Yx::AttrContainer* source) override;
    Result setAttributes(_3AttrContainer* attributes) override;

    _3GridStyle* getGridStyle() const;
    void setGridStyle(_3GridStyle* style);
    _3GridAttrContainer* getGridAttrContainer() const { return dynamicCast<_3GridAttrContainer>(getAttributes()); }

    /// 0, or 2 without grid attributes and 3 when no style could be made.
    int updateStyle();
    /// 3 without a style.
    int updateGeometry();

private:
    mutable SpinLock m_styleLock;
    SmartPtr<_3GridStyle> m_style;
};

/// The descriptor of a style by its name, or that of the regular style for a name that is not registered.
const _3GridStyleDescriptor& describeGridStyle(const String& name);

} // namespace Yx3d
