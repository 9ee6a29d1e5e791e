// Writes the scan colours, the logo and the default environment into a folder.

#include "storage/ImageIO.h"
#include "view3d/DataFiles.h"

#include <iostream>
#include <numbers>

namespace Yx3d {
namespace {

constexpr float Pi = std::numbers::pi_v<float>;

Vec3f mix(const Vec3f& from, const Vec3f& to, float share)
{
    return from + (to - from) * share;
}

/// Rises gently from 0 at `start` to 1 at `end`.
float ramp(float start, float end, float value)
{
    const float t = std::clamp((value - start) / (end - start), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

/// `colorAt` gets each pixel's centre, from (0, 0) at the bottom left to (1, 1).
SmartPtr<Yx::Image> paint(int width, int height, const auto& colorAt)
{
    const auto byte = [](float value) { return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255 + 0.5f); };
    auto image = make<Yx::Image>(width, height, Yx::ImageFormat::Color);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; Rgba8 & pixel : image->row(y)) {
            const Vec3f color = colorAt(Vec2f((float(x++) + 0.5f) / float(width), (float(y) + 0.5f) / float(height)));
            pixel = {byte(color.x), byte(color.y), byte(color.z), 255};
        }
    }
    return image;
}

/// The same with a transparency: `colorAt` answers colour and opacity.
SmartPtr<Yx::Image> paintWithAlpha(int size, const auto& colorAt)
{
    const auto byte = [](float value) { return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255 + 0.5f); };
    auto image = make<Yx::Image>(size, size, Yx::ImageFormat::ColorAlpha);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; Rgba8 & pixel : image->row(y)) {
            const Vec4f color = colorAt(Vec2f((float(x++) + 0.5f) / float(size), (float(y) + 0.5f) / float(size)));
            pixel = {byte(color.x), byte(color.y), byte(color.z), byte(color.w)};
        }
    }
    return image;
}

/// The busy ring of the panorama: four arcs, each fading towards its trailing end, so that it shows which way it
/// turns.
SmartPtr<Yx::Image> spinner()
{
    return paintWithAlpha(230, [](Vec2f position) {
        const Vec2f offset = position - Vec2f(0.5f, 0.5f);
        const float radius = offset.length(), turn = std::atan2(offset.y, offset.x) / (2 * Pi) + 0.5f;
        const float withinArc = std::fmod(turn * 4, 1.0f);
        const float ring = ramp(0.30f, 0.32f, radius) * ramp(0.46f, 0.44f, radius);
        const float arc = ramp(0.0f, 0.04f, withinArc) * ramp(0.84f, 0.8f, withinArc);
        return Vec4f(0.95f, 0.96f, 0.98f, ring * arc * (0.35f + 0.65f * withinArc));
    });
}

/// The emblem over the nadir of a panorama: a disc with a ring and three points.
SmartPtr<Yx::Image> quickViewLogo()
{
    return paintWithAlpha(1024, [](Vec2f position) {
        const Vec2f offset = position - Vec2f(0.5f, 0.5f);
        const float radius = offset.length();
        Vec3f color{0.16f, 0.18f, 0.23f};
        color = mix(color, Vec3f(0.86f, 0.89f, 0.93f), ramp(0.40f, 0.41f, radius) * ramp(0.45f, 0.44f, radius));
        for (int point = 0; point < 3; ++point) {
            const float angle = 2 * Pi * float(point) / 3 + Pi / 2;
            const Vec2f centre = Vec2f(std::cos(angle), std::sin(angle)) * 0.2f;
            color = mix(color, Vec3f(1, 0.62f, 0.16f), ramp(0.075f, 0.07f, (offset - centre).length()));
        }
        return Vec4f(color.x, color.y, color.z, ramp(0.5f, 0.49f, radius));
    });
}

/// Swatches side by side. Hues advance by the golden angle, so scans with nearby numbers never look alike.
SmartPtr<Yx::Image> scanColors()
{
    constexpr int Count = 32, SwatchSize = 16;
    return paint(Count * SwatchSize, SwatchSize, [](Vec2f position) {
        const int number = int(position.x * Count);
        const float hue = 2 * Pi * (float(number) / std::numbers::phi_v<float> + 0.42f);
        const Vec3f wheel{std::cos(hue), std::cos(hue - 2 * Pi / 3), std::cos(hue + 2 * Pi / 3)};
        const float lightness = std::array{0.62f, 0.56f, 0.7f}[size_t(number % 3)];
        return Vec3f(lightness, lightness, lightness) + wheel * 0.4f;
    });
}

