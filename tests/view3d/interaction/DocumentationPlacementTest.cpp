/*
 * Places documentation objects by simulated clicks and checks where each one lands, what it is
 * filed under, what gets selected and whether the tool then leaves the view. A test starts the
 * tool on the 3D view or on the flat picture of a scan, clicks, and reads the new objects back
 * below the Documentation folder or the scan, with positions taken to global coordinates. The tool
 * is started as temporary, so a successful click ends it, and a test that places a second object
 * has to start it again. An observer hooked to the folder before the click records the request for
 * the properties dialog.
 */
#include "User.h"
#include "model/Base2dViewer.h"
#include "model/InfoOpenPropertiesDlg.h"
#include "model/RootObject.h"
#include "points/ScanPointOctDataBase.h"
#include "points/scan/PointSet.h"
#include "points/scan/PtSetObject.h"
#include "support/MemoryCloud.h"
#include "support/ProbeNodes.h"
#include "view3d/interaction/CreateDocumentationObjectHandler.h"

namespace Yx3d {
namespace {

/// Hears what is asked of every object that comes into a folder.
class Requests : public Yx::Observer {
public:
    /// With `view`, it notes whether the view has the object's node when its dialog is asked for.
    explicit Requests(Yx::Object& folder, const TestView* view = nullptr) : m_folder(folder), m_view(view)
    {
        // The folder announces its new children through this attribute, so the observer has to be
        // in place before the click that creates the object.
        folder.attr(Yx::Object::MessageAttr).addObserver(this);
    }

    Yx::ExecReturn changedNotify(const Yx::Notification& change) override
    {
        // The request for the dialog comes from the new object and not from the folder, so the
        // observer also has to hook onto each child once the child is there.
        if (change.message == Yx::Message::ChildrenAdded) {
            for (const auto& child : m_folder.getChildren())
                child->attr(Yx::Object::ActionAttr).addObserver(this);
        } else if (change.action == Yx::Message::OpenProperties) {
            // A request that carries no such info counts as false in `dialogs`, so a test that
            // expects true also proves that the info came along.
            const auto* how = change.lookupNotifyInfo<Yx::InfoOpenPropertiesDlg>();
            dialogs.push_back(how && how->isGeneralPageFirst() && how->isDeleteFitEnabled());
            // Under the model lock the view could not be asked, and no node could have been made for the request.
            if (m_view)
                shown.push_back(!Yx::holdsModelLock() &&
                                m_view->nodeOf(static_cast<Yx::Object*>(change.container)) != nullptr);
        }
        return Yx::ExecReturn::Done;
    }

    /// One for each request: whether the dialog may delete its new object.
    std::vector<bool> dialogs;
    /// One for each request: whether the view had a node of the object, which answers it.
    std::vector<bool> shown;

private:
    Yx::Object& m_folder;
    const TestView* m_view;
};

class Documenting : public User {
protected:
    explicit Documenting(Yx::ViewerRole role = Yx::ViewerRole::Main) : User(role)
    {
        // Gives the view a handler other than the tool before each test, so that `isRunning`
        // speaks of the tool that the test itself starts.
        view.host->installDefaultHandler();
    }

    SmartPtr<CreateDocumentationObjectHandler> start(Yx::BaseViewer& viewer)
    {
        const auto tool = make<CreateDocumentationObjectHandler>();
        // Being temporary is what makes the tool leave the viewer after it has placed an object.
        // The tests read that from the viewer's handler type.
        tool->setTemporary(true);
        viewer.setEventHandler(tool);
        return tool;
    }
    SmartPtr<CreateDocumentationObjectHandler> start() { return start(*view.host); }

    static bool isRunning(const Yx::BaseViewer& viewer)
    {
        return viewer.getEventHandlerType() == HandlerType::CreateDocumentationObject;
    }

    SmartPtr<Yx::Transform> folder() { return model->getSpecialFolder(Yx::ObjName::Documentation, true); }

