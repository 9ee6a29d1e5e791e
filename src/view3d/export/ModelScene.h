#pragma once

#include "base/SmartPtr.h"
#include "view3d/Yx3d.h"

namespace Yx {
class RootObject;
}

namespace Yx3d {

class _3Root;

/// The scene that a new view of the whole model shows, built without the view: what writes files from it needs no GL
/// context. It has no camera, and follows no later change of the model. Built and used on the model's thread.
class ModelScene {
public:
    explicit ModelScene(Yx::RootObject& model);
    ModelScene(const ModelScene&) = delete;
    ModelScene& operator=(const ModelScene&) = delete;
    ~ModelScene();

    _3Root& root() const { return *m_root; }

private:
    void buildStructure(Yx::RootObject& model);
    void buildExternalFolders(Yx::RootObject& model);

    const SmartPtr<_3Root> m_root;
};

} // namespace Yx3d
