/*
 * Draws all points of a workload with bare OpenGL calls, which gives a time to hold the viewer's
 * own frames against. timePlainFrame opens the clouds, makes an off-screen context current and
 * only then lets uploadAllPoints fill vertex buffers, since the gl calls act on the current
 * context. The camera is loaded after that, so that the timed part is the drawing alone.
 */
#include "PlainFrame.h"

#include "gl/Gl.h"
#include "gl/GlContext.h"
#include "points/ChunkedOctree.h"
#include "window/OffscreenSurface.h"

namespace Bench {
namespace {

/// Coloured points in the buffers of the current context, which they last as long as.
class PointBuffers {
public:
    void add(const Vec3f& position, Rgb8 color)
    {
        m_pending.push_back({position, {color.r, color.g, color.b, 255}});
        if (m_pending.size() == PointsPerBuffer)
            upload();
    }

    void upload()
    {
        Buffer& buffer = m_buffers.emplace_back(0, GLsizei(m_pending.size()));
        glGenBuffers(1, &buffer.name);
        glBindBuffer(GL_ARRAY_BUFFER, buffer.name);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_pending.size() * sizeof(Vertex)), m_pending.data(), GL_STATIC_DRAW);
        m_pending.clear();
    }

    void drawFrame() const
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        for (const Buffer& buffer : m_buffers) {
            glBindBuffer(GL_ARRAY_BUFFER, buffer.name);
            glVertexPointer(3, GL_FLOAT, sizeof(Vertex), nullptr);
            glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, color)));
            glDrawArrays(GL_POINTS, 0, buffer.count);
        }
        // Draw calls may return before the GPU has done the work. Without this wait, the caller
        // would time little more than issuing them.
        glFinish();
    }

private:
    // At 16 bytes a vertex, a full buffer takes 64 MiB, and m_pending never grows beyond that.
    // 10,000,000 points become two full buffers and one of 1,611,392.
    static constexpr size_t PointsPerBuffer = 1 << 22;

    struct Vertex {
        Vec3f position;
        Rgba8 color;
    };
    struct Buffer {
        GLuint name;
        GLsizei count;
    };

    std::vector<Vertex> m_pending;
    std::vector<Buffer> m_buffers;
};

PointBuffers uploadAllPoints(const Session& session, const Vec3d<double>& origin)
{
    PointBuffers buffers;
    for (const auto& dataBase : session.dataBases()) {
        // Moves the points near the scene's origin while they are still doubles. As a float, a
        // coordinate near 500,000 could only change in steps of 0.03125.
        const Mat4d<double> toScene = dataBase->getTrafoToGlobal() * Mat4d<double>::translation(-origin);
        dataBase->getChunkedOctree()->readPoints([&](std::span<const Yx::SourcePoint> points) {
            for (const Yx::SourcePoint& point : points)
                buffers.add(Vec3f(toScene.transformPoint(point.position)), point.color);
        });
    }
    // Sends the last, partly filled batch. If m_pending is empty here, the buffer gets a count of
    // 0 and draws nothing.
    buffers.upload();
    return buffers;
}

} // namespace

double timePlainFrame(const Workload& workload, const PlainCamera& camera)
{
    Session session;
    session.open(workload);
    const auto surface = make<Yx::OffscreenSurface>(workload.size);
    const auto context = Yx::GlContext::create(surface);
    if (!context || !context->makeCurrent())
        throw std::runtime_error("There is no OpenGL context for the plain frame.");

    const PointBuffers points = uploadAllPoints(session, camera.origin);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(camera.projection.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(camera.view.data());
    // Lets the commands so far finish, so that the first timed frame does not wait for them.
    glFinish();

    // The first may have to compile shaders and move the buffers; the median leaves it out.
    std::vector<double> seconds(3);
    std::ranges::generate(seconds, [&] { return secondsFor([&] { points.drawFrame(); }); });
    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
        throw std::runtime_error("The plain frame gave OpenGL error " + std::to_string(error) + ".");

    context->swapBuffers();
    workload.savePicture(*surface, "plain.png");
    return median(seconds);
}

} // namespace Bench
