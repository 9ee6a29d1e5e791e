/*
 * Draws the aids for rotating and scaling by a handle, and manages the plane that is shown for a
 * move. The plane is a model object whose aspect hangs below the manipulator and draws itself,
 * whereas the disc and the ruler are drawn directly in draw3d(), according to the draw mode. The
 * manipulator has to be set first: the plane is attached to it, directions given in the root's
 * frame are converted through it, and the disc takes its centre from it.
 */
#include "view3d/interaction/_3ManipulatorVisHelper.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/iFont.h"
#include "Renderer3D/iRender3D.h"
#include "gl/Gl.h"
#include "model/AllocMain.h"
#include "model/Shapes.h"
#include "view3d/camera/Camera.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Root.h"
#include "view3d/scene/_3Transform.h"
#include "view3d/viewer/OglViewer.h"

#include <numbers>

namespace Yx3d {
namespace {

constexpr Vec4f SweptColor{1, 1, 1, 0.1f}, ReverseColor{0.5f, 0.5f, 0.6f, 0.1f}, RestColor{0.8f, 0.8f, 0.8f, 0.1f},
    TickColor{0, 0, 0, 0.1f};
constexpr double DegreesToRadians = 0.017453292519943295;
constexpr double TwoPi = 2 * std::numbers::pi;

void setColor(const Vec4f& color)
{
    glColor4f(color.x, color.y, color.z, color.w);
}

void vertex(const Vec3f& point)
{
    glVertex3f(point.x, point.y, point.z);
}

void line(const Vec3f& from, const Vec3f& to)
{
    glBegin(GL_LINES);
    vertex(from);
    vertex(to);
    glEnd();
}

/// The aids are seen from both sides.
class NoCulling {
public:
    // Needs the current GL context, both here and at the end of the scope, where culling comes
    // back only if it was on before. A copy would restore the state a second time, hence none is
    // allowed.
    NoCulling() : m_wasOn(glIsEnabled(GL_CULL_FACE)) { glDisable(GL_CULL_FACE); }
    NoCulling(const NoCulling&) = delete;
    ~NoCulling()
    {
        if (m_wasOn)
            glEnable(GL_CULL_FACE);
    }

private:
    bool m_wasOn;
};

/// For drawing in the frame of the scene's root, without light or texture.
void prepare(Draw3dInfo& info)
{
    iRender3D& renderer = *info.getRenderer3D();
    const Yx::Mat4dfStack stack = info.getMatrixStack();
    renderer.loadMatrix(stack.top());
    renderer.applyAppearance(nullptr);
    renderer.setLighting(false);
}

} // namespace

_3ManipulatorVisHelper::~_3ManipulatorVisHelper()
{
    // The aspect may still be a child of the manipulator, so it is hidden here; only
    // showPlane(false) takes it out.
    m_plane.reset();
    if (m_planeAspect)
        m_planeAspect->setVisible(false);
}

void _3ManipulatorVisHelper::setManipulator(SmartPtr<_3Transform> manipulator)
{
    m_manipulator = std::move(manipulator);
}

Vec3f _3ManipulatorVisHelper::toManipulatorFrame(const Vec3f& vector) const
{
    const _3Root* root = m_manipulator ? m_manipulator->find3Root() : nullptr;
    if (!root)
        return vector;
    // Only the root's rotation is undone. Its scale is left out, so a direction keeps its length,
    // which matters for the circle's direction, as that length is the radius. Without a
    // manipulator or a root the vector passes unchanged.
    Mat4f scale, rotation;
    root->getTrafoOut().decompose(scale, rotation);
    rotation.invert();
    return rotation.transformDirection(vector);
}

void _3ManipulatorVisHelper::setRotAxis(const Vec3f& axis, bool inRootFrame)
{
    // Converted once, at this call: if the manipulator or the root's transformation changes later,
    // the axis has to be set again.
    m_rotAxis = inRootFrame ? toManipulatorFrame(axis) : axis;
}

void _3ManipulatorVisHelper::setCircleDir(const Vec3f& direction, bool inRootFrame)
{
    m_circleDir = inRootFrame ? toManipulatorFrame(direction) : direction;
}

// The move plane

void _3ManipulatorVisHelper::showPlane(bool show)
{
    // Held for the whole change, as children are added to and removed from the manipulator here.
    const Yx::AllocMain lock;
    if (!show) {
        if (m_planeAspect && m_manipulator)
            m_manipulator->rmChild(m_planeAspect);
        return;
    }
    m_plane = make<Yx::Plane>();
    auto* aspect = dynamicCast<_3Object>(m_plane->create3dAspect(nullptr));
    // Without a manipulator the plane exists and takes a position and a normal, but is not shown.
    if (!aspect || !m_manipulator)
        return;
    m_planeAspect = aspect;
    m_planeAspect->setVisible(false);
    m_manipulator->addChild(m_planeAspect);
    m_planeAspect->setHighlighted(true);
    // A hidden plane would draw nothing at all.
    m_planeAspect->setVisible(true);
}

void _3ManipulatorVisHelper::setMovePos(const Vec3f& position)
{
    if (m_plane)
        m_plane->set(Yx::Plane::Position, Vec3d<double>(position));
}

void _3ManipulatorVisHelper::setMoveNormal(const Vec3f& normal)
{
    if (m_plane)
        m_plane->set(Yx::Plane::Normal, Vec3d<double>(normal));
}

// Drawing

int _3ManipulatorVisHelper::draw3d(Draw3dInfo& info)
{
    if (isVisible(info)) {
        // Covers both aids. The other modes draw nothing here, MovePlane included.
        const NoCulling bothSides;
        if (m_drawMode == RotateAid)
            drawRotateHelper(info);
        else if (m_drawMode == ScaleAid)
            drawScaleHelper(info);
    }
    return drawChildren() ? Visit::Continue : Visit::SkipChildren;
}

int _3ManipulatorVisHelper::draw3dDone(Draw3dInfo&)
{
    return drawChildren() ? Visit::Continue : Visit::SkipChildren;
}

std::array<Vec4f, 361> _3ManipulatorVisHelper::rimColors(double angle)
{
    // A positive angle colours the rim from 0 upwards, a negative one from 360 downwards: pi/2
    // marks the degrees 0 to 90, -pi/2 those from about 270 to 360. Beyond a full turn either way
    // the whole rim is coloured. At angle 0 only the first entry counts as swept.
    const auto a = float(angle);
    std::array<Vec4f, 361> colors;
    for (int i = 0; i <= 360; ++i) {
        const auto theta = float(i * DegreesToRadians);
        if (a >= 0 && theta <= a)
            colors[i] = SweptColor;
        else if (a < 0 && double(theta) > double(a) + TwoPi)
            colors[i] = ReverseColor;
        else
            colors[i] = RestColor;
    }
    return colors;
}

std::string _3ManipulatorVisHelper::angleLabel(double radians)
{
    // The sign of the angle is kept. The last byte stands alone, so the result is not valid UTF-8
    // and must go to something that reads single bytes.
    return String::figure(double(float(double(float(radians)) * 57.29577951308232)), 2).utf8() + "\xB0";
}

std::string _3ManipulatorVisHelper::lengthLabel(double length)
{
    return String::figure(length, 4).utf8() + " m";
}

std::vector<std::pair<double, float>> _3ManipulatorVisHelper::rulerTicks(float length)
{
    std::vector<std::pair<double, float>> ticks;
    // The counter selects the tick's length, because the summed position gathers rounding errors.
    // Every 20th tick, one per unit, is long, other even ones are medium and odd ones short. A
    // length of 0.12 gives ticks at 0 (0.1), 0.05 (0.02) and 0.1 (0.05); a length of 0 gives none.
    float t = 0;
    for (int i = 0; double(t) < double(length); ++i, t += 0.05f)
        ticks.emplace_back(t, i % 20 == 0 ? 0.1f : i % 2 ? 0.02f : 0.05f);
    return ticks;
}

void _3ManipulatorVisHelper::drawRotateHelper(Draw3dInfo& info)
{
    iRender3D& renderer = *info.getRenderer3D();
    prepare(info);
    m_rotAxis.setLength(0.25f);
    m_rotAxis.normalize();
    renderer.applyDepthStencilState(6);
    renderer.setBlending(0x40000000);

    const _3Root* root = m_manipulator ? m_manipulator->find3Root() : nullptr;
    const SmartPtr<Yx::Object> centreNode = m_manipulator ? m_manipulator->getChild(0) : nullptr;
    if (root && centreNode) {
        // The manipulator's first child marks the centre, in the root's frame. The value is kept,
        // so getCenter() returns that of the last disc drawn.
        m_center = Vec3f(centreNode->calcTrafoTo(root).getTranslation());
        // One point more than the 361 of the fan, because the outline below joins each point i up
        // to 360 with i + 1.
        std::array<Vec3f, 362> rim;
        for (int i = 0; i <= 361; ++i) {
            Mat4f turn;
            turn.setRotation(m_rotAxis, float(i * DegreesToRadians));
            // The points form a flat disc only if the circle's direction is perpendicular to the
            // axis; otherwise they lie on a cone.
            rim[i] = m_center + turn.transformDirection(m_circleDir);
        }

        const auto colors = rimColors(m_angle);
        glBegin(GL_TRIANGLE_FAN);
        setColor(RestColor);
        vertex(m_center);
        for (int i = 0; i <= 360; ++i) {
            setColor(colors[i]);
            vertex(rim[i]);
        }
        glEnd();

        setColor(TickColor);
        for (int i = 0; i <= 360; ++i) {
            if (i % 5 == 0) {
                // The ticks run inwards from the rim, over a sixth of the radius at multiples of
                // 45 degrees and an eleventh at the other multiples of 5.
                const float inner = i % 45 == 0 ? 0.8333333f : 0.9090909f;
                line(m_center + (rim[i] - m_center) * inner, rim[i]);
            }
            line(rim[i], rim[i + 1]);
        }
        // The label stands by the disc, where the user looks.
        draw2dText(info, m_center, angleLabel(m_angle));
    }

    renderer.applyDepthStencilState(3);
    renderer.setBlending(0);
    glColor3f(0, 0, 0);
}

void _3ManipulatorVisHelper::drawScaleHelper(Draw3dInfo& info)
{
    const Vec3f drag = m_posCurrent - m_posInitial;
    const float length = drag.length();
    const auto camera = cameraOf(info);
    // Leaves before any render state is changed, so there is nothing to restore. A drag of no
    // length has no direction to lay the ruler along.
    if (length == 0 || !camera)
        return;

    iRender3D& renderer = *info.getRenderer3D();
    prepare(info);
    const Vec3f toEye = (camera->getCamPos() - m_posInitial).normalized();
    const Vec3f along = drag.normalized();
    // Perpendicular to the drag and to the line of sight at its start, which turns the band's face
    // towards the viewer.
    Vec3f across = toEye.cross(along).normalized();
    renderer.applyDepthStencilState(0);
    renderer.setBlending(0x40000000);

    // The band is as wide as the longest tick, so the ticks end within it.
    across.setLength(0.1f);
    glBegin(GL_QUADS);
    setColor({1, 1, 0, 0.4f});
    vertex(m_posCurrent);
    vertex(m_posCurrent - across);
    vertex(m_posInitial - across);
    vertex(m_posInitial);
    glEnd();

    for (const auto& [t, tick] : rulerTicks(length)) {
        // The exact comparison holds because rulerTicks() passes on the same literal without
        // calculating with it.
        renderer.setLineWidth(tick == 0.1f ? 2 : 1);
        // The line width may reset the colour.
        setColor({0, 0, 0, 0.5f});
        across.setLength(tick);
        const Vec3f at = m_posInitial + along * float(t);
        line(at, at - across);
    }
    draw2dText(info, m_posInitial, lengthLabel(length));

    renderer.applyDepthStencilState(3);
    renderer.setBlending(0);
    renderer.setLineWidth(1);
}

void _3ManipulatorVisHelper::draw2dText(Draw3dInfo& info, const Vec3f& position, const std::string& text)
{
    const auto context = _3Models::context();
    iRender3D& renderer = *info.getRenderer3D();
    const OglViewer* view = OglViewer::of(&renderer);
    const auto camera = cameraOf(info);
    if (!context || !view || !camera)
        return;
    renderer.set2DFont(context->get2DFont(FontId::Plain));
    const Vec3f at = camera->fromWorldToClipSpace(position, view->getViewSizeX(), view->getViewSizeY());

    // The box has a fixed size, whatever the text. A point at pixel (400, 300) gives a box from
    // 370 to 430 across and from 350 to 370 in y, with the text starting at (380, 355). The box is
    // drawn first, so that it lies behind the text.
    const Rect box{int(at.x - 30), int(at.y + 70), int(at.x + 30), int(at.y + 50)};
    renderer.pushPickMatrices();
    renderer.drawFilledRect2d(box, {1, 1, 1}, 0.5f);
    renderer.popPickMatrices();
    renderer.drawTextAtPixel(text, {int(at.x - 20), int(at.y + 55)}, {0, 0, 0}, 1);
}

} // namespace Yx3d
