// Times a frame full of measurements and the loading of layout plans, and prints one JSON object for each. Twice the
// measurements, or twice the picture, should cost at most 2.5 times as much.
//
//     yx3d-bench-annotation [largest plan width, 16384 by default]

#include "base/Time.h"
#include "model/AllocMain.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "storage/ImageIO.h"
#include "view3d/Library.h"
#include "view3d/embed/ModelView.h"
#include "view3d/scene/_3Root.h"
#include "view3d/shapes/_3LayoutPlan.h"
#include "view3d/viewer/OglViewer.h"
#include "window/OffscreenSurface.h"

#include <cstdio>
#include <filesystem>

namespace {

using namespace Yx;

// The measurements all open their view here, so they share one window size and one camera. The
// caller ends the view with destroyWindow().
SmartPtr<Yx3d::ModelView> openView()
{
    auto view = Yx3d::ModelView::open(make<OffscreenSurface>(Vec2i(800, 600)));
    view->lookAt({0, -60, 40}, {0, 0, 0});
    return view;
}

/// Three points each, with their parts shown: five labels.
ObjectList addMeasurements(size_t count)
{
    ObjectList added;
    for (size_t i = 0; i < count; ++i) {
        // Rows of twenty, two units apart, so that shapes one unit wide don't overlap: i = 25
        // gives x = -10 and y = -8, since i / 20 is a whole-number division.
        const float x = float(i % 20) * 2 - 20, y = float(i / 20) * 2 - 10;
        auto measurement = make<MeasureObject>();
        measurement->set(MeasureObject::Mode, 7);
        measurement->setSimplePolygon3d({{x, y, 0}, {x + 1, y, 0.5f}, {x + 1, y + 1, 1}});
        measurement->attachToModel();
        added.push_back(measurement);
    }
    SyncAll();
    return added;
}

double secondsPerFrame(size_t measurements)
{
    const ObjectList added = addMeasurements(measurements);
    const auto view = openView();
    // The first refinement is waited for outside the clock, so that setting up the view isn't
    // counted as part of a frame.
    view->waitUntilRefined();
    constexpr int Frames = 5;
    double best = HUGE_VAL;
    // The fastest frame is kept, since other work on the machine can only lengthen one.
    for (int frame = 0; frame < Frames; ++frame) {
        const double start = Time::now();
        view->ogl().update(true);
        view->waitUntilRefined();
        best = std::min(best, Time::now() - start);
    }
    view->destroyWindow();
    // The next call has to start without these: measurements left in the model would be drawn in
    // its frames too.
    for (const auto& measurement : added)
        measurement->remove();
    SyncAll();
    return best;
}

std::filesystem::path writePicture(Vec2i size)
{
    Image picture(size.x, size.y, ImageFormat::Color);
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x)
            picture.setColor(x, y, {static_cast<unsigned char>(x), static_cast<unsigned char>(y), 128, 255});
    }
    // The name holds only the width. The two pictures main() keeps at the same time differ in it;
    // two of equal width would overwrite each other.
    const auto file = std::filesystem::temp_directory_path() / String::printf("yx3d-plan-%d.png", size.x).utf8();
    ImageIO::saveImage(picture, file);
    return file;
}

/// From the plan's arrival to the first frame that shows its tiles.
double secondsToLoad(const std::filesystem::path& file)
{
    // The view is opened and refined before the plan exists, so that neither is part of the load
    // time.
    const auto view = openView();
    view->waitUntilRefined();
    const auto plan = make<LayoutPlan>();
    plan->set(LayoutPlan::PictureFile, String::fromPath(file));
    plan->setDTrafoOut(Mat4d<double>::scaling({40, 40, 1}));
    const double start = Time::now();
    Models::theRoot()->addChild(plan);
    SyncAll();
    view->waitUntilRefined();
    const double seconds = Time::now() - start;
    const AllocMain lock;
    const auto node = dynamicCast<Yx3d::_3LayoutPlan>(view->scene().lookupMatchToObject(plan));
    // A missing node counts as no tiles, and the result is then HUGE_VAL, so that a plan without
    // tiles can't pass as a fast load.
    const size_t tiles = node ? node->getTiles().size() : 0;
    view->destroyWindow();
    plan->remove();
    SyncAll();
    return tiles ? seconds : HUGE_VAL;
}

} // namespace

int main(int argc, char* argv[])
{
    // Text that isn't a number becomes 0 in atoi and so 1024 here.
    const int widest = argc > 1 ? std::max(1024, std::atoi(argv[1])) : 16384;
    Yx3d::attach();
    const auto context = Models::the()->newContext();
    context->makeCurrent();

    const double single = secondsPerFrame(100), twice = secondsPerFrame(200);
    // The 100 and 500 are written out in the text and have to follow the counts passed above, at
    // five labels a measurement.
    std::printf("{\"measurements\": 100, \"labels\": 500, \"frame_s\": %.4f, \"twice_as_many_s\": %.4f, "
                "\"ratio\": %.2f}\n",
                single, twice, twice / single);

    // By default 8192 by 8192 and 16384 by 8192 pixels, so the second has exactly twice as many.
    const auto square = writePicture({widest / 2, widest / 2}), wide = writePicture({widest, widest / 2});
    const double squareSeconds = secondsToLoad(square), wideSeconds = secondsToLoad(wide);
    std::printf("{\"plan\": \"%dx%d\", \"load_s\": %.3f, \"twice_as_wide_s\": %.3f, \"ratio\": %.2f}\n", widest / 2,
                widest / 2, squareSeconds, wideSeconds, wideSeconds / squareSeconds);
    std::filesystem::remove(square);
    std::filesystem::remove(wide);

    Models::the()->rmContext(context->getId());
    SyncAll();
    Yx3d::detach();
}
