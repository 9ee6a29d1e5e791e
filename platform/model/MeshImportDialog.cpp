/*
 * Asks the user for mesh import settings and turns the answer into a Result. The question is
 * skipped, with Ok, when it is suppressed or cannot be shown; otherwise the dialog runs directly
 * on the main thread or is posted there while the caller waits.
 */
#include "model/MeshImportDialog.h"

#include "base/Locks.h"
#include "base/Threads.h"
#include "base/YxClass.h"
#include "model/AppInterface.h"
#include "model/DlgBase.h"
#include "model/Functors.h"

#include <future>

namespace Yx {
namespace {

bool runDialog(const String& title, bool mergeOption)
{
    const auto dialog = DlgBase::create("DlgMeshImport");
    // Without a dialog the import goes on as if accepted, with the settings as they are.
    if (!dialog)
        return true;
    if (auto* settings = dynamic_cast<MeshImportDialog*>(dialog.get()))
        settings->setMergeOption(mergeOption);
    dialog->setTitle(title);
    return dialog->doModal();
}

} // namespace

Result askMeshImportSettings(const String& title, bool mergeOption)
{
    const auto app = theApp();
    if (!app || app->meshImport().get(MeshImportSettings::SuppressDialog) || DlgBaseBlock::isBlocked() ||
        !YxClass::find("DlgMeshImport"))
        return Result::Ok;
    bool accepted = false;
    // Posting from the main thread and then waiting would block the very thread that has to run
    // the dialog.
    if (MainThreadIdContainer::isMainThread()) {
        accepted = runDialog(title, mergeOption);
    } else {
        std::promise<bool> answer;
        // Capturing locals by reference works because this function does not go on until the
        // answer is set.
        postToUiThread([&] { answer.set_value(runDialog(title, mergeOption)); });
        const BlockingWait waiting;
        accepted = answer.get_future().get();
    }
    if (accepted)
        return Result::Ok;
    app->meshImport().set(MeshImportSettings::Cancel, true);
    return Result::Cancelled;
}

} // namespace Yx
