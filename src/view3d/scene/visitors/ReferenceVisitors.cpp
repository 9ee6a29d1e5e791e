#include "view3d/scene/visitors/ReferenceVisitors.h"

#include "model/Correspondence.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "points/scan/Registration.h"
#include "view3d/annotation/_3ConnectionLine.h"
#include "view3d/scene/_3Root.h"
#include "view3d/scene/visitors/Create3dSceneVisitor.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {

CreateConnectionLinesVisitor::CreateConnectionLinesVisitor(_3Object* parentNode)
    : m_parentNode(parentNode), m_antiColoring(make<Yx::CTAntiColoringStrategy>())
{}

CreateConnectionLinesVisitor::~CreateConnectionLinesVisitor() = default;

int CreateConnectionLinesVisitor::visit(Yx::Object* object)
{
    const auto* container = dynamicCast<Yx::Container>(object);
    if (!object || isA<Yx::Line>(object) || (container && container->getType() == Yx::Container::Auxiliary))
        return Visit::SkipChildren;

    using Type = Yx::CorrespondenceType;
    const Yx::CorrespondenceObjectInterface correspondences(*object);
    const Yx::ObjectList same = correspondences.extractCorrespondingObjects({Type::Found, Type::Forced});
    const Yx::ObjectList different = correspondences.extractAntiCorrespondences();
    if (!same.empty() || !different.empty())
        m_connectedObjects.insert(object);
    createCorrConnections(*object, same);
    createAntiCorrConnections(*object, different);
    return Visit::Continue;
}

void CreateConnectionLinesVisitor::createCorrConnections(Yx::Object& object, const Yx::ObjectList& targets)
{
    for (const auto& target : targets) {
        if (m_connectedObjects.contains(target))
            continue;
        const auto coloring = make<CorrespondenceTargetsColoringStrategy>();
        coloring->init(&object, target);
        addConnectionLine(dynamicCast<Yx::Object3d>(&object), dynamicCast<Yx::Object3d>(target), m_parentNode,
                          coloring);
    }
}

void CreateConnectionLinesVisitor::createAntiCorrConnections(Yx::Object& object, const Yx::ObjectList& targets)
{
    for (const auto& target : targets) {
        if (!m_connectedObjects.contains(target))
            addConnectionLine(dynamicCast<Yx::Object3d>(&object), dynamicCast<Yx::Object3d>(target), m_parentNode,
                              m_antiColoring);
    }
}

void CreateConnectionLinesVisitor::addConnectionLine(Yx::Object3d* first, Yx::Object3d* second, _3Object* parent,
                                                     const SmartPtr<Yx::CorrespondenceColoringStrategy>& coloring)
{
    const auto line = make<_3ConnectionLine>();
    line->setLayer(Yx::NoLayer);
    line->setColoringStrategy(coloring);
    if (parent && line->setConnectedObjects(first, second))
        parent->addChild(line);
}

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
        const SmartPtr<_3Object> node = m_root->lookupMatchToObject(references);
        if (node && !m_show)
            node->remove();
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
