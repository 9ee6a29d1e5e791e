// Nodes and containers name a field that lies in the model's data pool by its id there.

#include "view3d/scene/_3AttrContainer.h"
#include "view3d/scene/_3DataPool.h"
#include "view3d/scene/_3Models.h"

namespace Yx3d {
namespace {

Vec2i poolIdOf(const Yx::AttrContainer* field)
{
    const auto pool = _3Models::theDataPool();
    return pool ? pool->lookupToken(field) : Yx::AttrContainer::NoPoolId;
}

Yx::AttrContainer* pooledField(Vec2i poolId)
{
    const auto pool = _3Models::theDataPool();
    return pool ? pool->getNode(poolId) : nullptr;
}

} // namespace

Vec2i _3Object::lookupToken(const Yx::AttrContainer* field) const
{
    return poolIdOf(field);
}

Yx::AttrContainer* _3Object::lookupField(Vec2i poolId) const
{
    return pooledField(poolId);
}

Vec2i _3AttrContainer::lookupToken(const Yx::AttrContainer* field) const
{
    return poolIdOf(field);
}

Yx::AttrContainer* _3AttrContainer::lookupField(Vec2i poolId) const
{
    return pooledField(poolId);
}

} // namespace Yx3d
