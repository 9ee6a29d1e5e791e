/*
 * Builds model meshes from triangle records through one converter shared by the whole process,
 * which must be set before the first mesh is made. The mesh delegates its geometry to the aspect
 * that it stores and links as an observer.
 */
#include "model/Mesh.h"

#include "base/Guarded.h"
#include "mesh/Trigon.h"

namespace Yx {
namespace {

Guarded<SmartPtr<Mesh::IMeshConverter>>& theConverter()
{
    // Allocated and not deleted, so it stays usable while other statics are destroyed at exit.
    static auto& converter = *new Guarded<SmartPtr<Mesh::IMeshConverter>>;
    return converter;
}

} // namespace

void Mesh::setMeshConverter(SmartPtr<IMeshConverter> converter)
{
    theConverter() = std::move(converter);
}

SmartPtr<Mesh> Mesh::createFromTrigonMesh(const Trigon::Mesh& record)
{
    const auto converter = theConverter().load();
    if (!converter)
        return nullptr;
    auto mesh = make<Mesh>();
    mesh->setName(record.name);
    mesh->set3dAspect(converter->trigonMeshTo_3Mesh(record));
    return mesh;
}

void Mesh::adjustGlobalParamsToTrafo(const Mat4d<double>& trafo)
{
    if (Object* aspect = get3dAspect())
        aspect->adjustGlobalParamsToTrafo(trafo);
}

void Mesh::set3dAspect(Object* aspect)
{
    // The old aspect must be read before the field is overwritten. Setting the same aspect again,
    // as initRead does, removes and adds it, so it is not registered twice.
    if (const Object* old = get3dAspect())
        attr(MessageAttr).rmObserver(old);
    setField(Node, aspect);
    if (aspect)
        attr(MessageAttr).addObserver(aspect);
}

} // namespace Yx
