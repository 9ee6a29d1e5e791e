/*
 * Carries the shared cycle of the scan point pages: opening stores the current view's settings,
 * reading turns them into control values and writing sends the controls back. Derived pages fill
 * in the steps that know the single settings. The current view is looked up anew in each
 * operation, so Initial writes to whichever view is current at that moment.
 */
#include "view3d/dialogs/ScanPointsPage.h"

#include "model/AllocMain.h"
#include "ui/Widgets.h"
#include "view3d/Strings.h"
#include "view3d/dialogs/ViewDialogs.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {

ScanPointsPage::ScanPointsPage(const QString& caption) : PropBase(caption) {}

bool ScanPointsPage::onInitDialog()
{
    {
        const Yx::AllocMain lock;
        setWindowTitle(Yx::toQt(loadString(StringId::ScanPointsPage)));
        if (const CurrentScanPoints current; current)
            m_initialSettings = current.get();
        setUpControls(m_initialSettings);
    }
    getValues();
    return true;
}

void ScanPointsPage::getValues()
{
    const CurrentScanPoints current;
    if (!isWindowCreated() || !current)
        return;
    {
        const Yx::AllocMain lock;
        // A value that the view does not give keeps what its control shows, such as "Auto apply changes".
        exchange(true);
        readSettings(current, current.get());
        pushValues();
    }
    // Stands after the block so that the model lock is gone before an apply starts.
    applyIfAuto();
}

void ScanPointsPage::setValues()
{
    const CurrentScanPoints current;
    if (!isWindowCreated() || !current)
        return;
    exchange(true);
    writeSettings(current);
    current.view->update(true);
}

void ScanPointsPage::restoreInitial()
{
    // Without a current view nothing is restored, and the controls keep what they show.
    if (isWindowCreated() && restoreScanPointSettings(m_initialSettings))
        getValues();
}

void ScanPointsPage::applyIfAuto()
{
    if (m_autoApply)
        applyNow();
}

} // namespace Yx3d
