#pragma once

#include "view3d/scene/_3ModelContext.h"

namespace Yx3d {

/// Gives models their 3D extension, and finds the current model's. Any thread.
class _3Models {
public:
    static constexpr const char* extensionName = "3d";

    static _3Models* the();

    /// Null when the current model has no extension. While no model is current, the one that was found last.
    static SmartPtr<_3ModelContext> context();
    /// The extension of that model, or null.
    static SmartPtr<_3ModelContext> contextOf(const Yx::ModelContext& model);
    static SmartPtr<_3DataPool> theDataPool();

    /// After a severe result, such as NoOpenGl, the model has no extension. WrongKind when it has one already.
    static Result create3dExtension(Yx::ModelContext* model);
    /// Forgets that `extension` was found last; with null, whichever was.
    static void cleanup(const _3ModelContext* extension);

private:
    _3Models() = default;

    std::mutex m_mutex;
    Yx::ModelId m_currentModelContext = Yx::CurrentModel; ///< Whose extension `m_currentContext` is.
    SmartPtr<_3ModelContext> m_currentContext;
};

} // namespace Yx3d
