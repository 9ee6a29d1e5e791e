/*
 * Draws points, meshes and a flat panel into an RGBA picture on the processor. Points and mesh
 * corners pass through `project`, which turns eye coordinates into pixels and a distance, and end
 * in `plot`, where the depth buffer decides what stays. The gradient and the panel write colour
 * without looking at depth or changing it, so order counts: gradient first, then points and
 * meshes, then the panel. The depth buffer is set once, at construction, so each picture needs a
 * new object.
 */
#include "vr/SoftwareFrame.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace VR {
namespace {

// The least distance in front of the eye that is drawn; it also keeps the division in `project`
// away from zero.
constexpr float NearestDepth = 0.01f;

unsigned char toByte(float value)
{
    // Adding 0.5 rounds to the nearest byte: 0.5 gives 128, and 1 gives 255.5, which is cut to
    // 255.
    return static_cast<unsigned char>(std::clamp(value, 0.f, 1.f) * 255.f + 0.5f);
}

Vec3f colorOf(const std::array<unsigned char, 3>& color)
{
    return Vec3f(color[0], color[1], color[2]) * (1 / 255.f);
}

} // namespace

// The focal length is in pixels: half the width over the tangent of half the angle, with 360 both
// halving the degrees and turning them to radians. A width of 200 at 90 degrees gives 100. Depth
// starts at the largest float, so the first plot on a pixel wins.
SoftwareFrame::SoftwareFrame(int width, int height, float fieldOfView)
    : m_width(width), m_height(height),
      m_focal(float(width) / 2 / std::tan(fieldOfView * std::numbers::pi_v<float> / 360)),
      m_rgba(size_t(width) * height * 4, 255), m_depth(size_t(width) * height, std::numeric_limits<float>::max())
{}

void SoftwareFrame::fillGradient(const Vec3f& top, const Vec3f& bottom)
{
    for (int y = 0; y < m_height; ++y) {
        // A picture of one row would divide by zero here, so it takes the top colour.
        const float share = m_height > 1 ? float(y) / float(m_height - 1) : 0;
        const Vec3f color = top * (1 - share) + bottom * share;
        for (int x = 0; x < m_width; ++x) {
            unsigned char* pixel = &m_rgba[(size_t(y) * m_width + x) * 4];
            pixel[0] = toByte(color.x), pixel[1] = toByte(color.y), pixel[2] = toByte(color.z), pixel[3] = 255;
        }
    }
}

std::optional<Vec3f> SoftwareFrame::project(const Vec3f& eye) const
{
    // The eye looks along -z, so what lies in front has a negative z and a positive distance.
    const float distance = -eye.z;
    if (distance < NearestDepth)
        return {};
    // Y is subtracted because rows count downwards. With width 200 and focal length 100, x = 1 at
    // distance 2 lands on column 150.
    return Vec3f(m_width / 2.f + eye.x * m_focal / distance, m_height / 2.f - eye.y * m_focal / distance, distance);
}

void SoftwareFrame::plot(int x, int y, float depth, const Vec3f& color)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    const size_t at = size_t(y) * m_width + x;
    // At equal depth the pixel drawn earlier stays.
    if (depth >= m_depth[at])
        return;
    m_depth[at] = depth;
    unsigned char* pixel = &m_rgba[at * 4];
    pixel[0] = toByte(color.x), pixel[1] = toByte(color.y), pixel[2] = toByte(color.z), pixel[3] = 255;
}

void SoftwareFrame::drawPoints(const std::vector<Point3dRGBA>& points, int size)
{
    const int side = std::max(1, size);
    for (const Point3dRGBA& point : points) {
        const auto window = project({point.x, point.y, point.z});
        if (!window)
            continue;
        const Vec3f color = Vec3f(point.r, point.g, point.b) * (1 / 255.f);
        // Size 3 starts one pixel before the centre, and so does size 4, which reaches one further
        // right and down. `floor` is needed left of the picture: -0.5 must become -1, where a
        // plain cast gives 0.
        const int left = int(std::floor(window->x)) - (side - 1) / 2, top = int(std::floor(window->y)) - (side - 1) / 2;
        for (int dy = 0; dy < side; ++dy) {
            for (int dx = 0; dx < side; ++dx)
                plot(left + dx, top + dy, window->z, color);
        }
    }
}