/// A cube of points. The margin is plain, because the back of a photo stretches it outwards.
SmartPtr<Yx::Image> logo()
{
    struct Face {
        Vec2f across, up; ///< Its edges from the cube's nearest corner, which is in the middle of the picture.
        Vec3f color;
    };
    constexpr Vec2f Left{-0.346f, 0.2f}, Right{0.346f, 0.2f}, Down{0, -0.4f};
    static constexpr Face faces[] = {
        {Left, Right, {1, 0.62f, 0.16f}}, {Left, Down, {0.3f, 0.68f, 0.95f}}, {Right, Down, {0.86f, 0.89f, 0.93f}}};
    constexpr int PointsPerEdge = 5;

    return paint(512, 512, [](Vec2f position) {
        Vec3f color{0.16f, 0.18f, 0.23f};
        for (const Face& face : faces) {
            for (int point = 0; point < PointsPerEdge * PointsPerEdge; ++point) {
                const Vec2f cell = Vec2f(Vec2i(point % PointsPerEdge, point / PointsPerEdge)) + Vec2f(0.5f, 0.5f);
                const Vec2f centre = Vec2f(0.5f, 0.5f) + (face.across * cell.x + face.up * cell.y) / PointsPerEdge;
                const float radius = 0.029f - 0.0018f * (cell.x + cell.y);
                color = mix(color, face.color, ramp(radius + 0.0015f, radius - 0.0015f, (position - centre).length()));
            }
        }
        return color;
    });
}

/// Smooth and random, from 0 to 1, with features about 1 apart.
float noise(Vec2f position)
{
    const int left = int(std::floor(position.x)), bottom = int(std::floor(position.y));
    const auto corner = [&](int right, int up) {
        uint32_t hash = uint32_t(left + right) * 374761393u + uint32_t(bottom + up) * 668265263u;
        hash = (hash ^ (hash >> 13)) * 1274126177u;
        return float(hash >> 16) / 0xFFFF;
    };
    const float u = ramp(0, 1, position.x - float(left)), v = ramp(0, 1, position.y - float(bottom));
    return std::lerp(std::lerp(corner(0, 0), corner(1, 0), u), std::lerp(corner(0, 1), corner(1, 1), u), v);
}

float cloudDensity(Vec2f position)
{
    float density = 0;
    for (float weight = 0.5f; weight > 0.01f; weight /= 2) {
        density += weight * noise(position);
        // Turning each finer layer hides the lattice.
        position = {1.6f * position.x - 1.2f * position.y + 7, 1.2f * position.x + 1.6f * position.y + 3};
    }
    return density;
}

constexpr Vec3f Haze{0.76f, 0.82f, 0.88f};

Vec3f sky(const Vec3f& direction)
{
    constexpr Vec3f Zenith{0.17f, 0.36f, 0.68f}, Cloud{0.96f, 0.96f, 0.97f}, Sunlight{1, 0.97f, 0.88f};
    const Vec3f clear = mix(Zenith, Haze, std::exp(-3.2f * direction.z));
    const Vec2f onCloudLayer = Vec2f(direction.x, direction.y) * (2.2f / (direction.z + 0.15f));
    const float cover = 0.8f * ramp(0.5f, 0.8f, cloudDensity(onCloudLayer)) * ramp(0.02f, 0.25f, direction.z);
    const float fromSun = (direction - Vec3f(-0.5f, -0.6f, 0.62f).normalized()).length();
    return mix(mix(clear, Cloud, cover), Sunlight, std::min(1.3f * std::exp(-9 * fromSun), 1.0f));
}

/// Plain and rather dark, so that scans stand out against it.
Vec3f ground(const Vec3f& direction)
{
    constexpr Vec3f Near{0.2f, 0.21f, 0.23f}, Far{0.42f, 0.45f, 0.48f};
    return mix(mix(Near, Far, std::exp(3 * direction.z)), Haze, std::exp(30 * direction.z));
}

/// All directions: the azimuth across, the elevation upwards.
SmartPtr<Yx::Image> environment()
{
    return paint(4096, 2048, [](Vec2f position) {
        const float azimuth = 2 * Pi * position.x, elevation = Pi * (position.y - 0.5f);
        const Vec3f direction{std::cos(azimuth) * std::cos(elevation), std::sin(azimuth) * std::cos(elevation),
                              std::sin(elevation)};
        return direction.z > 0 ? sky(direction) : ground(direction);
    });
}

bool writeAll(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    const auto write = [&](std::string_view name, const SmartPtr<Yx::Image>& image) {
        const bool saved = Yx::ImageIO::saveImage(*image, folder / name) == Result::Ok;
        if (!saved)
            std::cerr << "Cannot write " << folder / name << '\n';
        return saved;
    };
    return write(DataFile::ScanColors, scanColors()) && write(DataFile::Logo, logo()) &&
           write(DataFile::EnvironmentMap, environment()) && write(DataFile::QuickViewSpinner, spinner()) &&
           write(DataFile::QuickViewLogo, quickViewLogo());
}

} // namespace
} // namespace Yx3d

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "usage: make_pictures FOLDER\n";
        return EXIT_FAILURE;
    }
    return Yx3d::writeAll(argv[1]) ? EXIT_SUCCESS : EXIT_FAILURE;
}
