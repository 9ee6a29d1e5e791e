/*
 * Draws three axis arrows with letters in a corner of the view, turned like the camera and
 * projected to pixels on the CPU. A static initialiser hands `showCompassOf` to `ViewCompass`; it
 * finds or makes the compass below a scene's camera and wraps it for the view. Unless the compass
 * is hidden, `drawExternally` then rewrites its vertex and colour buffers from a constant mesh,
 * clears the depth in the corner, and draws letters and arrows. The projection must come first, as
 * the letters are placed by the projected heads.
 */
#include "view3d/shapes/_3Compass.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/RenderScopes.h"
#include "view3d/camera/Camera.h"
#include "view3d/scene/MeshGenerators.h"
#include "view3d/scene/ShapeParts.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"
#include "view3d/viewer/ViewCompass.h"

#include <numbers>

namespace Yx3d {
namespace {

// In pixels
constexpr float BaseSize = 58.735027f; ///< From the centre to the view's edge; no tip reaches farther.
constexpr float Headroom = 20;         ///< Above that, for the letters.
constexpr float FocalLength = 100;
constexpr Vec2f LetterSize{6.25f, 15};
constexpr float LetterGap = 2;

// In arrow lengths
constexpr float EyeDistance = 2;
// The arrows reach one length from the centre, so no vertex is seen deeper than 2 + 1 = 3;
// dividing by this keeps every depth at 1 or less.
constexpr float FarthestDistance = EyeDistance + 1;

struct Axis {
    std::string_view letter;
    Vec3f direction;
    Vec3f color;
    Vec3f turnAxis; ///< With the angle, turns the generators' +y onto the negative axis.
    float turnAngle;
    bool hasDescender = false;
};

constexpr float Pi = std::numbers::pi_v<float>;
constexpr std::array<Axis, 3> Axes{{{"x", {1, 0, 0}, {1, 0, 0}, {0, 0, 1}, Pi / 2},
                                    {"y", {0, 1, 0}, {0, 1, 0}, {1, 0, 0}, Pi, true},
                                    {"z", {0, 0, 1}, {0, 1, 1}, {1, 0, 0}, -Pi / 2}}};

std::atomic<bool> defaultInstanceVisible = true;

/// The arrows of one design: the three heads, then the three shafts. They lie on the negative axes and are turned
/// inside out, since the projection mirrors them through the centre.
struct CompassDescriptor {
    explicit CompassDescriptor(_3Compass::DESIGN_MODE design)
    {
        constexpr int Segments = 30;
        constexpr float ConeLength = 0.3f, ConeRadius = 0.1f, ShaftLength = 1 - ConeLength;
        const auto generateShaft =
            design == _3Compass::PlainShafts ? PipeMeshGenerator::generate : PipeMeshGenerator::generateTapered;
        const MeshArrays head = ConeMeshGenerator::generate(Segments, ConeLength, ConeRadius);
        const MeshArrays shaft = generateShaft(Segments, ShaftLength, ConeRadius * 0.4f);
        headVertexCount = head.vertices.size();
        shaftVertexCount = shaft.vertices.size();

        // Heads go in before shafts, since `axisOf` and `drawCompass` rely on that order. Centred
        // at 0.85, a head of length 0.3 spans 0.7 to 1; a shaft centred at 0.35 spans 0 to 0.7, so
        // the two meet.
        appendOnEachAxis(head, 1 - ConeLength / 2);
        appendOnEachAxis(shaft, ShaftLength / 2);
        for (Vec3f& normal : mesh.normals)
            normal = -normal;
        // Mirroring through a point reverses the winding of a triangle, so two corners of each are
        // swapped to keep the outside facing out.
        for (size_t first = 0; first < mesh.indices.size(); first += 3)
            std::swap(mesh.indices[first + 1], mesh.indices[first + 2]);
    }

    void appendOnEachAxis(const MeshArrays& part, float distance)
    {
        for (const Axis& axis : Axes) {
            const Mat4f turn = Mat4f::rotation(axis.turnAxis, axis.turnAngle);
            mesh.append(part, turn * Mat4f::translation(axis.direction * -distance));
        }
    }