void SoftwareFrame::drawMesh(const Mesh& mesh, const Mat4f& camera)
{
    // The camera matrix leads from the eye to the scene, so its inverse brings vertices to the
    // eye.
    const Mat4f toEye = camera.inverted();
    const ::Bitmap* texture =
        mesh.texture && mesh.texCoords.size() >= mesh.vertices.size() ? mesh.texture.get() : nullptr;
    // A vertex too near or behind the eye leaves its entry empty, and a triangle or line that uses
    // it is dropped whole instead of being clipped.
    std::vector<std::optional<Corner>> corners(mesh.vertices.size());
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const auto window = project(toEye.transformPoint(mesh.vertices[i]));
        if (!window)
            continue;
        Corner corner{*window, i < mesh.colors.size() ? colorOf(mesh.colors[i]) : Vec3f(0.8f, 0.8f, 0.8f)};
        if (texture)
            corner.texCoord = mesh.texCoords[i];
        corners[i] = corner;
    }
    const auto corner = [&](uint32_t index) -> const Corner* {
        // An index past the vertices gives null too, so it costs its own shape and not the mesh.
        return index < corners.size() && corners[index] ? &*corners[index] : nullptr;
    };
    const std::vector<uint32_t>& indices = mesh.indices;
    if (mesh.primitive == Triangles) {
        // Written as `i + 2 < size`, the test leaves out an incomplete last triangle and cannot
        // wrap round on an empty list.
        for (size_t i = 0; i + 2 < indices.size(); i += 3) {
            const Corner *a = corner(indices[i]), *b = corner(indices[i + 1]), *c = corner(indices[i + 2]);
            if (a && b && c)
                drawTriangle(*a, *b, *c, texture);
        }
    } else if (mesh.primitive == Lines) {
        for (size_t i = 0; i + 1 < indices.size(); i += 2) {
            const Corner *a = corner(indices[i]), *b = corner(indices[i + 1]);
            if (a && b)
                drawLine(*a, *b);
        }
    }
}

void SoftwareFrame::drawTriangle(const Corner& a, const Corner& b, const Corner& c, const ::Bitmap* texture)
{
    const auto edge = [](const Vec3f& from, const Vec3f& to, float x, float y) {
        return (to.x - from.x) * (y - from.y) - (to.y - from.y) * (x - from.x);
    };
    // This is twice the signed area. Dividing by it below makes the weights positive for either
    // winding, so both faces of a triangle are drawn; a triangle seen edge-on is skipped before
    // that division.
    const float area = edge(a.window, b.window, c.window.x, c.window.y);
    if (std::abs(area) < 1e-6f)
        return;
    const int left = std::max(0, int(std::floor(std::min({a.window.x, b.window.x, c.window.x}))));
    const int right = std::min(m_width - 1, int(std::ceil(std::max({a.window.x, b.window.x, c.window.x}))));
    const int top = std::max(0, int(std::floor(std::min({a.window.y, b.window.y, c.window.y}))));
    const int bottom = std::min(m_height - 1, int(std::ceil(std::max({a.window.y, b.window.y, c.window.y}))));
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            // Each weight is the share of the area opposite its corner: 1 at the corner itself and
            // 0 along the far edge.
            const float wa = edge(b.window, c.window, px, py) / area, wb = edge(c.window, a.window, px, py) / area;
            const float wc = 1 - wa - wb;
            if (wa < 0 || wb < 0 || wc < 0)
                continue;
            // Interpolated in the window, which is near enough for the small pictures of a headset.
            const float depth = wa * a.window.z + wb * b.window.z + wc * c.window.z;
            Vec3f color = a.color * wa + b.color * wb + c.color * wc;
            if (texture && texture->width() > 0 && texture->height() > 0) {
                const float u = wa * a.texCoord[0] + wb * b.texCoord[0] + wc * c.texCoord[0];
                const float v = wa * a.texCoord[1] + wb * b.texCoord[1] + wc * c.texCoord[1];
                // U = 1 would give a column just past the last one, so the clamp repeats the
                // border texel.
                const int tx = std::clamp(int(u * texture->width()), 0, texture->width() - 1);
                // Texture coordinates count v from the bottom.
                const int ty = std::clamp(int((1 - v) * texture->height()), 0, texture->height() - 1);
                const unsigned char* texel =
                    &texture->pixels()[(size_t(ty) * texture->width() + tx) * size_t(texture->channels())];
                color = Vec3f(texel[0], texel[1], texel[2]) * (1 / 255.f);
            }
            plot(x, y, depth, color);
        }
    }
}

void SoftwareFrame::drawLine(const Corner& a, const Corner& b)
{
    // One step for each pixel along the longer axis leaves no gaps: 10 across and 4 down take 10
    // steps. The least value of 1 keeps a line within one pixel from dividing by zero.
    const float steps = std::max({std::abs(b.window.x - a.window.x), std::abs(b.window.y - a.window.y), 1.f});
    for (int i = 0; i <= int(steps); ++i) {
        const float t = float(i) / steps;
        const Vec3f at = a.window * (1 - t) + b.window * t;
        plot(int(at.x), int(at.y), at.z, a.color * (1 - t) + b.color * t);
    }
}

void SoftwareFrame::drawPanel(const std::vector<unsigned char>& pixels, int width, int height, int side)
{
    if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * height * 4 || side <= 0)
        return;
    const int top = m_height - side;
    // When `side` exceeds the frame's height, `top` is negative and the panel's upper rows are cut
    // off.
    for (int y = std::max(0, top); y < m_height; ++y) {
        // Takes the nearest source row: with height 600 and side 200, the panel's row 10 reads row
        // 30.
        const int sourceY = std::min(height - 1, (y - top) * height / side);
        for (int x = 0; x < std::min(side, m_width); ++x) {
            const int sourceX = std::min(width - 1, x * width / side);
            const unsigned char* source = &pixels[(size_t(sourceY) * width + sourceX) * 4];
            unsigned char* target = &m_rgba[(size_t(y) * m_width + x) * 4];
            const unsigned alpha = source[3];
            for (int k = 0; k < 3; ++k)
                target[k] = static_cast<unsigned char>((source[k] * alpha + target[k] * (255 - alpha)) / 255);
        }
    }
}

} // namespace VR
