// Times collecting the depths within a highlighted sphere from a view of 1920 x 1080 pixels of a large ball, for
// a sphere and for one of twice the radius, whose screen rectangle covers four times the pixels. That should cost at
// most 4.5 times as much. Prints one JSON object.
//
//     yx3d-bench-highlight

#include "base/Time.h"
#include "model/AppInterface.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "view3d/Library.h"
#include "view3d/embed/ModelView.h"
#include "view3d/selection/SphereHighlightHandler.h"
#include "view3d/viewer/DepthBufferSelector.h"
#include "view3d/viewer/OglViewer.h"
#include "window/OffscreenSurface.h"

#include <cmath>
#include <cstdio>

namespace {

using namespace Yx3d;

constexpr int Rounds = 15;
constexpr float Radius = 0.25f;

/// Reads the depths of everything drawn, so that the ball counts.
struct Highlighter : SphereHighlightHandler {
    Highlighter() : SphereHighlightHandler(99) {}

    /// Of one move with the cursor at the middle of the view.
    double secondsToCollect(float radius, size_t& found)
    {
        setRadius(radius);
        m_centre = {0, -2, 0};
        computeRadiusAndBounds();
        const double start = Kw_1_1::Time::now();
        found = getPointsInSphere({960, 540}).size();
        return Kw_1_1::Time::now() - start;
    }
    void readEverything(OglViewer& view)
    {
        m_depthSelector->beginUsage(SmartPtr(&view), false);
        m_depthSelector->readPixelsFromBuffer({960, 540}, 1);
    }
};

void measure()
{
    const auto surface = make<Yx::OffscreenSurface>(Vec2i(1920, 1080));
    const auto view = ModelView::open(surface);
    view->makeActive();
    const auto ball = make<Yx::Sphere>();
    ball->set(Yx::Sphere::Radius, 2.0);
    Yx::Models::theRoot()->addChild(ball);
    view->lookAt({0, -6, 0}, {0, 0, 0});
    view->waitUntilRefined();

    const auto highlighter = make<Highlighter>();
    view->setEventHandler(highlighter);
    highlighter->readEverything(view->ogl());
    double single = HUGE_VAL, twice = HUGE_VAL;
    size_t singleFound = 0, twiceFound = 0;
    for (int round = 0; round < Rounds; ++round) {
        single = std::min(single, highlighter->secondsToCollect(Radius, singleFound));
        twice = std::min(twice, highlighter->secondsToCollect(2 * Radius, twiceFound));
    }
    std::printf("{\"collected\": \"sphere highlight\", \"view\": [1920, 1080], \"points\": %zu, \"collect_s\": %.6f, "
                "\"twice_the_radius_points\": %zu, \"twice_the_radius_s\": %.6f, \"ratio\": %.2f}\n",
                singleFound, single, twiceFound, twice, twice / single);
    view->installDefaultHandler();
    view->destroyWindow();
}

} // namespace

int main()
{
    Yx3d::attach();
    const auto context = Yx::Models::the()->newContext();
    context->makeCurrent();
    measure();
    Yx::Models::the()->rmContext(context->getId());
    Yx::SyncAll();
    Yx3d::detach();
}