    const Axis& axisOf(size_t vertex) const
    {
        // If a head had 10 vertices and a shaft 20, vertex 25 would be in head 2, that of z, and
        // vertex 55 would give (55 - 30) / 20 = 1, the shaft of y.
        const size_t firstShaft = Axes.size() * headVertexCount;
        return Axes[vertex < firstShaft ? vertex / headVertexCount : (vertex - firstShaft) / shaftVertexCount];
    }

    MeshArrays mesh;
    size_t headVertexCount, shaftVertexCount;
};

const CompassDescriptor& getCompassDescriptor(_3Compass::DESIGN_MODE design)
{
    static const CompassDescriptor pipeLineDescriptor(_3Compass::PlainShafts);
    static const CompassDescriptor coneLineDescriptor(_3Compass::TaperedShafts);
    return design == _3Compass::PlainShafts ? pipeLineDescriptor : coneLineDescriptor;
}

/// Where the compass stands in one frame, and how it is turned.
struct Placement {
    Placement(const _3Compass& compass, Vec2f viewSize, const Mat4f& worldToEye)
        : toEye(worldToEye), scale(compass.getScaleFactor())
    {
        // Only the camera's rotation is kept: overwriting the translation pins the compass two
        // arrow lengths from the eye, wherever the camera stands.
        toEye.setTranslation({0, 0, EyeDistance});

        const auto corner = compass.getAlignment();
        const bool right = corner == _3Compass::LowerRight || corner == _3Compass::UpperRight;
        const bool upper = corner == _3Compass::UpperLeft || corner == _3Compass::UpperRight;
        const float size = BaseSize * scale;
        // Pixels count upwards from the lower left. At scale 1 in a view of 800 x 600, LowerLeft
        // puts the centre at (58.7, 58.7) and the plate from (0, 0) to (117.5, 137.5); UpperRight
        // puts the centre at (741.3, 521.3).
        center = {right ? viewSize.x - size : size, upper ? viewSize.y - size - Headroom : size};
        plateMin = {right ? center.x - BaseSize : 0, upper ? center.y - BaseSize - Headroom : 0};
        plateMax = {plateMin.x + 2 * BaseSize, upper ? viewSize.y : 2 * BaseSize + Headroom};
    }

    /// To pixels, and a depth of 1 at most.
    Vec3f project(const Vec3f& point) const
    {
        const Vec3f seen = toEye.transformPoint(point);
        // The negative factor mirrors the mesh back to the positive axes. At scale 1 and without
        // rotation, the x tip (-1, 0, 0) is seen at (-1, 0, 2), gets the factor -50 and lands 50
        // pixels right of the centre at depth 2/3. A tip reaches farthest when it points 60
        // degrees off the direction to the eye: 100 * 0.866 / 1.5 = 57.7 pixels, which still fits
        // `BaseSize`.
        const float pixelsPerUnit = -scale * FocalLength / seen.z;
        return {center.x + seen.x * pixelsPerUnit, center.y + seen.y * pixelsPerUnit, seen.z / FarthestDistance};
    }

    /// Lit from the eye. A negative shade wraps round.
    Rgb8 shade(const Vec3f& normal, const Vec3f& color) const
    {
        // The value goes through int because converting a negative float directly to uint8_t is
        // undefined. A z of 0.5 gives 127; a z of -0.1 gives -25, which becomes 231.
        const auto level = uint8_t(int(toEye.transformDirection(normal).z * 255));
        const auto channel = [level](float share) { return share > 0 ? level : uint8_t(0); };
        return {channel(color.x), channel(color.y), channel(color.z)};
    }

