/*
 * Holds the one maker of compasses that all views share.
 */
#include "view3d/viewer/ViewCompass.h"

#include <atomic>

namespace Yx3d {
namespace {

std::atomic<ViewCompass::Maker>& installedMaker()
{
    // A local static is initialised on first use, so a maker can be installed during static
    // initialisation.
    static std::atomic<ViewCompass::Maker> maker = nullptr;
    return maker;
}

} // namespace

ViewCompass::Maker ViewCompass::setMaker(Maker maker)
{
    return installedMaker().exchange(maker);
}

SmartPtr<ViewCompass> ViewCompass::makeFor(_3Root& scene)
{
    const Maker maker = installedMaker();
    return maker ? maker(scene) : nullptr;
}

} // namespace Yx3d
