#pragma once

#include "vr/Holodex.h"

namespace VR {

/// A headset's picture for one eye, drawn by the processor: colour with a depth buffer.
class SoftwareFrame {
public:
    /// `fieldOfView` is horizontal, in degrees.
    SoftwareFrame(int width, int height, float fieldOfView);

    void fillGradient(const Vec3f& top, const Vec3f& bottom);
    /// Squares of `size` pixels, in eye coordinates; the nearest wins.
    void drawPoints(const std::vector<Point3dRGBA>& points, int size);
    /// Triangles and lines in scene coordinates, seen through the camera (columns right, up, back, position).
    void drawMesh(const Mesh& mesh, const Mat4f& camera);
    /// Rows from the top, 4 bytes a pixel, shrunk into a square of `side` pixels at the lower left, over all else.
    void drawPanel(const std::vector<unsigned char>& pixels, int width, int height, int side);

    int width() const { return m_width; }
    int height() const { return m_height; }
    /// Rows from the top.
    const std::vector<unsigned char>& rgba() const { return m_rgba; }

private:
    struct Corner {
        Vec3f window; ///< Pixel x and y from the top left; z the distance in front.
        Vec3f color;
        std::array<float, 2> texCoord{};
    };

    /// Nothing for a point behind the eye.
    std::optional<Vec3f> project(const Vec3f& eye) const;
    void drawTriangle(const Corner& a, const Corner& b, const Corner& c, const ::Bitmap* texture);
    void drawLine(const Corner& a, const Corner& b);
    void plot(int x, int y, float depth, const Vec3f& color);

    int m_width, m_height;
    float m_focal;
    std::vector<unsigned char> m_rgba;
    std::vector<float> m_depth;
};

} // namespace VR
