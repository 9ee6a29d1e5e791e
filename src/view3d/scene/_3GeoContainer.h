#pragma once

#include "view3d/scene/_3DataContainer.h"

namespace Yx3d {

/// The data of a node that draws something. Its fields are replaced under the scene locks of the views that show it.
class _3GeoContainer : public _3DataContainer {
    KW_CLASS(_3GeoContainer, _3DataContainer)
public:
    static constexpr Yx::FieldDefinition<_3Appearance> Appearance{1, "appearance"};
    static constexpr Yx::FieldDefinition<_3Geometry> Geometry{2, "geometry"};
    YX_FIELDS(Appearance, Geometry)

    ~_3GeoContainer() override;

    _3Appearance* getAppearance() const;
    void setAppearance(_3Appearance* appearance);
    _3Geometry* getGeometry() const;
    void setGeometry(_3Geometry* geometry);

    /// A container with the same appearance and attributes and an empty geometry, for one view. Under the model lock.
    SmartPtr<_3GeoContainer> createViewDependentCopy();
    _3ObjectList getHoldingNodes() const override;

    /// Whether any container that holds the geometry has a material, or a texture.
    static bool isGeometryOfLitObject(const _3Geometry* geometry);
    static bool isGeometryOfTexturedObject(const _3Geometry* geometry);

private:
    SmartPtr<_3AttrContainer> getSharedContainer() const;
    void setSharedContainer(SmartPtr<_3AttrContainer> shared);

    /// Its hosts are the original and all view-dependent copies. Under the host lock.
    SmartPtr<_3AttrContainer> m_sharedContainer;
};

} // namespace Yx3d
