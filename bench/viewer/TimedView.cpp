/*
 * Opens an off-screen view of the current model, works it through camera turns and mouse drags,
 * and times the frames that answer. The constructor adds a FrameRecorder to the scene, which notes
 * on drawing how many points belong to the coming swap, and then waits swap by swap for one that
 * has points. Both timings first move the camera out and wait for refinement at each step, then
 * time the same steps on the way back. That leaves the camera about where it began, so a later
 * timing starts from the same view. Waits give up with an exception after Patience.
 */
#include "TimedView.h"

#include "Commands.h"
#include "Renderer3D/Draw3dInfo.h"
#include "base/Time.h"
#include "model/EventHandler.h"
#include "model/Models.h"
#include "points/ChunkedOctree.h"
#include "points/PointLoadHandler.h"
#include "view3d/camera/Camera.h"
#include "view3d/pointcloud/_3OctreeVis.h"
#include "view3d/pointcloud/kernels/VisibilityPass.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"
#include "view3d/viewer/OglViewerPointLoadContext.h"
#include "window/InputState.h"
#include "window/OffscreenSurface.h"

namespace Bench {
namespace {

using namespace Yx3d;

// The median of 21 values is the eleventh in order, with ten on either side, so a few slow frames
// do not shift it much.
constexpr int TimedFrames = 21;
constexpr std::chrono::minutes Patience(10);

// From 0 to 180, for vectors of any length, as both arguments scale alike. An arc cosine would be
// coarse for small angles: at 0.1 degrees the cosine is only about 26 float steps below 1.
double degreesBetween(const Vec3f& a, const Vec3f& b)
{
    return toDegrees(std::atan2(double(a.cross(b).length()), double(a.dot(b))));
}

} // namespace

/// Drawn after the scans, it notes how many points each frame drew, by the swap that will show it. Draws nothing.
class FrameRecorder : public Yx3d::_3Object {
public:
    explicit FrameRecorder(const Yx::OffscreenSurface& surface) : m_surface(surface) {}

    int draw3d(Yx3d::Draw3dInfo& info) override
    {
        // Frames are drawn on the render thread while the thread that opened the view asks
        // pointsOfSwap, so both take the lock.
        const std::scoped_lock lock(m_mutex);
        // An interrupted frame is not shown: the next one takes its swap.
        m_points[m_surface.getSwapCount() + 1] = info.getCurStat().drawnPoints;
        return Yx3d::Visit::Continue;
    }

    int64_t pointsOfSwap(uint64_t swap) const
    {
        const std::scoped_lock lock(m_mutex);
        const auto found = m_points.find(swap);
        // A swap without an entry counts as one without points, which the constructor's loop
        // passes over as long as the latest frame had some.
        return found != m_points.end() ? found->second : 0;
    }

private:
    bool drawsScanPoints() const override { return true; }

