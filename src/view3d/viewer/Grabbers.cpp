/*
 * Keeps the buffers into which the render thread copies the depths and colours of frames for other
 * threads. Requests are counted, and a buffer lives until its last user has gone. A grab fills the
 * buffers whose pointsOnly matches and marks them valid; invalidateFramebufferGrabbers takes the
 * mark away, and without it getImage returns null. The depth grabbers are under a lock that all
 * views share, the colour grabber under the view's own, and no method holds both at once.
 */
#include "view3d/viewer/Grabbers.h"

#include "Renderer3D/iRender3D.h"
#include "storage/Image.h"

namespace Yx3d {
namespace {

constexpr float FarDepth = 1;

Vec2i sizeOrEmpty(Vec2i size)
{
    // One bad side empties both: -1 by 480 becomes an empty size. Cast to size_t, the -1 would ask
    // for a huge buffer.
    return size.x > 0 && size.y > 0 ? size : Vec2i();
}

void allocate(DepthBufferGrabber& grabber, Vec2i size)
{
    grabber.width = size.x;
    grabber.height = size.y;
    // The cast comes before the multiplication, so a large size does not overflow int. Until the
    // first grab, every pixel reads as the far plane.
    grabber.depth.assign(size_t(size.x) * size.y, FarDepth);
}

Vec2i sizeOf(const DepthBufferGrabber& grabber)
{
    return {grabber.width, grabber.height};
}

} // namespace

DepthBufferGrabber* OglViewer::Grabbers::requestDepth(Vec2i size, bool pointsOnly, bool fullScreen)
{
    size = sizeOrEmpty(size);
    const std::scoped_lock lock(csDepthGrabbers);
    auto grabber = std::ranges::find_if(m_depthGrabbers, [&](const DepthBufferGrabber& other) {
        // A full-screen grabber is shared whatever size is asked for, since grabDepthBuffer fits
        // it to the view.
        return other.pointsOnly == pointsOnly && other.fullScreen == fullScreen &&
               (fullScreen || sizeOf(other) == size);
    });
    if (grabber == m_depthGrabbers.end()) {
        grabber = m_depthGrabbers.insert(grabber, {.pointsOnly = pointsOnly, .fullScreen = fullScreen});
        allocate(*grabber, size);
    }
    ++grabber->users;
    // Callers keep this address. It stays good because a std::list does not move its elements when
    // others come and go.
    return &*grabber;
}

void OglViewer::Grabbers::releaseDepth(DepthBufferGrabber* grabber)
{
    const std::scoped_lock lock(csDepthGrabbers);
    // The search is by address, so a pointer that is not in the list, null included, is ignored.
    const auto found = std::ranges::find(m_depthGrabbers, grabber, [](auto& listed) { return &listed; });
    if (found != m_depthGrabbers.end() && --found->users == 0)
        m_depthGrabbers.erase(found);
}

void OglViewer::Grabbers::startColor(Vec2i size, bool pointsOnly)
{
    size = sizeOrEmpty(size);
    const std::scoped_lock lock(m_csRgbGrabber);
    // While an 800 x 600 grab runs, a start with 400 x 300 only raises the count to 2; the buffer
    // stays 800 x 600 until two stops have come.
    if (m_rgbGrabber.users == 0)
        m_rgbGrabber = {.pixels = std::vector<Rgba8>(size_t(size.x) * size.y), .size = size, .pointsOnly = pointsOnly};
    ++m_rgbGrabber.users;
}

void OglViewer::Grabbers::stopColor()
{
    const std::scoped_lock lock(m_csRgbGrabber);
    // A stop without a start brings the count to -1, and the reset puts it back to 0.
    if (--m_rgbGrabber.users <= 0)
        m_rgbGrabber = {};
}

SmartPtr<Yx::Image> OglViewer::Grabbers::getImage() const
{
    const std::scoped_lock lock(m_csRgbGrabber);
    if (!m_rgbGrabber.valid)
        return nullptr;
    return make<Yx::Image>(m_rgbGrabber.size.x, m_rgbGrabber.size.y, Yx::ImageFormat::ColorAlpha,
                           m_rgbGrabber.pixels.data());
}

SmartPtr<Yx::Image> OglViewer::Grabbers::getImage(Vec2i viewSize, String& message) const
{
    const std::scoped_lock lock(m_csRgbGrabber);
    if (m_rgbGrabber.valid && m_rgbGrabber.size == viewSize)
        return getImage();

    // Several reasons can apply at once: after the last stop there is no buffer, no valid picture
    // and no user.
    message << "OglViewer::grabImage | ";
    if (m_rgbGrabber.pixels.empty())
        message << "The image buffer does not exist! ";
    if (!m_rgbGrabber.valid)
        message << "The image buffer is invalid! ";
    if (m_rgbGrabber.users < 1)
        message << "The image buffer is not active! ";
    if (m_rgbGrabber.size != viewSize)
        message << "The view size is incorrect! ";
    message << "View size: " << viewSize.x << " " << viewSize.y << ", Buffer counter: " << m_rgbGrabber.users
            << ", Buffer size: " << m_rgbGrabber.size.x << " " << m_rgbGrabber.size.y << ", Buffer position: 0 0.";
    return nullptr;
}

bool OglViewer::Grabbers::anyWantsPointsOnly() const
{
    {
        const std::scoped_lock lock(csDepthGrabbers);
        if (std::ranges::any_of(m_depthGrabbers, &DepthBufferGrabber::pointsOnly))
            return true;
    }
    const std::scoped_lock lock(m_csRgbGrabber);
    // An idle grabber has pointsOnly set by default, so the count must be tested too.
    return m_rgbGrabber.users > 0 && m_rgbGrabber.pointsOnly;
}

void OglViewer::Grabbers::invalidateFramebufferGrabbers()
{
    {
        const std::scoped_lock lock(csDepthGrabbers);
        for (DepthBufferGrabber& grabber : m_depthGrabbers)
            grabber.valid = false;
    }
    const std::scoped_lock lock(m_csRgbGrabber);
    m_rgbGrabber.valid = false;
}

void OglViewer::Grabbers::grabDepthBuffer(iRender3D& renderer, Vec2i viewSize, const Mat4f& viewMatrix, bool pointsOnly)
{
    const std::scoped_lock lock(csDepthGrabbers);
    for (DepthBufferGrabber& grabber : m_depthGrabbers) {
        if (grabber.depth.empty() || grabber.pointsOnly != pointsOnly)
            continue;
        if (grabber.fullScreen && sizeOf(grabber) != viewSize)
            allocate(grabber, viewSize);
        renderer.readPixels(0, 0, grabber.width, grabber.height, grabber.depth.data());
        // Stored under the same lock as the depths, so that a reader who holds it finds both from
        // the same grab.
        grabber.viewMatrix = viewMatrix;
        grabber.valid = true;
    }
}

void OglViewer::Grabbers::grabColorBuffer(iRender3D& renderer, bool pointsOnly)
{
    const std::scoped_lock lock(m_csRgbGrabber);
    if (m_rgbGrabber.pixels.empty() || m_rgbGrabber.pointsOnly != pointsOnly)
        return;
    renderer.readPixels(0, 0, m_rgbGrabber.size.x, m_rgbGrabber.size.y, m_rgbGrabber.pixels.data());
    m_rgbGrabber.valid = true;
}

} // namespace Yx3d
