#pragma once

#include "model/ModelContext.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

/// Tells the host which icons the scene nodes have.
class _3ObjectFactory : public Yx::ObjectFactory {
    KW_CLASS(_3ObjectFactory, Yx::ObjectFactory)
public:
    enum Icon : int { TransformIcon = 17, RootIcon = 31, NodeIcon = 32, GridIcon = 40, MeshIcon = 63 };

    Vec3d<int> getImageDesc(const Yx::Object* object) const override;
};

} // namespace Yx3d