    Mat4f toEye;
    float scale;
    Vec2f center, plateMin, plateMax;
};

/// False when the buffers are missing or in use.
bool projectArrows(const CompassDescriptor& arrows, const Placement& placement, const _3Geometry& geometry)
{
    const MeshArrays& mesh = arrows.mesh;
    const BufferWriter<Vec3f> vertices(geometry.getVertexBuffer());
    const BufferWriter<Rgb8> colors(geometry.getColorBuffer());
    // `init` sized the buffers; comparing them with the mesh of the current design keeps the loop
    // within both.
    if (vertices.size() != mesh.vertices.size() || colors.size() != mesh.vertices.size())
        return false;
    for (size_t i = 0; i < vertices.size(); ++i) {
        vertices[i] = placement.project(mesh.vertices[i]);
        colors[i] = placement.shade(mesh.normals[i], arrows.axisOf(i).color);
    }
    return true;
}

/// Wipes the scene's depth in the corner, so that only the arrows hide each other.
void drawDepthPlate(iRender3D& renderer, const Placement& placement)
{
    const Vec2f min = placement.plateMin, max = placement.plateMax;
    // Depth 1 is the farthest value, and with the test set to Always it replaces whatever the
    // scene left there. The colour mask keeps the picture under the plate, and must be opened
    // again before the letters and arrows are drawn.
    const ScopedDepthMode overwrite(renderer, ZBufMode::Always);
    renderer.setColorMask(false, false, false, false);
    renderer.drawTexturedQuad3d({{{min.x, min.y, 1}, {max.x, min.y, 1}, {max.x, max.y, 1}, {min.x, max.y, 1}}}, {});
    renderer.setColorMask(true, true, true, true);
}

/// Sets the letter on the upper left corner of its arrow's projected head.
void drawLetter(iRender3D& renderer, const Axis& axis, std::span<const Vec3f> head, const Placement& placement)
{
    const i3DFont* font = renderer.get3DFont();
    const TextExtent extent = font ? font->getTextExtent(axis.letter) : TextExtent();
    if (extent.width <= 0 || extent.top <= extent.bottom)
        return;

    const float scaleX = LetterSize.x / extent.width * placement.scale;
    const float scaleY = LetterSize.y / (extent.top - extent.bottom) * placement.scale;
    // A descender has a negative bottom, so subtracting it lifts the letter until its tail clears
    // the head. With top 10, bottom -5 and scale 1, `scaleY` is 15 / 15 = 1 and the lift is 2 + 5
    // = 7 pixels; the other letters get just 2.
    const float lift = LetterGap - (axis.hasDescender ? scaleY * extent.bottom : 0);
    const Vec3f position(std::ranges::min(head, {}, &Vec3f::x).x, std::ranges::max(head, {}, &Vec3f::y).y + lift,
                         placement.project(-axis.direction).z);
    renderer.drawText3dRGB(axis.letter, position, axis.color, scaleX, scaleY);
}

void usePlainFont(iRender3D& renderer)
{
    const auto context = _3Models::context();
    if (const auto font = context ? context->getFont(FontId::Plain) : nullptr; font && font->isReady())
        renderer.set3DFont(font);
}

void drawFrameRate(const Draw3dInfo& info)
{
    iRender3D& renderer = *info.getRenderer3D();
    const OglViewer* view = OglViewer::of(&renderer);
    const _3Root* root = view ? view->getSceneRoot() : nullptr;
    if (root && root->getDrawFPS())
        renderer.drawTextAtPixel("FPS: " + std::to_string(info.getFps()), {10, info.getViewSizeY() - 15}, {1, 0, 0});
}

/// A view's hold on the compass of its scene.
class CompassOfView : public ViewCompass {
public:
    explicit CompassOfView(_3Compass& compass) : m_compass(&compass) {}

