#pragma once

#include "view3d/scene/_3Transform.h"

namespace Yx3d {

/// Undoes the placement of one data-model object: below that object's node, its children are in the frame of the
/// model's root again. A view that shows only a part of the model keeps the external folders in one.
class _3TrafoCompensationFolder : public _3Transform {
    KW_CLASS(_3TrafoCompensationFolder, _3Transform)
public:
    /// Without an object the folder places nothing.
    static SmartPtr<_3TrafoCompensationFolder> create(SmartPtr<Yx::Object> object);

    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;
    /// Visible exactly when its parent is.
    bool getVisibleFlg() const override;

    /// Listens to the object and to the transforms that are above it now.
    void addObservers();
    void updateTrafo();

private:
    SmartPtr<Yx::Object> m_corrObjectInModelTree;
};

} // namespace Yx3d
