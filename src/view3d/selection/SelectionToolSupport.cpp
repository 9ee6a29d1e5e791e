/*
 * Gives the selection tools a way to turn a screen polygon into a selection formula, to hold back
 * the point loader, and to react when viewers change. The formula is built from the camera's
 * matrices and depth range as they are at the call. The viewer functions compare the viewers a
 * tool has noted with the current ones, and make the tool leave when they no longer fit.
 */
#include "view3d/selection/SelectionToolSupport.h"

#include "model/AllocMain.h"
#include "model/EventHandler.h"
#include "model/Models.h"
#include "points/PointLoadHandler.h"
#include "points/selection/PointSelection.h"
#include "view3d/camera/Camera.h"
#include "view3d/scene/_3Root.h"
#include "view3d/selection/JobResultLink.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {

SmartPtr<Yx::PtSelectionFormula> makePolygonFormula(OglViewer& view, std::vector<Vec2f> corners)
{
    const auto camera = view.getSceneCamera();
    _3Root* root = view.getSceneRoot();
    if (!camera || !root)
        return nullptr;
    const Mat4f viewProjection = camera->getMatOut() * camera->getPMat();
    // The translation stays in double: map coordinates lose decimetres in float.
    Mat4d<double> localToGlobal;
    {
        const Yx::AllocMain lock;
        localToGlobal = Mat4d<double>(root->getTrafoOut());
        localToGlobal.setTranslation(root->getParentTranslation());
        // Element 15 is the homogeneous w; at 1 the matrix does not rescale the points it
        // transforms.
        localToGlobal[15] = 1;
    }
    const Yx::PolygonFrustum frustum(std::move(corners), viewProjection, localToGlobal, true, camera->getZNear(),
                                     camera->getZFar());
    const auto attributes = make<Yx::PolygonFrustumAttributes>();
    Yx::writeToAttributes(frustum, attributes);
    return makeSelectionFormula(make<Yx::Polygon3dSelectionJob>(), attributes);
}

PointLoaderBlock::PointLoaderBlock() = default;
PointLoaderBlock::~PointLoaderBlock() = default;

void PointLoaderBlock::block()
{
    const auto context = Yx::Models::theContext();
    if (context && !m_block)
        m_block = std::make_unique<Yx::BlockPointLoadingRenderUpdates>(context->getPointLoadHandler().get());
}

void PointLoaderBlock::unblock()
{
    // Destroying the guard ends the block; with none held this does nothing.
    m_block.reset();
}

namespace ViewerFollowing {

bool keepsFocus(const Yx::EventHandler& tool, const SmartPtr<Yx::BaseViewer>& inputViewer)
{
    return inputViewer && Yx::BaseViewer::isKnownViewer(inputViewer) && tool.isViewerSupported(inputViewer);
}

bool followInputViewer(Yx::EventHandler& tool, SmartPtr<Yx::BaseViewer>& inputViewer)
{
    const auto input = Yx::BaseViewer::getInputViewer();
    if (input == inputViewer)
        return false;
    // The tool leaves while inputViewer still holds the previous viewer; the new value is stored
    // only afterwards.
    if (!input)
        tool.leave();
    inputViewer = input;
    return true;
}

bool leaveForOtherActiveViewer(Yx::EventHandler& tool, const SmartPtr<Yx::BaseViewer>& ownViewer)
{
    if (Yx::BaseViewer::getActiveViewer() == ownViewer)
        return false;
    tool.leave();
    return true;
}

} // namespace ViewerFollowing

} // namespace Yx3d
