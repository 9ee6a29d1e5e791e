/*
 * Loads a camera's projection and view into OpenGL and onto the matrix stack of the draw info. In
 * a pick frame the projection is followed by a matrix that enlarges a small square around the
 * picked pixel to the whole window. Pick state, depth override and loaded projection are guarded
 * by m_lock, and loading needs a GL context current on the calling thread.
 */
#include "view3d/camera/Camera.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/iRender3D.h"

#include <epoxy/gl.h>

namespace Yx3d {
namespace {

void pushModelView(Draw3dInfo& info, const Mat4f& matrix)
{
    info.getMatrixStack().push(matrix);
    info.getRenderer3D()->loadMatrix(matrix);
    info.invalidateMatModelView();
}

} // namespace

void Camera::pickingOn(int x, int y, float size)
{
    std::scoped_lock lock(m_lock);
    m_pick = {true, {x, y}, size};
    m_dirty = m_projectionChanged = true;
}

// Position and size are kept, so the position getters still answer with the last pick.
void Camera::pickingOff()
{
    std::scoped_lock lock(m_lock);
    m_pick.active = false;
    m_dirty = m_projectionChanged = true;
}

bool Camera::isPicking() const
{
    std::scoped_lock lock(m_lock);
    return m_pick.active;
}

int Camera::getPickPosX() const
{
    std::scoped_lock lock(m_lock);
    return m_pick.center.x;
}

// Despite the Z, this is the vertical pixel coordinate that pickingOn was given.
int Camera::getPickPosZ() const
{
    std::scoped_lock lock(m_lock);
    return m_pick.center.y;
}

Mat4f Camera::pickMatrix(int width, int height) const
{
    std::scoped_lock lock(m_lock);
    if (!m_pick.active)
        return {};
    // Blows the pick square about the centre of the pixel, which counts from the top, up to the whole clip square.
    const Vec2f center(float(m_pick.center.x) + 0.5f, float(height - 1 - m_pick.center.y) + 0.5f);
    // For width 800, size 4 and x 100 the centre is 100.5, the scale 200 and the shift 149.75. The
    // centre's device x of -0.74875 is scaled to -149.75 and shifted to 0.
    return Mat4f::fromAxes({width / m_pick.size, 0, 0}, {0, height / m_pick.size, 0}, {0, 0, 1},
                           {(width - 2 * center.x) / m_pick.size, (height - 2 * center.y) / m_pick.size, 0});
}

Mat4f Camera::getPickMatrix() const
{
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    return pickMatrix(viewport[2], viewport[3]);
}

void Camera::activateFrustum(bool picking)
{
    // Points are row vectors, so the projection applies first and the pick enlargement second.
    // This comes before m_lock is taken below, as window() and lens() take it themselves.
    const Mat4f matrix = projection(window(), lens()) * (picking ? getPickMatrix() : Mat4f());
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(matrix.data());
    glMatrixMode(GL_MODELVIEW);

    std::scoped_lock lock(m_lock);
    m_loadedProjection = matrix;
    m_projectionChanged = true;
}

// Hands back the override that was in force, so that the caller can restore it.
Camera::DepthOverride Camera::overrideDepth(DepthOverride depth)
{
    {
        std::scoped_lock lock(m_lock);
        std::swap(m_depthOverride, depth);
        m_dirty = true;
    }
    // In a pick frame the pick matrix must stay, or all that is drawn afterwards counts as hit.
    activateFrustum(isPicking());
    return depth;
}

// Reading also clears the change mark, so a second reader is not told of the same change.
Mat4f Camera::getMatProjection()
{
    std::scoped_lock lock(m_lock);
    m_projectionChanged = false;
    return m_loadedProjection;
}

void Camera::loadCameraMatrices(Draw3dInfo& info)
{
    const AllocCamera lock(this);
    // Cleared before the matrices are read, so that a change marked from here on is kept for the
    // next frame.
    m_dirty = false;
    // Loaded even when unchanged: a stereo eye or a second scene may have drawn through this context meanwhile.
    activateFrustum(isPicking());
    pushModelView(info, getMatOut());
}

int Camera::draw3d(Draw3dInfo& info)
{
    updateVisibilityFlgs(info);
    if (!drawChildren())
        return Visit::SkipChildren;
    pushModelView(info, Mat4f());
    return Visit::Continue;
}

int Camera::draw3dDone(Draw3dInfo& info)
{
    // Must be the same test as in draw3d, or the stack would lose a matrix that was never pushed.
    if (!drawChildren())
        return Visit::SkipChildren;
    info.getMatrixStack().pop();
    return Visit::Continue;
}

SmartPtr<Camera> cameraOf(const Draw3dInfo& info)
{
    return static_cast<Camera*>(info.getCamera().get());
}

EnsureCameraFrustum::EnsureCameraFrustum(Camera* camera, float zNear, float zFar)
{
    constexpr float closest = 0.001f;
    zNear = std::max(closest, zNear);
    zFar = std::max(closest, zFar);
    if (!camera || (camera->getZNear() <= zNear && camera->getZFar() >= zFar))
        return;
    m_camera = camera;
    // The requested range replaces the camera's own for this scope. Nested scopes must end in
    // reverse order, since each puts back what it found.
    m_outer = camera->overrideDepth({std::this_thread::get_id(), zNear, zFar});
}

EnsureCameraFrustum::~EnsureCameraFrustum()
{
    if (m_camera)
        m_camera->overrideDepth(m_outer);
}

} // namespace Yx3d