    Yx::MutableObjectList<Yx::DocumentationObject> documents(Yx::Object& parent) const
    {
        return parent.collect<Yx::DocumentationObject>(1, 1);
    }

    static Vec3d<double> globalPositionOf(const Yx::DocumentationObject& document)
    {
        // Position is held in the coordinates of the document's parent, which is a folder in some
        // tests and a moved scan in others, so it goes through the parent's transform up to the
        // root. The model lock is held while that chain is read.
        const Yx::AllocMain lock;
        return document.getParent()->calcTrafoTo(nullptr).transformPoint(
            document.get(Yx::DocumentationObject::Position));
    }
};

TEST_F(Documenting, AClickOnASurfacePlacesOneThereSelectedAloneAsksForItsDialogAndEnds)
{
    const auto ball = addBall({0, 0, 0}, 1);
    // The ball is selected beforehand, so the later comparison shows that the new document
    // replaces the selection and does not join it.
    model->setSelection({ball});
    const auto requests = make<Requests>(*folder(), &view);
    start();
    EXPECT_TRUE(isRunning(*view.host));
    EXPECT_EQ(cursor(), Yx::CursorId::Document);

    click(Middle);
    const auto placed = documents(*folder());
    ASSERT_EQ(placed.size(), 1u);
    // The camera looks along +y, so the ball of radius 1 about the origin is hit at its nearest
    // point, (0, -1, 0).
    EXPECT_THAT(Vec3f(globalPositionOf(*placed[0])), IsNear(Vec3f(0, -1, 0), 0.05f));
    EXPECT_EQ(model->getSelectionList(), Yx::SelectionList({placed[0]}));
    EXPECT_EQ(requests->dialogs, std::vector({true}));
    EXPECT_EQ(requests->shown, std::vector({true})) << "the view's node answers the request";
    EXPECT_FALSE(isRunning(*view.host));
}

TEST_F(Documenting, AClickOnTheBackgroundCreatesNothingAndTheToolWaits)
{
    addBall({0, 0, 0}, 1);
    start();
    click({10, 10});
    EXPECT_TRUE(documents(*folder()).empty());
    EXPECT_TRUE(isRunning(*view.host));
    tap(Yx::Key::Escape);
    EXPECT_FALSE(isRunning(*view.host));
}

// The measured line runs at y = -2 across the middle of the view, in front of the points at y = 0,
// so a click that took the line would give -2. The ball of radius 0.5 about y = -1 is nearest to
// the camera at y = -1.5.
TEST_F(Documenting, OverAMeasurementItGoesOnTheScanPointsBehindAndOverABallOnTheBall)
{
    view.addNode(square(Probe::Points, {0, 0, 0}, 8, Green));
    const auto measurement = make<Yx::MeasureObject>();
    measurement->set(Yx::MeasureObject::Mode, 0);
    measurement->setSimplePolygon3d({{-3, -2, 0}, {3, -2, 0}});
    measurement->setFinished(true);
    ASSERT_TRUE(measurement->attachToModel());
    addBall({2, -1, 2}, 0.5);

    start();
    click(Middle);
    // The first placement ended the temporary tool, so the second click needs a new one.
    start();
    click(view.pixelOf({2, -1.5f, 2}));
    const auto placed = documents(*folder());
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_NEAR(globalPositionOf(*placed[0]).y, 0, 0.05);
    EXPECT_NEAR(globalPositionOf(*placed[1]).y, -1.5, 0.05);
}

TEST_F(Documenting, AClickTakesTheScanPointThereWithinAScannersReach)
{
    // Drawn points give the depth; the scan's own points lie 8 cm apart on the same plane, 15 m from their scanner.
    view.addNode(square(Probe::Points, {0, 0, 0}, 8, Green));
    constexpr double Spacing = 0.08;
    const Vec3d<double> scanner(15, 0, 0);
    Yx::MemoryCloud cloud;
    // The cloud is stored relative to the scanner, and the two translations below bring it back.
    // The wall starts at -2, which is -25 spacings of 0.08, so globally its points lie on whole
    // multiples of the spacing in x and z.
    cloud.addWall(Vec3d<double>(-2, 0, -2) - scanner, {Spacing, 0, 0}, {0, 0, Spacing}, 51, {0, 0, 255});
    const auto scan = make<Yx::PtSetObject>();
    scan->setDTrafoOut(Mat4d<double>::translation(scanner));
    const auto dataBase = make<Yx::ScanPointOctDataBase>(Yx::ScanPointOctDataBase::Kind::Scan, cloud.octree());
    dataBase->setTrafoToGlobal(Mat4d<double>::translation(scanner));
    scan->setOwnDataBase(dataBase);
    add(scan);
    view.frame();

    start();
    // The click goes halfway between the scan points at 0 and 0.08. A position taken from the
    // drawn depth alone would stay near 0.04, half a spacing off the grid, and fail the checks
    // below.
    click(view.pixelOf({0.04f, 0, 0.04f}));
    const auto placed = documents(*folder());
    ASSERT_EQ(placed.size(), 1u);
    const Vec3d<double> position = globalPositionOf(*placed[0]);
    // The distance to the nearest scan point as a fraction of a spacing: 0.08 gives 0, and 0.04
    // gives 0.5.
    const auto offGrid = [&](double value) { return std::abs(value / Spacing - std::round(value / Spacing)); };
    EXPECT_NEAR(position.y, 0, 1e-4);
    EXPECT_LT(offGrid(position.x), 1e-3) << position.x;
    EXPECT_LT(offGrid(position.z), 1e-3) << position.z;
    EXPECT_NEAR(position.x, 0.04, 0.1);
}

/// A scan seen from its own place, whose grid has a gap where the sky would be.
class DocumentingOnAScan : public Documenting {
protected:
    // Two neighbours in one row of the grid: the first keeps its point, the second loses it in the
    // constructor.
    static constexpr Vec2i Cell{90, 29}, Sky{91, 29};