    const Yx::OffscreenSurface& m_surface;
    mutable std::mutex m_mutex;
    std::map<uint64_t, int64_t> m_points;
};

TimedView::TimedView(const Workload& workload)
    : m_workload(workload), m_surface(make<Yx::OffscreenSurface>(workload.size))
{
    {
        // Lives until the end of this inner block, and so is gone before the update and the waits
        // below, which need frames to be drawn.
        const BlockRender untilAimed(nullptr, false);
        m_view = ModelView::open(m_surface);
        Host::aimCamera(*m_view, workload.look);
        for (const auto& display : m_view->scene().collect<_3OctreeVis>())
            display->setEnableSharedDepthTest(workload.sharedDepthTest);
        const AllocScene lock(&m_view->ogl(), AllocScene::getWriteContext());
        m_recorder = make<FrameRecorder>(*m_surface);
        m_recorder->setVisible(true);
        m_view->scene().addChild(m_recorder);
    }
    m_view->ogl().update(true);
    // Each swap is waited for by itself, so that none waits for the frame after it.
    for (uint64_t swap = 1; m_firstShown == 0; ++swap) {
        waitForSwap(swap);
        if (m_recorder->pointsOfSwap(swap) > 0)
            m_firstShown = Time::now();
        else if (!hasDrawnPoints())
            throw std::runtime_error("The first frame has no points.");
    }
    if (!hasDrawnPoints())
        throw std::runtime_error("The first frame has no points.");
}

TimedView::~TimedView()
{
    // Runs while the surface and the recorder still exist. The recorder keeps a plain reference to
    // the surface, which is declared first and therefore released last.
    m_view->destroyWindow();
}

int64_t TimedView::drawnPoints() const
{
    OglViewer& ogl = m_view->ogl();
    // Stays 0 if the lambda is not run, which the callers take for a frame without points.
    int64_t points = 0;
    ogl.runOnRenderThread([&] {
        points = ogl.getDraw3dInfo()->getPrevStat().drawnPoints;
        return Result::Ok;
    });
    return points;
}

void TimedView::waitForSwap(uint64_t count) const
{
    if (!m_surface->waitForSwapCount(count, Patience))
        throw std::runtime_error("The view shows no frame.");
}

void TimedView::waitUntilRefined() const
{
    if (!m_view->waitUntilRefined(Patience))
        throw std::runtime_error("The view does not come to rest.");
}

void TimedView::savePicture(const char* name) const
{
    m_workload.savePicture(*m_surface, name);
}

PlainCamera TimedView::camera() const
{
    // In the order of PlainCamera's fields. View and projection have the same type, so the
    // compiler would not notice them swapped.
    return {m_view->scene().getParentTranslation(), m_view->camera()->getMatOut(),
            m_view->camera()->getMatProjection()};
}

void TimedView::turn(float degrees)
{
    const auto camera = m_view->camera();
    camera->setRotZVal(camera->getRotZVal() + degrees);
    m_view->ogl().update(true);
    waitUntilRefined();
}

// Changes the memory budget, the point settings and the idle delay, measures, and puts all three
// back at the end. It turns 21 degrees out and 21 back, one at a time, and each turn lasts until
// the view rests, so one turn may take several frames. The figures are taken before anything is
// put back, so that they belong to the budget under test.
FullFrame TimedView::timeFullFrame(std::optional<size_t> memoryBudget)
{
    OglViewer& ogl = m_view->ogl();
    const auto loader = Yx::Models::theContext()->getPointLoadHandler();
    const auto defaultBudget = loader->getMemoryBudget();
    if (memoryBudget)
        loader->setMemoryBudget(*memoryBudget);
    const auto context = _3Models::context();
    const ScanPointSettings defaults = context->getScanPointSettings(&ogl);
    context->changeScanPointSettings(&ogl, [](ScanPointSettings& settings) { settings.pointBudgetEnabled = false; });
    // Separate scans take turns over several frames. All of those count, but not the pause before the second.
    const int delay = ogl.getDraw3dInfo()->getIdleDrawDelay();
    ogl.getDraw3dInfo()->setIdleDrawDelay(0);

    // The way out loads what the way back needs.
    for (int frame = 0; frame < TimedFrames; ++frame)
        turn(1);
    std::vector<double> seconds, frames, passes;
    for (int frame = 0; frame < TimedFrames; ++frame) {
        const uint64_t framesBefore = ogl.getFrameCount(), passesBefore = countVisibilityPasses();
        seconds.push_back(secondsFor([&] { turn(-1); }));
        frames.push_back(double(ogl.getFrameCount() - framesBefore));
        passes.push_back(double(countVisibilityPasses() - passesBefore));
    }
    savePicture(memoryBudget ? "full-budget.png" : "full.png");
    const auto* loads = ogl.getPointLoadContext();
    size_t loadedBytes = 0;
    // Counts the octrees open in the whole process, not just those in view.
    for (const auto& octree : Yx::ChunkedOctree::allOpen())
        loadedBytes += octree->loadedBytes();
    const FullFrame figures{median(seconds),
                            median(frames),
                            median(passes),
                            drawnPoints(),
                            loads && loads->isPC2RefinementRequested(),
                            double(loadedBytes) / (1 << 20)};

    ogl.getDraw3dInfo()->setIdleDrawDelay(delay);
    context->setScanPointSettings(&ogl, defaults);
    loader->setMemoryBudget(defaultBudget);
    return figures;
}

// Chooses the event from the change in buttons since the last call: unchanged is a move, newly set
// a press, cleared a release. So a drag is a call with the button, more calls with the same
// button, and one with 0. The input state is set first, so that it agrees with the event when the
// handler runs.
void TimedView::moveMouse(unsigned buttons, Vec2i pixel)
{
    Yx::InputState::setMouseFlags(buttons);
    Yx::InputState::setCursorPos(pixel);
    m_view->makeInputViewer();
    const auto handler = m_view->getEventHandler();
    if (std::exchange(m_buttons, buttons) == buttons)
        handler->OnMouseMove(buttons, pixel);
    else if (buttons)
        handler->OnLButtonDown(buttons, pixel);
    else
        handler->OnLButtonUp(buttons, pixel);
}

/// With the button down at `start`, where it leaves the mouse again.
int TimedView::pixelsPerDegreeOfDrag(Vec2i start)
{
    constexpr int TrialPixels = 40;
    moveMouse(m_buttons, start + Vec2i(TrialPixels, 0));
    const Vec3f direction = m_view->camera()->extractCamDir();
    moveMouse(m_buttons, start);
    const double degrees = degreesBetween(direction, m_view->camera()->extractCamDir());
    // Also bounds the result: 40 pixels over 0.1 degrees make at most 400 pixels a degree.
    if (degrees < 0.1)
        throw std::runtime_error("Dragging does not turn the camera.");
    // Rounded up, so that a step is at least about a degree and never 0 pixels. If 40 pixels turn
    // the camera by 12 degrees, 3.33 becomes 4.
    return int(std::ceil(TrialPixels / degrees));
}

// Presses the button in the middle of the view, drags 21 steps out and times the 21 steps back.
// Unlike timeFullFrame, it stops the clock at the first swap after each move and does not wait for
// refinement. The mouse ends where it was pressed and is released there, which leaves m_buttons at
// 0 for the next drag.
double TimedView::timeMovingFrame()
{
    Vec2i mouse = m_workload.size / 2;
    moveMouse(Yx::MouseFlag::LeftButton, mouse);
    const Vec2i step(pixelsPerDegreeOfDrag(mouse), 0);
    for (int frame = 0; frame < TimedFrames; ++frame) {
        moveMouse(m_buttons, mouse += step);
        waitUntilRefined();
    }

    // A hand that keeps moving leaves no time for refinement.
    const BlockIdleDraw keepsMoving(&m_view->ogl());
    std::vector<double> seconds;
    for (int frame = 0; frame < TimedFrames; ++frame) {
        // At rest, so that the next frame to be shown is the answer to this move.
        waitUntilRefined();
        const uint64_t swaps = m_surface->getSwapCount();
        seconds.push_back(secondsFor([&] {
            moveMouse(m_buttons, mouse -= step);
            waitForSwap(swaps + 1);
        }));
    }
    savePicture("moving.png");
    moveMouse(0, mouse);
    return median(seconds);
}

} // namespace Bench
