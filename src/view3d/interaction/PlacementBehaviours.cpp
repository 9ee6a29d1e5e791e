/*
 * Places things where a surface was clicked: the default grid, or a new reference point in the
 * model. The grid takes one point and its mode ends with it, whereas the reference point mode
 * stays after a press, so that several points can be set before Escape. The grid is moved under
 * the scene's write lock; the reference point is made under the model's lock, which is released
 * before the dialog opens.
 */
#include "view3d/interaction/PlacementBehaviours.h"

#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/DlgBase.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "view3d/Strings.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/interaction/ClickedPoint.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/HandlerType.h"
#include "view3d/viewer/OglViewer.h"
#include "window/Keys.h"

namespace Yx3d {

String SetPosDefaultGridBehaviour::prompt() const
{
    return toolPrompt(StringId::PlaceGridStart);
}

void SetPosDefaultGridBehaviour::processPoint(const Vec3f& point)
{
    const AllocScene lock(m_viewer, AllocScene::getWriteContext());
    _3Root* root = m_viewer->getSceneRoot();
    // With no root or no default grid there is nothing to move, and the picked point is dropped.
    _3Grid* grid = root ? _3Grid::getDefaultInstance(root, false) : nullptr;
    if (!grid)
        return;
    // The root turns the model as the model's root does; its translation is kept apart.
    Mat4f toRoot(root->getDTrafoOut().value_or(Mat4d<double>()));
    // The root's matrix leads from root to view, so the picked point needs its inverse. If the
    // root turns a quarter about z, (1,0,0) is drawn at (0,1,0), and a pick there leads back to
    // (1,0,0).
    toRoot.invertRigid();
    grid->attachGridToPoint(toRoot.transformPoint(point));
}

bool SetReferencePointBehaviour::processKeyUp(unsigned key)
{
    if (key == Yx::Key::Escape)
        m_handler.requestDeletion();
    return false;
}

String SetReferencePointBehaviour::prompt() const
{
    return "Set Reference Points: click on the scans or on an object to place a reference point there; Escape ends.";
}

void SetReferencePointBehaviour::processLButtonDown(unsigned, Vec2i point)
{
    if (!m_viewer)
        return;
    const auto global = surfacePointClickedAt(*m_viewer, point);
    if (!global) {
        Yx::StatusBar{"Set Reference Points: there is no point of the scans or of an object there; click on one, or "
                      "press Escape to end."};
        return;
    }
    // Replaces the message that an earlier miss may have left in the status bar.
    Yx::StatusBar{prompt()};

    // Declared outside the locked block, because the dialog needs the point after the lock is
    // gone.
    SmartPtr<Yx::Point3d> reference;
    {
        const Yx::AllocMain lock;
        const auto model = Yx::Models::theRoot();
        if (!model)
            return;
        // A model that has not had its folder of models yet gets it now, rather than losing the point.
        SmartPtr<Yx::Object> folder = model->findChild(Yx::ObjNames::key(Yx::ObjName::Models));
        if (!folder)
            folder = model->getSpecialFolder(Yx::ObjName::Models, true);
        if (!folder)
            return;
        reference = make<Yx::Point3d>();
        reference->init(CreateType::New, nullptr);
        if (!folder->addChild(reference))
            return;
        reference->updateLayerToLocation();
        // The click is in global coordinates but the position is stored in the folder's. For a
        // folder shifted by 100 along x, a click at x = 130 is stored as 30.
        reference->set(Yx::Point3d::Position, folder->calcTrafoTo(nullptr).inverted().transformPoint(*global));
    }
    // The point is in the model by now, so it stays there even when no dialog can be created.
    if (const auto dialog = Yx::DlgBase::create("DlgPointContainer")) {
        dialog->setObject(reference);
        dialog->setOption("generalPageFirst", true);
        // Named as the tree names it: the new point's path would end in the name that it does not have yet.
        dialog->setTitle(reference->getDisplayName());
        dialog->setOption("enableCancelFit", true);
        dialog->showWindow();
    }
}

SetReferencePointHandler::SetReferencePointHandler() : ManipulatingHandler(HandlerType::SetReferencePoint)
{
    setLeftMouseButtonBehaviour(std::make_shared<SetReferencePointBehaviour>(*this));
}

} // namespace Yx3d
