/*
 * Copies the application's settings into a new record, converting them to the record's types.
 * Fields without a line here, such as `forcedColorMode` and `maxSubsampleRate`, keep their
 * initializers.
 */
#include "view3d/scene/ScanPointSettings.h"

#include "model/AppInterface.h"

namespace Yx3d {

ScanPointSettings::ScanPointSettings()
{
    using App = Yx::AppInterface;
    const auto app = Yx::theApp();
    pointSizeMode = static_cast<PointSizeMode>(app->get(App::PointSizeMode));
    pointSize = static_cast<float>(app->get(App::PointSize));
    physicalPointSize = static_cast<float>(app->get(App::PhysicalPointSize));
    pointBudgetEnabled = app->get(App::Subsampling) != 0;
    pointBudget = app->get(App::PointBudget);
    minPointsPerFrame = app->get(App::MinPointsPerFrame);
    clearView = app->get(App::ClearView);
    // Derived from the value just read, so that both agree from the start.
    clearViewOn = clearView != 0;
    tomographFactor = static_cast<float>(app->get(App::ClearViewFactor));
}

} // namespace Yx3d
