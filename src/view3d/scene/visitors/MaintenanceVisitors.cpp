/*
 * Brings state that scene nodes derive from elsewhere up to date: observers on transforms, loaded
 * textures, manipulator flags and visibility. Each visitor does its work node by node during the
 * walk and needs no closing call. The two transform visitors find the matrix through the same
 * helper, so that a walk with the second removes the root from the attributes where the first has
 * added it.
 */
#include "view3d/scene/visitors/MaintenanceVisitors.h"

#include "model/AllocMain.h"
#include "model/Transform.h"
#include "view3d/material/_3Texture.h"
#include "view3d/material/_3TextureDescriptor.h"
#include "view3d/scene/ManipulatorRegistry.h"
#include "view3d/scene/_3ActionDefinition.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {
namespace {

/// The attribute that holds the matrix of a transform, of the model or of a scene; null for anything else.
Yx::Attribute* matrixAttributeOf(Yx::Object* object)
{
    if (const auto* transform = dynamicCast<Yx::Transform>(object))
        return &transform->attr(Yx::Transform::Transformation);
    // A scene transform keeps its matrix in a separate data object, which can be absent; there is
    // then nothing to observe.
    const auto* node = dynamicCast<_3Transform>(object);
    const _3TransformData* data = node ? node->getTransformData() : nullptr;
    return data ? &data->attr(_3TransformData::Transformation) : nullptr;
}

bool isUsedByView(const _3Texture& texture)
{
    // Several nodes can share a texture. One that lies outside the main tree and still has a scene
    // root is enough to keep it loaded.
    return std::ranges::any_of(texture.extractSharedObjects(),
                               [](const _3Object* node) { return !node->isInMainTree() && node->find3Root(); });
}

} // namespace

int ConnectTransformsToRootVisitor::visit(Yx::Object* object)
{
    if (Yx::Attribute* matrix = matrixAttributeOf(object))
        matrix->addObserver(m_root, Yx::Priority::Normal,
                            _3ActionDefinition::token(ActionToken::ParentTransformChange));
    return Visit::Continue;
}

int DisconnectTransformsFromRootVisitor::visit(Yx::Object* object)
{
    if (Yx::Attribute* matrix = matrixAttributeOf(object))
        matrix->rmObserver(m_root);
    return Visit::Continue;
}

int TextureDescriptorVisitor::visit(Yx::Object* object)
{
    auto* descriptor = dynamicCast<_3TextureDescriptor>(object);
    _3Texture* texture = descriptor && descriptor->isStoredInModel() ? descriptor->getTexture() : nullptr;
    if (!texture)
        return Visit::Continue;

    if (!isUsedByView(*texture))
        texture->setTexture(0, nullptr);
    else if (!texture->getTextureHandle())
        descriptor->loadTexture();
    return Visit::Continue;
}

// Runs after the children are done, so their flags already include those of their own descendants
// and one level of children is enough. Children with flags 1 and 2 under a node with 0 give that
// node 3. The node's own flags are the starting value, so a repeated walk adds flags but does not
// clear any.
int UpdateManipulatorSupportFlagsVisitor::visitDone(_3Object* node)
{
    const Yx::AllocMain lock;
    unsigned support = node->getManipulatorSupportFlgs();
    bool onlyForRegistration = node->areManipulatorsOnlyForRegistration();
    for (const auto& object : node->getChildren()) {
        if (const auto child = dynamicCast<_3Object>(object)) {
            support |= child->getManipulatorSupportFlgs();
            onlyForRegistration |= child->areManipulatorsOnlyForRegistration();
        }
    }
    node->setManipulatorSupportFlgs(support);
    node->setManipulatorsOnlyForRegistraion(onlyForRegistration);
    return Visit::Continue;
}

int Visible3dVisitor::visit(Yx::Object* object)
{
    auto* node = dynamicCast<_3Object>(object);
    if (!node)
        return Visit::Stop;

    if (m_show) {
        // A node whose layer is off is left as it is, not hidden, and the walk still goes on to
        // its children.
        if (isLayerOn(*node))
            node->request(Yx::Message::Show);
    } else if (m_useVisibilityAttribute) {
        node->request(Yx::Message::Hide);
    } else {
        node->setVisibleFlg(false);
    }
    return Visit::Continue;
}

bool Visible3dVisitor::isLayerOn(const _3Object& node)
{
    if (node.getLayer() == Yx::NoLayer)
        return true;
    // The viewer is asked until one supplies a manager, which then serves the rest of the walk.
    // Without a manager, a node that has a layer counts as off.
    if (const auto viewer = m_visibilityManager ? nullptr : node.retainViewer())
        m_visibilityManager = viewer->getVisibilityManager();
    return m_visibilityManager && m_visibilityManager->getVisibility(node.getLayer());
}

void InitManipulatorCacheFunctor::call()
{
    const auto context = _3Models::context();
    if (!context)
        return;

    ManipulatorRegistry& manipulators = context->manipulators();
    const auto id = Yx::Uuid::generate();
    // The manipulator exists only under this temporary id, which is removed again once all six
    // handles have been added.
    manipulators.getManipulatorFreshCopy(id);
    for (const auto* handle : {&VIS_MANIPULATOR_ROT_X, &VIS_MANIPULATOR_ROT_Y, &VIS_MANIPULATOR_ROT_Z,
                               &VIS_MANIPULATOR_MOVE_XY, &VIS_MANIPULATOR_MOVE_YZ, &VIS_MANIPULATOR_MOVE_XZ})
        manipulators.addManipulatorHandle(id, *handle);
    manipulators.removeManipulatorByID(id);
}

} // namespace Yx3d
