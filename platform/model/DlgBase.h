#pragma once

#include "model/Object.h"

namespace Yx {

/// A modeless dialog that edits one object and keeps itself alive while it is shown. UI thread.
/// Dialogs live in a library of their own and are found by class name, so that nothing else links a widget toolkit.
class DlgBase : public BaseNode {
    KW_CLASS(DlgBase, BaseNode)
public:
    /// Null when dialogs are blocked, or when no such class is loaded, which is logged.
    static SmartPtr<DlgBase> create(std::string_view className);

    virtual void setObject(SmartPtr<Object> object) = 0;
    virtual void setTitle(const String& title) = 0;
    /// A switch that only some dialogs have, such as "showScaling".
    virtual void setOption(std::string_view /*name*/, bool /*on*/) {}
    virtual void showWindow() = 0;
};

/// While one exists on any thread, nothing asks the user.
class DlgBaseBlock {
public:
    DlgBaseBlock() { ++s_count; }
    DlgBaseBlock(const DlgBaseBlock&) = delete;
    ~DlgBaseBlock() { --s_count; }

    static bool isBlocked() { return s_count > 0; }

private:
    static inline std::atomic<int> s_count = 0;
};

void SyncMessageBoxUserInform(const String& text);
/// True for yes; no when dialogs are blocked.
bool SyncMessageBoxUserDecide(const String& question);

} // namespace Yx
