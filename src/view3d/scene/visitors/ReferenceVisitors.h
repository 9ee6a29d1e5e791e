#pragma once

#include "model/Visibility.h"
#include "view3d/scene/_3Object.h"

namespace Yx3d {

/// Finds the reference folders of a subtree of the data model; `finalize` then shows or hides them in one view.
class VisualizeReferencesVisitor : public Yx::ObjectVisitor {
public:
    VisualizeReferencesVisitor(_3Root* root, Yx::VisibilityManager* manager, bool show);
    ~VisualizeReferencesVisitor() override;

    int visit(Yx::Object* object) override;
    /// Takes the view's scene lock.
    void finalize();

private:
    SmartPtr<_3Root> m_root;
    SmartPtr<Yx::VisibilityManager> m_visibilityManager;
    bool m_show;
    Yx::ObjectList m_registrationFolders;
};

} // namespace Yx3d