    explicit DocumentingOnAScan(Yx::ViewerRole role = Yx::ViewerRole::Main)
        : Documenting(role), scan(add(loadedScanAt(Scanner)))
    {
        const Vec2i sky[] = {Sky};
        EXPECT_EQ(scan->deleteGridCells(sky), 1u);
    }

    /// Of a cell of the grid that SphereScan makes, global.
    static Vec3d<double> pointOf(Vec2i cell)
    {
        // Cells are one degree wide and are taken at their centres: cell (90, 29) looks at azimuth
        // 90.5 and rise 0.5 degrees. Rows count downwards, so a larger y gives a lower rise. The
        // point lies 5 from the scanner.
        const double azimuth = toRadians(cell.x + 0.5), rise = toRadians(29.5 - cell.y);
        const Vec3d<double> ray(std::cos(azimuth) * std::cos(rise), std::sin(azimuth) * std::cos(rise), std::sin(rise));
        return Scanner + ray * 5.0;
    }

    static constexpr Vec3d<double> Scanner{10, 0, 1};
    SmartPtr<Yx::PtSetObject> scan;
};

TEST_F(DocumentingOnAScan, InItsPictureAClickOnACellWithAPointPutsOneOnTheScanAndAnEmptyCellNone)
{
    const auto picture = Yx::Base2dViewer::open(scan);
    picture->setZoom(2);
    picture->setScrollPosition({50, 10});
    picture->makeActive();
    picture->makeInputViewer();
    const auto tool = start(*picture);
    // Undoes the scroll and the zoom set above. A cell covers two by two pixels, and the 1 added
    // keeps the click inside it: cell (90, 29) is at client pixel (81, 39).
    const auto clientOf = [](Vec2i cell) { return Vec2i((cell.x - 50) * 2 + 1, (cell.y - 10) * 2 + 1); };

    tool->OnLButtonDown(Yx::MouseFlag::LeftButton, clientOf(Sky));
    tool->OnLButtonUp(0, clientOf(Sky));
    EXPECT_TRUE(documents(*scan).empty());
    EXPECT_TRUE(isRunning(*picture));

    // The document is expected after the press alone, with no release sent.
    tool->OnLButtonDown(Yx::MouseFlag::LeftButton, clientOf(Cell));
    const auto placed = documents(*scan);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_THAT(Vec3f(globalPositionOf(*placed[0])), IsNear(Vec3f(pointOf(Cell)), 1e-4f));
    // A document placed on a measured point names no cell; (-1, -1) stands for none. The quick
    // view test below shows the other case, where an empty cell is recorded.
    EXPECT_EQ(placed[0]->get(Yx::DocumentationObject::ScanPixel), Vec2i(-1, -1));
    EXPECT_EQ(model->getSelectionList(), Yx::SelectionList({placed[0]}));
    EXPECT_FALSE(isRunning(*picture));
    picture->destroyWindow();
}

class DocumentingInAQuickView : public DocumentingOnAScan {
protected:
    DocumentingInAQuickView() : DocumentingOnAScan(Yx::ViewerRole::QuickView) { model->setSelection({scan}); }

