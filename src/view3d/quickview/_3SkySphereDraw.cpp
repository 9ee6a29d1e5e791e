// Drawing the panorama, and laying the current 2D selection over it.

#include "points/selection/GridSelections.h"
#include "view3d/quickview/_3SkySphere.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/RenderModes.h"
#include "Renderer3D/iRender3D.h"
#include "geometry/VelmoPolar3d.h"
#include "gl/Gl.h"
#include "gl/ScopedState.h"
#include "gl/Texture.h"
#include "model/AllocMain.h"
#include "model/Visibility.h"
#include "points/scan/PtReference.h"
#include "points/scan/PtSetObject.h"
#include "storage/Image.h"
#include "view3d/camera/Camera.h"
#include "view3d/scene/_3DataPool.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

#include <stdexcept>

namespace Yx3d {
namespace {

// Draws a scan's panorama, the selection overlay and the logo, and turns a 2D selection into that
// overlay. The update path first checks that the selection belongs to the shown scan, then fills
// or paints an image of it and works out its corner angles from the points. Image and corners go
// as one task to the render thread, which makes the texture and its limits together. The draw path
// reads only these finished members, so it needs no lock on the points. All reading of points goes
// through a scoped lock that throws when they stay locked.
constexpr double Pi = std::numbers::pi, Turn = 2 * Pi;
/// Near a pole the horizontal angle of a cell says little.
constexpr double PoleZone = 0.17453292519943295;
/// A corner lies almost a whole step outside the middle of its cell.
constexpr double CornerReach = 0.95;

// Both ways of making the overlay use this colour, so a selection of the whole grid looks like a
// painted one.
constexpr Rgba8 SelectionColor = Yx::SelectionImagePaintVisitor::defaultSelectionColor;

/// Locks the scan's points for reading, or throws.
class PointLock {
public:
    explicit PointLock(const Yx::PtDataScan& scan)
        : m_lock(scan.getAccess(), Yx::PtDataAccessLock::Strategy::TryThenTimeout)
    {
        // Only a lock that is neither held nor reported as Ok counts as a failure. The exception
        // leaves through the callers here, up to whoever updates the selection.
        if (!m_lock.isLocked() && m_lock.getStatus() != Yx::PtDataAccessLock::Status::Ok)
            throw std::exception();
    }

private:
    Yx::PtDataAccessLock m_lock;
};

/// The panorama angles of a grid cell.
SVec2d<double> panoramaAngles(const Yx::PointSet& points, int row, int column)
{
    Yx::VelmoPolar3d<float> polar;
    polar.setFromPolar(points.getPolar(row, column));
    return {double(polar.h), double(polar.v)};
}

// Brings an angle into the range from 0 up to, but not including, a whole turn. For example, -Pi /
// 2 becomes 1.5 Pi, and 5 Pi becomes Pi.
double intoOneTurn(double h)
{
    if (h >= Turn)
        h = Turn * (h / Turn - std::floor(h / Turn));
    else if (h < 0) {
        h = Turn - Turn * (-h / Turn - std::floor(-h / Turn));
        // An exact negative turn, such as -2 Pi, leaves no remainder and would come out as a whole
        // turn, as may a tiny negative angle by rounding. Both mean 0.
        if (h == Turn)
            h = 0;
    }
    return h;
}

} // namespace

int _3SkySphere::draw3d(Draw3dInfo& info)
{
    // Every return hands this back, so the children are still visited when the panorama itself is
    // not drawn.
    const int visited = getVisibleFlg() ? Visit::Continue : Visit::SkipChildren;
    iRender3D& renderer = *info.getRenderer3D();
    const auto visibility = info.getVisibilityManager();
    if ((info.getDrawBeginFlags() & DrawFlag::Selection) || (visibility && !visibility->renderScanPoints()) ||
        !getVisibleFlg() || !m_shaderProgram || !m_shaderProgram->isInitialised())
        return visited;
    const auto camera = cameraOf(info);
    if (!camera)
        return visited;

    const Tgx::SavedBindings bindings;
    // Without distances the quad has no depth to compare. With the test off, OpenGL writes no
    // depth either, so the panorama hides nothing that is drawn after it.
    const Tgx::ScopedState<Tgx::DepthTest> depthTest(m_panoramaDepthTexture != nullptr);
    const Tgx::ScopedState<Tgx::Blending> blending(true);
    const Tgx::ScopedState<Tgx::BlendFunction> mix(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Row vectors: the model-view matrix comes first.
    const Mat4f modelView = info.getMatrixStack().empty() ? Mat4f() : info.getMatrixStack().top();
    const Mat4f mvp = modelView * camera->getPMat();

    if (m_panoramaTexture) {
        // A copy is inverted, as the logo below needs the matrix itself.
        Mat4f inverse = mvp;
        inverse.invert();
        m_shaderProgram->setUniform("invMVP", inverse);
        m_shaderProgram->setUniform("panorama", m_panoramaTexture);
        m_shaderProgram->setUniform("isSelection", false);
        m_shaderProgram->setUniform("useDepth", m_panoramaDepthTexture != nullptr);
        if (m_panoramaDepthTexture) {
            m_shaderProgram->setUniform("panoramaDepth", m_panoramaDepthTexture);
            m_shaderProgram->setUniform("zNearFar", Vec2f(camera->getZNear(), camera->getZFar()));
        }
        m_shaderProgram->draw(renderer);
    }
    // The overlay uses the same program as the panorama, so each of the two sets the image and
    // both flags anew.
    if (m_selectionTexture) {
        m_shaderProgram->setUniform("panorama", m_selectionTexture);
        m_shaderProgram->setUniform("isSelection", true);
        m_shaderProgram->setUniform("selectionLimits", m_selectionLimits);
        m_shaderProgram->setUniform("useDepth", false);
        // The overlay must leave the depth that the panorama has written as it is.
        const Tgx::ScopedState<Tgx::DepthWrite> noDepthWrites(false);
        m_shaderProgram->draw(renderer);
    }
    if (m_logoMaterial && m_logoGeometry) {
        // Seen from the scanner the quad shows its back.
        const GLboolean culling = glIsEnabled(GL_CULL_FACE);
        glDisable(GL_CULL_FACE);
        m_logoMaterial->setUniform("mvp", mvp);
        renderer.drawMaterialGeometry(m_logoMaterial, m_logoGeometry, 0, 0);
        if (culling)
            glEnable(GL_CULL_FACE);
    }
    return visited;
}

// The selection overlay

Result _3SkySphere::updateSelection(SmartPtr<Yx::SelectionEntry> selection)
{
    SmartPtr<OglViewer> view;
    {
        // The model lock is held only to fetch the viewer and is released before the scene lock is
        // asked for.
        const Yx::AllocMain lock;
        const _3Root* root = find3Root();
        if (!root)
            return Result::Ok;
        view = root->getViewer();
    }
    // Optional, so that it can be released before the end of the method.
    std::optional<AllocScene> sceneLock(std::in_place, view, AllocScene::getWriteContext());
    const auto shown = scan();
    const SmartPtr<Yx::PointSet> selected = selection ? selection->getPoints() : nullptr;
    if (const auto pool = _3Models::theDataPool())
        pool->runGarbageCollection(false);
    if (!selection) {
        m_selectionTexture.reset();
        return Result::Ok;
    }
    // A selection of another scan, or one without points, leaves the overlay as it is; only null
    // removes it.
    if (!selected || !shown || selected != shown->getPointSet())
        return Result::Ok;

    const Rect rect = selection->getRect();
    if (rect.width() <= 0 || rect.height() <= 0)
        return Result::Ok;
    const int maxSize = view ? int(std::max(view->getMaxTextureSize(), 1u)) : rect.width();
    // Each side is limited on its own. With a limit of 4096, a rectangle of 10000 × 3000 cells
    // gets an image of 4096 × 3000 pixels.
    const Vec2i size{std::min(rect.width(), maxSize), std::min(rect.height(), maxSize)};
    // The steps below wait for the points' lock and may paint a large image, so the scene is not
    // kept locked meanwhile.
    sceneLock.reset();

    SmartPtr<Yx::Image> image;
    // Only a plain rectangle that keeps to one side of the seam selects every cell of its bounds; the shapes derived
    // from it select some of theirs.
    if (selection->getClassType() == Yx::RectSelection::Class() && selection->getSpan() == rect &&
        rect == Rect{0, 0, calcScanSize(selected).x, calcScanSize(selected).y}) {
        // Pixels of one colour look the same at any size, so four of them, stretched over the
        // limits, do for the whole grid.
        image = make<Yx::Image>(2, 2, Yx::ImageFormat::ColorAlpha);
        fillPixels(image->getImageData(), 4, SelectionColor);
    } else {
        image = paintSelection(*selection, rect, size);
    }
    queueSelectionTexture(image, calcCornerAngles(rect, selected));
    return Result::Ok;
}

SmartPtr<Yx::Image> _3SkySphere::paintSelection(const Yx::SelectionEntry& selection, const Rect& rect, Vec2i size) const
{
    auto image = make<Yx::Image>(size.x, size.y, Yx::ImageFormat::ColorAlpha);
    // Cells that the painter leaves out must stay transparent, so that the panorama shows through.
    fillPixels(image->getImageData(), size.x * size.y, Rgba8{0, 0, 0, 0});
    const PointLock lock(*selection.getPoints());
    // The selected cells that hold a point; `rect` is the selection's own.
    Yx::SelectionImagePaintVisitor painter(SelectionColor);
    painter.setImage(image);
    painter.setArea(rect);
    selection.runVisitor(painter);
    painter.visitDone();
    return image;
}

Result _3SkySphere::queueSelectionTexture(SmartPtr<Yx::Image> image, const CornerAngels& corners)
{
    // Image and corners are captured by value, as the task may run after the caller has returned.
    return queueTask([this, image, corners] {
        auto texture = std::shared_ptr<Tgx::Texture>(
            new Tgx::Texture(image->getWidth(), image->getHeight(), Tgx::Texture::Format::Rgba, GL_NEAREST, GL_NEAREST,
                             GL_CLAMP_TO_BORDER, GL_CLAMP_TO_BORDER),
            *m_renderThreadDelete);
        texture->setData(image->getImageData(), 4);
        // Replaced only once the new texture has its data.
        m_selectionTexture = std::move(texture);
        const CornerAngle& topRight = corners[TopRight];
        const CornerAngle& bottomLeft = corners[BottomLeft];
        constexpr double OverTurn = 0.15915494309189535, OverPi = 0.3183098861837907;
        // Bottom left, then top right, as fractions of the panorama: a horizontal angle of Pi
        // becomes 0.5, a vertical one of 0 becomes 0.5 and of Pi / 2 becomes 1. A selection across
        // the seam goes below 0 or above 1 horizontally.
        m_selectionLimits = Vec4f(float(bottomLeft.x * OverTurn), float(bottomLeft.y * OverPi + 0.5),
                                  float(topRight.x * OverTurn), float(topRight.y * OverPi + 0.5));
    });
}

void _3SkySphere::fillPixels(Rgba8* pixels, int count, const Rgba8& colour)
{
    if (count > 0)
        std::fill_n(pixels, count, colour);
}

Vec2i _3SkySphere::calcScanSize(const Yx::ScanDataInterf* scanData)
{
    const PointLock lock(*scanData);
    return {scanData->sizeCols(), scanData->sizeRows()};
}

_3SkySphere::CornerAngels _3SkySphere::calcCornerAngles(const Rect& rect, const Yx::PointSet* pointSet)
{
    const PointLock lock(*pointSet);
    const int rows = pointSet->sizeRows();
    // The rows span one gap less than their number: a range of 3.0 over 1501 rows gives steps of
    // 0.002. A single row has no gap to divide by.
    const SVec2d<double> steps{pointSet->getAngleIncrementH(),
                               rows > 1 ? pointSet->getVerticalAngleRange() / (rows - 1) : 0.0};
    // The rectangle's right and bottom are exclusive, so the last cell lies one before them.
    CornerAngle c0 = calcCornerAngles({rect.left, rect.top}, TopLeft, pointSet, steps);
    CornerAngle c1 = calcCornerAngles({rect.right - 1, rect.top}, TopRight, pointSet, steps);
    CornerAngle c2 = calcCornerAngles({rect.left, rect.bottom - 1}, BottomLeft, pointSet, steps);
    CornerAngle c3 = calcCornerAngles({rect.right - 1, rect.bottom - 1}, BottomRight, pointSet, steps);

    // Corners of one side that lie on both sides of the seam are brought onto the same turn.
    const auto sameTurn = [](CornerAngle& upper, CornerAngle& lower) {
        // The larger angle goes down a turn. With 6.27 above and 0.02 below, the upper one becomes
        // about -0.01.
        if (std::abs(upper.x - lower.x) > Pi)
            (lower.x <= upper.x ? upper.x : lower.x) -= Turn;
    };
    sameTurn(c0, c2);
    sameTurn(c1, c3);
    // The right side must not lie before the left one: from 6.1 to 0.3 becomes from 6.1 to about
    // 6.58.
    if (c1.x < c0.x)
        c1.x += Turn;
    if (c3.x < c2.x)
        c3.x += Turn;
    // The angles alone cannot tell a narrow selection from one that goes round once more, but the
    // column count can. Columns worth 6.38 between corners at 1.0 and 1.1 differ by 6.28, so the
    // right corner moves on to about 7.38.
    const double width = (rect.right - rect.left) * steps.x;
    if (std::abs(width - (c1.x - c0.x)) > Pi)
        c1.x += Turn;
    if (std::abs(width - (c3.x - c2.x)) > Pi)
        c3.x += Turn;
    return {c0, c1, c2, c3};
}

_3SkySphere::CornerAngle _3SkySphere::calcCornerAngles(const Vec2i& position, CORNER_TYPE corner,
                                                       const Yx::PointSet* pointSet, const SVec2d<double>& steps)
{
    const PointLock lock(*pointSet);
    auto [h, v] = panoramaAngles(*pointSet, position.y, position.x);
    h = intoOneTurn(h);

    if (std::abs(std::abs(v) - Pi / 2) < PoleZone) {
        const int rows = pointSet->sizeRows();
        // Near a pole the angle is taken from the same column at one and two thirds of the height,
        // and carried on in a straight line to this cell's vertical angle. With 1.0 at -0.5 and
        // 1.1 at 0.5, a cell at 1.5 gets 1.2.
        const auto [ha, va] = panoramaAngles(*pointSet, rows / 3, position.x);
        auto [hb, vb] = panoramaAngles(*pointSet, 2 * rows / 3, position.x);
        // Puts the second angle on the turn nearest the first, or the line would run the long way
        // round: 0.1 and 6.2 become 0.1 and about -0.08.
        hb -= std::round((hb - ha) / Turn) * Turn;
        // Two samples of practically the same height would make the division below blow up, so the
        // one from the cell's own half is taken.
        if (std::round((vb - va) * 100000) == 0)
            h = position.y >= rows / 2 ? hb : ha;
        else
            h = (hb - ha) * (v - va) / (vb - va) + ha;
    }

    const double right = corner == TopRight || corner == BottomRight ? 1 : -1;
    // The vertical angle is taken to grow with the row, so a bottom corner moves outwards by
    // adding.
    const double down = corner == BottomLeft || corner == BottomRight ? 1 : -1;
    h += right * CornerReach * steps.x;
    v += down * CornerReach * steps.y;
    // The step outwards may pass a pole, which is cut off. The horizontal angle is not wrapped
    // again, as the caller compares the corners and picks their turns.
    return {h, std::clamp(v, -Pi / 2, Pi / 2)};
}

} // namespace Yx3d
