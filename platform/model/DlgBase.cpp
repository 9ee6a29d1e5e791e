#include "model/DlgBase.h"

#include "base/Log.h"
#include "model/AppInterface.h"

namespace Yx {

SmartPtr<DlgBase> DlgBase::create(std::string_view className)
{
    if (DlgBaseBlock::isBlocked())
        return nullptr;
    const YxClass* type = YxClass::find(className);
    if (type && type->isDerivedFrom(Class()))
        return static_cast<DlgBase*>(type->create());
    log(LogLevel::Warning, String("No dialog of class ") + className + " is loaded.");
    return nullptr;
}

void SyncMessageBoxUserInform(const String& text)
{
    theApp()->informUser(text);
}

bool SyncMessageBoxUserDecide(const String& question)
{
    return !DlgBaseBlock::isBlocked() && theApp()->askUser(question);
}

} // namespace Yx
