#pragma once

#include "view3d/scene/_3Transform.h"

namespace Yx3d {

/// The node of a folder of scans. It may be moved and turned, for registration only, and never scaled.
class _3PtSetFolder : public _3Transform {
    KW_CLASS(_3PtSetFolder, _3Transform)
public:
    void init(CreateType type, const Yx::AttrContainer* source) override
    {
        Base::init(type, source);
        setManipulatorSupportFlgs(Yx::ManipulatorSupport::Move | Yx::ManipulatorSupport::Rotate);
        setManipulatorsOnlyForRegistraion(true);
    }
};

} // namespace Yx3d
