/*
 * Finds what the property pages work on and converts values between the renderer's and Qt's forms.
 * A scene root leads to its view, and the view to its draw context and renderer, each step passing
 * null on; the scan point helpers start from the active viewer instead.
 */
#include "view3d/dialogs/ViewDialogs.h"

#include "Renderer3D/Draw3dInfo.h"
#include "model/BaseViewer.h"
#include "ui/Widgets.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/OglViewer.h"

#include <QStringList>

namespace Yx3d {

SmartPtr<_3Root> rootOf(const SmartPtr<Yx::Object>& object)
{
    const Yx::AllocMain lock;
    return dynamicCast<_3Root>(object.get());
}

ViewParts::ViewParts(const _3Root* root)
{
    if (!root)
        return;
    {
        const Yx::AllocMain lock;
        view = root->getViewer();
    }
    *this = ViewParts(view);
}

ViewParts::ViewParts(SmartPtr<OglViewer> ofView) : view(std::move(ofView))
{
    if (!view)
        return;
    drawInfo = view->getDraw3dInfo();
    renderer = drawInfo ? drawInfo->getRenderer3D() : nullptr;
}

SmartPtr<OglViewer> currentView()
{
    return OglViewer::of(Yx::BaseViewer::getActiveViewer().get());
}

CurrentScanPoints::CurrentScanPoints() : view(currentView()), context(_3Models::context()) {}

// Uses the context untested, so the caller checks the object's bool first; the same holds for set.
ScanPointSettings CurrentScanPoints::get() const
{
    return context->getScanPointSettings(view.get());
}

void CurrentScanPoints::set(const ScanPointSettings& settings) const
{
    context->setScanPointSettings(view.get(), settings);
}

bool restoreScanPointSettings(const ScanPointSettings& settings)
{
    const CurrentScanPoints current;
    if (current)
        current.set(settings);
    return bool(current);
}

QColor toQColor(const Vec3f& rgb)
{
    // Truncates, so 0.5 gives 127.5 and then 127. The mask wraps instead of clamping: 1.1 gives
    // 280 and then 24.
    const auto channel = [](float value) { return int(double(value) * 255.0) & 0xFF; };
    return QColor(channel(rgb.x), channel(rgb.y), channel(rgb.z));
}

Vec3f fromQColor(const QColor& color)
{
    // Slightly above 1/255, so that the truncation in toQColor returns every step from 0 to 255 to
    // itself, not to the one below.
    constexpr float perStep = 0.003921569f;
    return {float(color.red()) * perStep, float(color.green()) * perStep, float(color.blue()) * perStep};
}

QString toQtFileFilter(const String& filter)
{
    const QStringList parts = Yx::toQt(filter).split('\n');
    QStringList filters;
    // Steps through pairs; a last part without a partner, such as the empty one after a closing
    // line break, is dropped.
    for (qsizetype index = 0; index + 1 < parts.size(); index += 2)
        filters << parts[index] + " (" + QString(parts[index + 1]).replace(';', ' ') + ")";
    return filters.join(";;");
}

} // namespace Yx3d
