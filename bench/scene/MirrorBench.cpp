// Times mirroring objects that join a model together into two open views, and prints one JSON object for each way of
// adding them. Twice the objects should cost at most 2.5 times as much.
//
//     yx3d-bench-mirror

#include "base/Time.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "view3d/Library.h"
#include "view3d/embed/ModelView.h"
#include "view3d/viewer/AllocScene.h"
#include "window/OffscreenSurface.h"

#include <cstdio>

namespace {

using namespace Yx;

using Adder = void (*)(Object& folder, const ObjectList& objects);

void addInOneCall(Object& folder, const ObjectList& objects)
{
    folder.addChildren(objects);
}

// The lock is held from before the first add until the loop has ended, so the adds run one by one
// within a single hold of it.
void addUnderOneLock(Object& folder, const ObjectList& objects)
{
    const AllocMain lock;
    for (const auto& object : objects)
        folder.addChild(object);
}

// The folder joins the model and the objects are made before the clock starts, so only the adding
// and what SyncAll waits for are timed.
double secondsToMirror(size_t count, Adder add)
{
    const auto folder = make<Transform>();
    Models::theRoot()->addChild(folder);
    ObjectList objects(count);
    std::ranges::generate(objects, [] { return make<Transform>(); });

    const double start = Time::now();
    add(*folder, objects);
    SyncAll();
    const double seconds = Time::now() - start;

    // Done after the clock has stopped, so that the next call starts without this call's objects
    // in the model.
    folder->remove();
    return seconds;
}

void measure(const char* name, Adder add)
{
    constexpr size_t Count = 10'000;
    constexpr int Rounds = 3;

    // The least of the rounds counts. Both sizes take turns within a round, so a slow spell of the
    // machine is likely to touch both.
    double single = HUGE_VAL, twice = HUGE_VAL;
    for (int round = 0; round < Rounds; ++round) {
        single = std::min(single, secondsToMirror(Count, add));
        twice = std::min(twice, secondsToMirror(2 * Count, add));
    }
    std::printf(
        "{\"added\": \"%s\", \"objects\": %zu, \"mirror_s\": %.3f, \"twice_as_many_s\": %.3f, \"ratio\": %.2f}\n", name,
        Count, single, twice, twice / single);
}

} // namespace

int main()
{
    Yx3d::attach();
    const auto context = Models::the()->newContext();
    context->makeCurrent();
    const auto openView = [] { return Yx3d::ModelView::open(make<OffscreenSurface>(Vec2i(64, 48))); };
    const std::array views{openView(), openView()};
    {
        // Lives only as long as the measurements: the braces end it before the windows are
        // destroyed.
        const Yx3d::BlockRender noFrames(nullptr, false);
        measure("in one call", addInOneCall);
        measure("under one lock", addUnderOneLock);
    }
    for (const auto& view : views)
        view->destroyWindow();
    // Taken down in the reverse of the order above: windows, context, then the library, with
    // SyncAll before the detach.
    Models::the()->rmContext(context->getId());
    SyncAll();
    Yx3d::detach();
}
