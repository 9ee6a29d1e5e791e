#include "view3d/scene/_3Models.h"

#include "model/Models.h"
#include "view3d/scene/_3DataPool.h"

namespace Yx3d {

_3Models* _3Models::the()
{
    // Never destroyed: the destructors of other statics may still ask for the current extension.
    static auto* const registry = new _3Models;
    return registry;
}

SmartPtr<_3ModelContext> _3Models::context()
{
    _3Models& self = *the();
    const auto model = Yx::Models::theContext();
    SmartPtr<_3ModelContext> previous; // Outlives the lock.
    const std::scoped_lock lock(self.m_mutex);
    if (!model || (model->getId() == self.m_currentModelContext && self.m_currentContext))
        return self.m_currentContext;

    auto extension = contextOf(*model);
    // What runs while a model is closed must not bring its extension back into the cache.
    if (!extension || !extension->isClosing()) {
        self.m_currentModelContext = model->getId();
        previous = std::exchange(self.m_currentContext, extension);
    }
    return extension;
}

SmartPtr<_3ModelContext> _3Models::contextOf(const Yx::ModelContext& model)
{
    static const String name = extensionName;
    return dynamicCast<_3ModelContext>(model.getExtension(name));
}

SmartPtr<_3DataPool> _3Models::theDataPool()
{
    const auto extension = context();
    return extension ? extension->getDataPool() : nullptr;
}

Result _3Models::create3dExtension(Yx::ModelContext* model)
{
    const auto extension = make<_3ModelContext>();
    const Result result = extension->init(model);
    if (isSevere(result))
        return result;
    return model->addExtension(extension, extensionName) ? result : Result::WrongKind;
}

void _3Models::cleanup(const _3ModelContext* extension)
{
    _3Models& self = *the();
    SmartPtr<_3ModelContext> forgotten; // Outlives the lock.
    const std::scoped_lock lock(self.m_mutex);
    if (!extension || extension == self.m_currentContext)
        std::swap(forgotten, self.m_currentContext);
}

} // namespace Yx3d
