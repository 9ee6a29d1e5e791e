#pragma once

#include "model/Functors.h"
#include "model/Visibility.h"
#include "view3d/scene/_3Object.h"

// Walks that keep a scene in step with the model. The caller holds the scene lock.

namespace Yx3d {

/// Makes a scene root take over the placement of its view's object whenever one of the visited transforms changes.
class ConnectTransformsToRootVisitor : public Yx::ObjectVisitor {
public:
    explicit ConnectTransformsToRootVisitor(_3Root* root) : m_root(root) {}

    int visit(Yx::Object* object) override;

private:
    _3Root* m_root;
};

class DisconnectTransformsFromRootVisitor : public Yx::ObjectVisitor {
public:
    explicit DisconnectTransformsFromRootVisitor(_3Root* root) : m_root(root) {}

    int visit(Yx::Object* object) override;

private:
    _3Root* m_root;
};

/// Of the textures that are stored in the model, loads those that a view uses and unloads the others.
class TextureDescriptorVisitor : public Yx::ObjectVisitor {
public:
    using GeneralVisitor::GeneralVisitor;

    int visit(Yx::Object* object) override;
};

/// Lets each node allow the manipulations that any of its descendants does. Walk::PreAndDone.
class UpdateManipulatorSupportFlagsVisitor : public _3ObjectVisitor {
public:
    int visit(_3Object*) override { return Visit::Continue; }
    int visitDone(_3Object* node) override;
};

/// Shows the nodes whose layers are on, or hides all. For `structureVisitor`; it ends at what is not a node.
class Visible3dVisitor : public Yx::ObjectVisitor {
public:
    /// Without `useVisibilityAttribute`, hiding only clears the nodes' flags and tells nobody.
    explicit Visible3dVisitor(bool show = true, bool useVisibilityAttribute = true)
        : m_show(show), m_useVisibilityAttribute(useVisibilityAttribute)
    {}

    int visit(Yx::Object* object) override;

private:
    bool isLayerOn(const _3Object& node);

    bool m_show, m_useVisibilityAttribute;
    SmartPtr<Yx::VisibilityManager> m_visibilityManager;
};

/// Loads the usual handles ahead of time, so that the first manipulator appears at once.
class InitManipulatorCacheFunctor : public Yx::GenericFunctor {
    KW_CLASS(InitManipulatorCacheFunctor, Yx::GenericFunctor)
protected:
    void call() override;
};

} // namespace Yx3d
