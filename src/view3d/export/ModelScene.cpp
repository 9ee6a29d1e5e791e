#include "view3d/export/ModelScene.h"

#include "model/AllocMain.h"
#include "model/RootObject.h"
#include "view3d/scene/_3Root.h"
#include "view3d/scene/_3TrafoCompensationFolder.h"
#include "view3d/scene/visitors/Create3dSceneVisitor.h"

namespace Yx3d {

ModelScene::ModelScene(Yx::RootObject& model) : m_root(make<_3Root>())
{
    const Yx::AllocMain lock;
    m_root->setRefRootObject(&model);
    buildStructure(model);
    buildExternalFolders(model);
}

ModelScene::~ModelScene()
{
    const Yx::AllocMain lock;
    m_root->stopObserving();
    m_root->rmChildren(m_root->getChildren());
}

void ModelScene::buildStructure(Yx::RootObject& model)
{
    // No visibility manager: the scene shows what a new view shows, whatever the settings of the views open now.
    Create3dSceneVisitor builder(m_root.get(), nullptr);
    model.structureVisitor(builder);
}

void ModelScene::buildExternalFolders(Yx::RootObject& model)
{
    // As in a view of the whole model, the folders lie in the frame of the model's root.
    const auto base = _3TrafoCompensationFolder::create(nullptr);
    m_root->addChild(base);
    for (const auto& folder : model.getSpecialFolders()) {
        if (!folder || isA<_3Transform>(m_root->lookupMatchToObject(folder)))
            continue;
        Create3dSceneExternalFolders builder(base, nullptr, folder->getName());
        folder->structureVisitor(builder);
    }
}

} // namespace Yx3d