    void lookAtCell(Vec2i cell)
    {
        // The camera stands at the scanner and looks along the cell's direction, so a click in the
        // middle of the view falls on that cell.
        view.lookAt(Scanner, Scanner + Vec3d<double>(scan->getPointSet()->cellToDirection(cell)) * 5.0);
        view.frame();
    }
};

TEST_F(DocumentingInAQuickView, AClickOnAPointPutsOneThereAndIntoTheSkyOneOnThatCell)
{
    lookAtCell(Sky);
    start();
    click(Middle);
    const auto placed = documents(*scan);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0]->get(Yx::DocumentationObject::ScanPixel), Sky);
    const Vec3d<double> direction = globalPositionOf(*placed[0]) - Scanner;
    // An empty cell has no range of its own, so the document is put at the point set's display
    // distance along the direction of that cell.
    EXPECT_NEAR(direction.length(), scan->getPointSet()->getDisplayDistance(), 1e-6);
    EXPECT_THAT(Vec3f(direction.normalized()), IsNear(Vec3f(pointOf(Sky) - Scanner).normalized(), 0.01f));
    EXPECT_FALSE(isRunning(*view.host));

    // Placing the first document selected it, so the scan is selected again, as the constructor
    // left it.
    model->setSelection({scan});
    lookAtCell(Cell);
    start();
    click(Middle);
    ASSERT_EQ(documents(*scan).size(), 2u);
    EXPECT_THAT(Vec3f(globalPositionOf(*documents(*scan)[1])), IsNear(Vec3f(pointOf(Cell)), 1e-4f));
}

TEST(DocumentationTool, WorksInTheThreeKindsOfThreeDimensionalViewAndInThePictureOfAScan)
{
    using Yx::ViewerRole;
    using Yx::ViewerType;
    struct Viewer : Yx::BaseViewer {
        using BaseViewer::BaseViewer;
    };
    // Neither type nor role decides alone: Main works in a spatial view but not in a planar one,
    // and ScanImage the other way round.
    const std::tuple<ViewerType, ViewerRole, bool> kinds[] = {
        {ViewerType::Spatial, ViewerRole::Main, true},           {ViewerType::Spatial, ViewerRole::QuickView, true},
        {ViewerType::Spatial, ViewerRole::Correspondence, true}, {ViewerType::Planar, ViewerRole::ScanImage, true},
        {ViewerType::Planar, ViewerRole::Main, false},           {ViewerType::Spatial, ViewerRole::ScanImage, false},
    };
    for (const auto& [type, role, supported] : kinds)
        EXPECT_EQ(CreateDocumentationObjectHandler::staticIsViewerSupported(make<Viewer>(type, role, nullptr).get()),
                  supported)
            << int(type) << " " << int(role);
    // A null viewer is a valid question and gets the answer no.
    EXPECT_FALSE(CreateDocumentationObjectHandler::staticIsViewerSupported(nullptr));
}

} // namespace
} // namespace Yx3d
