/*
 * Gives a scene node a local transform, kept in its data container, and applies it while the tree
 * is drawn. draw3d pushes the matrix before the children are visited, and draw3dDone takes it off
 * again and restores the state kept in m_subtreeState. The accessors tolerate missing transform
 * data: reading yields a default matrix or no value, and writing does nothing.
 */
#include "view3d/scene/_3Transform.h"

#include "Renderer3D/Draw3dInfo.h"
#include "gl/Gl.h"
#include "model/DlgBase.h"
#include "model/Shapes.h"
#include "view3d/camera/Camera.h"
#include "view3d/scene/_3DataContainer.h"

namespace Yx3d {

void _3Transform::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    if (!source) {
        using namespace Yx::ManipulatorSupport;
        setManipulatorSupportFlgs(Move | Rotate | ScaleProportional);
    }
    // A source that is itself a _3Transform is the one case in which no new container is made
    // here.
    if (!isA<_3Transform>(source)) {
        const auto container = make<_3DataContainer>();
        container->setAttributes(make<_3TransformData>());
        setData(container);
    }
}

void _3Transform::setUpPropertiesDialog(Yx::DlgBase& dialog) const
{
    dialog.setOption("showScaling", !isA<Camera>(getCorrespondingYXObject()));
}

bool _3Transform::isMatchingChild(const Yx::Object* child) const
{
    return child && !isA<Yx::ObjectFit>(child);
}

Mat4f _3Transform::getTrafoOut() const
{
    const _3TransformData* data = getTransformData();
    return data ? data->getTrafoOut() : Mat4f();
}

Mat4f _3Transform::getTrafoIn() const
{
    const _3TransformData* data = getTransformData();
    return data ? data->getTrafoIn() : Mat4f();
}

void _3Transform::setTrafoOut(const Mat4f& matrix, const Yx::Sender& sender)
{
    if (_3TransformData* data = getTransformData())
        data->setTrafoOut(matrix, sender);
}

void _3Transform::setTrafoIn(const Mat4f& matrix)
{
    if (_3TransformData* data = getTransformData())
        data->setTrafoIn(matrix);
}

std::optional<Mat4d<double>> _3Transform::getDTrafoOut() const
{
    // Widened from a float matrix, so the precision of a value given to setDTrafoOut does not come
    // back: 1000000.02 returns as 1000000. Unlike getTrafoOut, the result tells missing data apart
    // from a default matrix.
    const _3TransformData* data = getTransformData();
    return data ? std::optional(Mat4d<double>(data->getTrafoOut())) : std::nullopt;
}

std::optional<Mat4d<double>> _3Transform::getDTrafoIn() const
{
    const _3TransformData* data = getTransformData();
    return data ? std::optional(Mat4d<double>(data->getTrafoIn())) : std::nullopt;
}

void _3Transform::setDTrafoOut(const Mat4d<double>& trafo, const Yx::Sender& sender)
{
    setTrafoOut(Mat4f(trafo), sender);
}

int _3Transform::draw3d(Draw3dInfo& info)
{
    // Starts afresh, so that draw3dDone restores nothing left over from an earlier pass.
    m_subtreeState = {};
    updateVisibilityFlgs(info);
    if (!drawObjectOrChildren())
        return Visit::SkipChildren;
    // Comes before the push, so the matrix on top of the stack does not yet contain this node's
    // own transform.
    if (isHighlighted() || info.highlightMode() != Highlight::None)
        drawHighlight(info);

    const Mat4f local = getTrafoOut();
    if (local.isIdentity())
        return Visit::Continue;
    pushMatrix(info, local);
    m_subtreeState.normalizeUnder(local, info);
    return Visit::Continue;
}

int _3Transform::draw3dDone(Draw3dInfo& info)
{
    popMatrix(info);
    m_subtreeState.restore(info);
    return drawChildren() ? Visit::Continue : Visit::SkipChildren;
}

void _3Transform::drawHighlight(Draw3dInfo& info)
{
    const auto camera = cameraOf(info);
    visualizeSelection(info.getMatrixStack().top() * (camera ? camera->getMatIn() : Mat4f()), info);
    m_subtreeState.showAsSelected(info);
}

void _3Transform::drawBBox()
{
    // Five of the faces cover all edges.
    static constexpr int outlines[5][5] = {
        {0, 1, 3, 2, 0}, {4, 5, 7, 6, 4}, {0, 4, 6, 2, 0}, {1, 5, 7, 3, 1}, {0, 1, 5, 4, 0}};

    const Yx::Box box = getTotalBBox();
    glColor3f(1, 1, 1);
    // Five entries make four edges, because the first corner is repeated to close the line strip.
    for (const auto& outline : outlines) {
        glBegin(GL_LINE_STRIP);
        for (const int corner : outline)
            glVertex3fv(box.getCorner(corner).data());
        glEnd();
    }
}

} // namespace Yx3d
