#include "view3d/scene/_3ObjectFactory.h"

#include "model/Object.h"

namespace Yx3d {

Vec3d<int> _3ObjectFactory::getImageDesc(const Yx::Object* object) const
{
    // By name, since most of these classes are built on top of the scene graph.
    static const std::map<std::string_view, Icon> icons{{"_3Mesh", MeshIcon},
                                                        {"_3Root", RootIcon},
                                                        {"_3Transform", TransformIcon},
                                                        {"_3Grid", GridIcon},
                                                        {"_3Object", NodeIcon}};
    for (const YxClass* type = object ? object->getClassType() : nullptr; type; type = type->getParent()) {
        if (const auto icon = icons.find(type->getName()); icon != icons.end())
            return {icon->second, 0, 0};
    }
    return Base::getImageDesc(object);
}

} // namespace Yx3d
