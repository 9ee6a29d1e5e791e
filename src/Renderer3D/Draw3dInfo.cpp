/*
 * Keeps the state that a view's frames share: the refinement level, the frames still asked for,
 * the matrices and the point subsampling. prepareRedraw opens a frame by turning the pending
 * requests and blocks into a level and its flags, and whatever asks for more frames afterwards
 * counts towards the next one. Matrices are fetched or computed on first use and kept until they
 * are invalidated, so a change of GL's model-view matrix has to be followed by
 * invalidateMatModelView.
 */
#include "Renderer3D/Draw3dInfo.h"

#include "Renderer3D/iRender3D.h"
#include "gl/Gl.h"
#include "model/AppInterface.h"
#include "model/BaseViewer.h"

namespace Yx3d {
namespace {

constexpr int RefinementFlags = DrawFlag::FinalFrame | DrawFlag::Interactive;

/// Replaces the value in one step, and returns the new one.
int update(std::atomic<int>& value, const auto& next)
{
    // A failed exchange reloads `old`, so `next` is applied again to the current value. It may run
    // several times and must have no side effects. After success `old` still holds the replaced
    // value, so next(old) is what was stored.
    int old = value;
    while (!value.compare_exchange_weak(old, next(old))) {
    }
    return next(old);
}

int countDown(int count)
{
    return std::max(count - 1, 0);
}

// Compares squared lengths, with a tolerance of 0.0005: a scale of 1.001 gives about 1.002 and
// fails.
bool hasUnitAxes(const Mat4f& matrix)
{
    const auto isUnit = [&](size_t axis) { return std::abs(matrix.getRow(axis).squaredLength() - 1) < 0.5e-3f; };
    return isUnit(0) && isUnit(1) && isUnit(2);
}

} // namespace

Draw3dInfo::Draw3dInfo()
    : m_viewerType(Yx::ViewerType::Spatial), m_viewerRole(Yx::ViewerRole::Main),
      m_frustumCulling(Yx::theApp()->get(Yx::AppInterface::FrustumCulling))
{}

// Starts from the defaults, because the assignment leaves some members untouched.
Draw3dInfo::Draw3dInfo(const Draw3dInfo& other) : Draw3dInfo()
{
    *this = other;
}

Draw3dInfo& Draw3dInfo::operator=(const Draw3dInfo& other)
{
    setCamera(other.getCamera());
    setViewSize(other.getViewSize());
    m_viewerType = other.getViewerType();
    m_viewerRole = other.getViewerRole();
    m_renderPass = RenderPass::None;
    m_numRedraw = other.getNumRedraw();
    m_idleDraw = other.getIdleDraw();
    m_curStat = other.m_curStat;
    m_prevStat = other.m_prevStat;
    m_advStat = other.m_advStat;
    m_advStatCache = other.m_advStatCache;
    m_startTime = other.getStartTime();
    m_renderTime = other.getRenderTime();
    m_maxMoveTime = other.getMaxMoveTime();
    return *this;
}

Draw3dInfo::~Draw3dInfo() = default;

bool Draw3dInfo::mergesPointsWithObjects() const
{
    return m_viewerRole != Yx::ViewerRole::QuickView && m_renderer && m_renderer->isPostProcessingAvailable();
}

SmartPtr<iRenderCamera> Draw3dInfo::getCamera() const
{
    return m_camera;
}

void Draw3dInfo::setCamera(iRenderCamera* camera)
{
    m_camera = camera;
}

void Draw3dInfo::setDrawBeginFlags(int flags)
{
    // The refinement bits keep their old value whatever the caller passes; all the others are
    // replaced.
    update(m_drawBeginFlags, [&](int old) { return (old & RefinementFlags) | (flags & ~RefinementFlags); });
}

bool Draw3dInfo::prepareRedraw(int idleLevel)
{
    const bool demoted = update(m_idleStopped, countDown) > 0 && idleLevel != 0;
    const int level = demoted ? 0 : idleLevel;
    // Takes and clears the requests in one step, so that none made meanwhile is lost. With 0 or 1
    // pending this frame is the last; with 3 it is a plain refinement frame, and more must be
    // requested while it draws.
    const bool isLast = m_numRedraw.exchange(0) <= 1;
    const int kind = level == 0 ? DrawFlag::Interactive : isLast ? DrawFlag::FinalFrame : DrawFlag::None;
    update(m_drawBeginFlags, [&](int old) { return (old & ~RefinementFlags) | kind; });
    m_idleDraw = level;
    m_prevStat = std::exchange(m_curStat, {});
    return !demoted;
}

void Draw3dInfo::requestNumRedraw(int frames)
{
    // Requests merge and don't add up: 2 and then 5 leave 5, and a later 3 changes nothing.
    if (m_idleStopped == 0)
        update(m_numRedraw, [&](int old) { return std::max(old, frames); });
}

void Draw3dInfo::blockIdle(int frames)
{
    // The block comes first, so that a request arriving between the two lines is refused and not
    // left pending.
    m_idleStopped = frames;
    m_numRedraw = 0;
}

void Draw3dInfo::decreaseBlockIdle()
{
    update(m_idleStopped, countDown);
}

void Draw3dInfo::invalidateMatModelView()
{
    // The other two matrices derive from the model-view matrix, so all three go together.
    m_matModelView.reset();
    m_matCamIn.reset();
    m_matAllOut.reset();
}

const Mat4f& Draw3dInfo::getMatModelView() const
{
    if (!m_matModelView)
        glGetFloatv(GL_MODELVIEW_MATRIX, m_matModelView.emplace().data());
    return *m_matModelView;
}

const Mat4f& Draw3dInfo::getMatCamIn() const
{
    if (!m_matCamIn) {
        m_matCamIn = getMatModelView();
        // The rigid shortcut doesn't hold for a scaled matrix, which takes the general inverse.
        if (hasUnitAxes(*m_matCamIn))
            m_matCamIn->invertRigid();
        else
            m_matCamIn = m_matCamIn->inverted();
    }
    return *m_matCamIn;
}

const Mat4f& Draw3dInfo::getMatAllOut() const
{
    const auto camera = getCamera();
    // The projection can change without a call to this class, so the camera is asked each time.
    // Without a camera the result is the model-view matrix alone.
    if (!m_matAllOut || (camera && camera->isMatProjectionDirty()))
        m_matAllOut = camera ? getMatModelView() * camera->getMatProjection() : getMatModelView();
    return *m_matAllOut;
}

bool Draw3dInfo::isInViewFrustum(const Vec3f& point) const
{
    const Vec4f clip = getMatAllOut().transform({point, 1});
    // A point in the plane of the eye has no projection, and dividing by its w would blow up.
    if (std::abs(clip.w) < 0.5e-5f)
        return false;
    const Vec3f device = clip.xyz() / clip.w;
    const auto isInside = [&](size_t axis) {
        return device[axis] >= m_viewFrustumMinCube[axis] && device[axis] <= m_viewFrustumMaxCube[axis];
    };
    return isInside(0) && isInside(1) && isInside(2);
}

void Draw3dInfo::accSubsampleFact(int factor)
{
    ++m_numRenderedPtSets;
    m_subsampleSum += std::max(factor, 1);
}

void Draw3dInfo::setRenderProgress()
{
    const int count = m_numRenderedPtSets;
    // The mean is rounded up: factors 1 and 4 sum to 5 over 2 sets, and (5 + 1) / 2 gives 3. A
    // frame without point sets reports 1.
    m_subsampleFact = count < 1 ? 1 : (m_subsampleSum + count - 1) / count;
    resetRenderProgress();
}

void Draw3dInfo::resetRenderProgress()
{
    m_subsampleSum = 0;
    m_numRenderedPtSets = 0;
}

} // namespace Yx3d
