/*
 * Adds reference folders to a view or removes them, in two phases. The walk over the data model
 * only collects the objects that have such a folder; finalize, called after it, changes the scene
 * under the write lock. Nothing is changed without that call.
 */
#include "view3d/scene/visitors/ReferenceVisitors.h"

#include "model/RootObject.h"
#include "model/Shapes.h"
#include "points/scan/Registration.h"
#include "view3d/scene/_3Root.h"
#include "view3d/scene/visitors/Create3dSceneVisitor.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {

VisualizeReferencesVisitor::VisualizeReferencesVisitor(_3Root* root, Yx::VisibilityManager* manager, bool show)
    : m_root(root), m_visibilityManager(manager), m_show(show)
{}

VisualizeReferencesVisitor::~VisualizeReferencesVisitor() = default;

int VisualizeReferencesVisitor::visit(Yx::Object* object)
{
    if (Yx::RegistrationFolderInterface(object).findReferenceFolder())
        m_registrationFolders.emplace_back(object);
    return Visit::Continue;
}

void VisualizeReferencesVisitor::finalize()
{
    if (!m_root)
        return;

    const auto viewer = m_root->retainViewer();
    const AllocScene lock(viewer, AllocScene::getWriteContext());
    for (const auto& folder : m_registrationFolders) {
        const auto references = Yx::RegistrationFolderInterface(folder).findReferenceFolder();
        // Held by a smart pointer, so the node outlives its removal from the scene until the end
        // of this pass.
        const SmartPtr<_3Object> node = m_root->lookupMatchToObject(references);
        if (node && !m_show)
            node->remove();
        // A folder that already has a node is not built a second time.
        if (node || !m_show || !references)
            continue;

        if (_3Object* parent = m_root->lookupMatchToObject(folder)) {
            Create3dSceneVisitor builder(parent, m_visibilityManager);
            references->structureVisitor(builder);
        } else if (viewer && isA<Yx::RootObject>(folder)) {
            viewer->addFolderToScene(references);
        }
    }
}

} // namespace Yx3d