    void drawExternally(Draw3dInfo& info) override { m_compass->drawExternally(info); }

private:
    // Shares ownership, so the compass stays alive for as long as the view holds this, even if it
    // is taken out of the scene.
    const SmartPtr<_3Compass> m_compass;
};

SmartPtr<ViewCompass> showCompassOf(_3Root& scene)
{
    _3Compass* compass = _3Compass::getDefaultInstance(&scene, true);
    if (!compass)
        return nullptr;
    compass->setVisible(true);
    return make<CompassOfView>(*compass);
}

[[maybe_unused]] const bool s_viewsShowTheirCompass = (ViewCompass::setMaker(showCompassOf), true);

} // namespace

_3Compass* _3Compass::getDefaultInstance(_3Root* root, bool create)
{
    static const String name = String("Default") + Class()->getName();
    if (!root)
        return nullptr;
    // Declared outside the if so that the lock, taken only when there is a viewer, lasts through
    // the search and the insertion until the return.
    std::optional<AllocScene> scene;
    if (OglViewer* view = root->getViewer())
        scene.emplace(view, AllocScene::getReadContext());

    const auto camera = root->getCamera();
    if (!camera)
        return nullptr;
    for (const auto& compass : camera->collect<_3Compass>()) {
        if (compass->getName() == name)
            return compass;
    }
    if (!create)
        return nullptr;

    const auto compass = make<_3Compass>();
    compass->setName(name);
    compass->setInMainTree(false);
    // The camera keeps the compass alive, and the caller gets a bare pointer. The name has to be
    // set by now, since later searches go by it.
    return camera->addChild(compass) ? compass.get() : nullptr;
}

bool _3Compass::isDefaultInstanceVisible(const _3Root*)
{
    return defaultInstanceVisible;
}

void _3Compass::setDefaultInstanceVisible(_3Root* root, bool visible)
{
    if (defaultInstanceVisible.exchange(visible) != visible && root)
        root->update3dViewer(true);
}

void _3Compass::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    if (const auto* original = dynamicCast<_3Compass>(source)) {
        m_alignment = original->getAlignment();
        m_scaleFactor = original->getScaleFactor();
    }

    // Every frame writes the buffers, so a copy needs its own too. The designs have the same triangles.
    const MeshArrays& arrows = getCompassDescriptor(m_designMode).mesh;
    // The unprojected positions and blank colours only give the buffers their size;
    // `projectArrows` overwrites both before anything is drawn. The indices stay as they are, so a
    // change of design needs no new buffers.
    const auto geometry = make<_3Geometry>();
    geometry->setVertexBuffer(_3BufferItem::from(arrows.vertices, BufferKind::Dynamic));
    geometry->setColorBuffer(_3BufferItem::from(std::vector<Rgb8>(arrows.vertices.size()), BufferKind::Dynamic));
    geometry->setIndexBuffer(_3BufferItem::from(arrows.indices, BufferKind::SingleIndex));
    setData(makeGeoContainer(make<_3AttrContainer>(), geometry, make<_3Appearance>()));
}

void _3Compass::drawExternally(Draw3dInfo& info)
{
    iRender3D& renderer = *info.getRenderer3D();
    drawFrameRate(info);
    if (!defaultInstanceVisible || renderer.isSelectionFrame())
        return;

    renderer.applyAppearance(getAppearance());
    const ScopedAttribs attribs(renderer);
    const PixelSpace pixels(renderer);
    renderer.resetPolygonMode();
    // The colours already contain the shading from `Placement::shade`.
    renderer.setLighting(false);
    drawCompass(info);
}

void _3Compass::drawCompass(Draw3dInfo& info)
{
    const auto camera = cameraOf(info);
    const _3Geometry* geometry = getGeometry();
    if (!camera || !geometry)
        return;
    // The design is read once, as another thread may change it meanwhile: the projection and the
    // letters must use the same vertex counts.
    const CompassDescriptor& arrows = getCompassDescriptor(m_designMode);
    const Placement placement(*this, Vec2f(info.getViewSize()), camera->getMatOut());
    if (!projectArrows(arrows, placement, *geometry))
        return;

    iRender3D& renderer = *info.getRenderer3D();
    drawDepthPlate(renderer, placement);
    usePlainFont(renderer);
    // The vertices are in pixels by now. Each pass takes the next head off the front, in the order
    // of `Axes`; the shafts are left over.
    auto heads = geometry->getVertexBuffer()->getElements<Vec3f>();
    for (const Axis& axis : Axes) {
        drawLetter(renderer, axis, heads.first(arrows.headVertexCount), placement);
        heads = heads.subspan(arrows.headVertexCount);
    }
    renderer.drawObject(*this);
}

} // namespace Yx3d
