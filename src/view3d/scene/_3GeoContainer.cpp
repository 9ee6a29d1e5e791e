/*
 * Ties a drawable's appearance and geometry together and lets each view have a geometry of its
 * own. The original and its copies find each other as hosts of one shared container, made with the
 * first copy, and `getHoldingNodes` walks it to reach the nodes of them all.
 */
#include "view3d/scene/_3GeoContainer.h"

#include "view3d/material/_3Appearance.h"
#include "view3d/scene/_3Geometry.h"

namespace Yx3d {
namespace {

// Goes from the geometry back to the containers that host it; one whose appearance has the part is
// enough. Null gives false.
bool isDressedWith(const _3Geometry* geometry, const auto& getPart)
{
    return geometry && std::ranges::any_of(geometry->getHosts<_3GeoContainer>(), [&](const auto& container) {
               const _3Appearance* appearance = container->getAppearance();
               return appearance && std::invoke(getPart, appearance);
           });
}

} // namespace

_3GeoContainer::~_3GeoContainer()
{
    // The host list holds plain pointers, so this one has to leave it before it dies.
    if (m_sharedContainer)
        m_sharedContainer->rmHost(this);
}

_3Appearance* _3GeoContainer::getAppearance() const
{
    return field(Appearance);
}

void _3GeoContainer::setAppearance(_3Appearance* appearance)
{
    setField(Appearance, appearance);
}

_3Geometry* _3GeoContainer::getGeometry() const
{
    return field(Geometry);
}

void _3GeoContainer::setGeometry(_3Geometry* geometry)
{
    setField(Geometry, geometry);
}

SmartPtr<_3GeoContainer> _3GeoContainer::createViewDependentCopy()
{
    // Without the model lock two threads could each make a shared container, and the copies would
    // fall into separate groups. A copy of a copy joins the existing group.
    if (!getSharedContainer())
        setSharedContainer(make<_3AttrContainer>());

    const auto copy = make<_3GeoContainer>();
    copy->setGeometry(make<_3Geometry>());
    copy->setAppearance(getAppearance());
    copy->setAttributes(getAttributes());
    copy->setSharedContainer(getSharedContainer());
    return copy;
}

_3ObjectList _3GeoContainer::getHoldingNodes() const
{
    const auto shared = getSharedContainer();
    if (!shared)
        return Base::getHoldingNodes();

    _3ObjectList nodes;
    // An original with two copies, each in one node, gives three nodes, whichever of them is
    // asked.
    for (const auto& container : shared->getHosts<_3GeoContainer>())
        std::ranges::move(container->getHosts<_3Object>(), std::back_inserter(nodes));
    return nodes;
}

bool _3GeoContainer::isGeometryOfLitObject(const _3Geometry* geometry)
{
    return isDressedWith(geometry, &_3Appearance::getMaterial);
}

bool _3GeoContainer::isGeometryOfTexturedObject(const _3Geometry* geometry)
{
    return isDressedWith(geometry, &_3Appearance::getTexture);
}

SmartPtr<_3AttrContainer> _3GeoContainer::getSharedContainer() const
{
    std::scoped_lock lock(m_hostLock);
    return m_sharedContainer;
}

void _3GeoContainer::setSharedContainer(SmartPtr<_3AttrContainer> shared)
{
    // Done before the own lock is taken, so the two host locks are never nested. `shared` must not
    // be null, and a former shared container would not be left.
    shared->addHost(this);
    std::scoped_lock lock(m_hostLock);
    m_sharedContainer = std::move(shared);
}

} // namespace Yx3d
