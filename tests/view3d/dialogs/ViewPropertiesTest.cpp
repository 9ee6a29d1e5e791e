/*
 * Drives the properties dialog of a 3D view with clicks, typed text and slider moves, and checks
 * what reaches the view, the application settings and the defaults for new views. A test opens the
 * dialog on the fixture's scene, brings up a page with page() so that it is set up, and finds its
 * controls by resource name with in(). Some controls act at once, while others wait for Apply,
 * which is IDC_SET_3D. IDC_GET_3D reads the view's state into the dialog again, and IDC_INITIAL_3D
 * brings back the initial values. After a change of projection, Yx::SyncAll has to run before the
 * camera is looked at.
 */
#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/iRender3D.h"
#include "Renderer3D/postprocess/CoordinateColorizer.h"
#include "model/ClippingBox.h"
#include "points/ScanPointOctDataBase.h"
#include "points/scan/PtSetObject.h"
#include "storage/ImageIO.h"
#include "support/DialogFixture.h"
#include "support/MemoryCloud.h"
#include "support/TempFolder.h"
#include "ui/PropBase.h"
#include "ui/VisibilityPages.h"
#include "view3d/Strings.h"
#include "view3d/camera/Camera.h"
#include "view3d/dialogs/_3Dlg3DProperties.h"
#include "view3d/dialogs/_3Dlg3DViewProperties.h"
#include "view3d/dialogs/_3DlgColoring.h"
#include "view3d/dialogs/_3DlgScanPointsSettings.h"
#include "view3d/dialogs/_3DlgScanPointsSize.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"
#include "view3d/viewer/AllocScene.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include <gmock/gmock.h>

#include <cmath>
#include <fstream>
#include <future>
#include <thread>

namespace Yx3d {
namespace {

using testing::ElementsAre;

class ViewProperties : public DialogTest {
protected:
    // Makes a new dialog on each call. The scene, the view type and the visibility manager are set
    // before the window is shown, as the tests read the tabs and controls straight after.
    SmartPtr<_3Dlg3DProperties> open(_3Dlg3DProperties::VIEW_TYPE viewType = _3Dlg3DProperties::FullView)
    {
        auto dialog = create<_3Dlg3DProperties>("_3Dlg3DProperties");
        dialog->setObject(&view.scene());
        dialog->setViewType(viewType);
        dialog->setVisibilityManager(view.host->getVisibilityManager().get());
        dialog->showWindow();
        return dialog;
    }

    static std::vector<QString> tabs(const _3Dlg3DProperties& dialog)
    {
        std::vector<QString> texts;
        for (int index = 0; index < dialog.getSheet()->count(); ++index)
            texts.push_back(dialog.getSheet()->tabText(index));
        return texts;
    }

    /// Shows the page, so that it is set up, and returns it.
    template <class Page>
    static Page& page(const _3Dlg3DProperties& dialog)
    {
        Page* page = dialog.getSheet()->page<Page>();
        EXPECT_TRUE(page);
        dialog.getSheet()->setCurrentWidget(page);
        return *page;
    }

    // findChild searches all descendants, so the whole dialog can be passed in place of a page,
    // and the control need not be on the page that is shown. A wrong id or type is recorded as a
    // failure and gives null.
    template <class Control = QWidget>
    static Control* in(const QWidget& page, const char* id)
    {
        auto* control = page.findChild<Control*>(id);
        EXPECT_TRUE(control) << id;
        return control;
    }

    /// A check box or a radio button takes clicks only on its mark and its text, so it is clicked on its mark.
    static void click(const QWidget& parent, const char* id)
    {
        auto* button = in<QAbstractButton>(parent, id);
        const bool marked = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
        // The mark sits at the left edge, so the click goes 6 pixels in at half height. The centre
        // of a control that is wider than its text would lie beside the text and miss.
        const QPoint where = marked ? QPoint(6, button->height() / 2) : button->rect().center();
        QTest::mouseClick(button, Qt::LeftButton, {}, where);
    }

    // Gives a copy. A change to it reaches the view only through store().
    ScanPointSettings settings() const { return _3Models::context()->getScanPointSettings(&view.ogl()); }
    void store(const ScanPointSettings& settings) { _3Models::context()->setScanPointSettings(&view.ogl(), settings); }
    iRender3D& renderer() const { return *view.ogl().getRenderer3D(); }
};

TEST_F(ViewProperties, ShowsItsPagesInTheSheetsOrderLessThoseOfAReducedOrLockedView)
{
    const auto full = open();
    EXPECT_THAT(tabs(*full),
                ElementsAre("General", "View", "Scan Points", "Coloring", "Shading", "Layers", "Visualization"));
    EXPECT_TRUE(in(*full, "IDC_ORTHO")->isEnabled());

    const auto reduced = open(_3Dlg3DProperties::ReducedView);
    EXPECT_THAT(tabs(*reduced), ElementsAre("General", "Layers", "Visualization"));
    for (const char* id : {"IDC_ORTHO", "IDC_PERSPECTIVE", "IDC_STEREOSCOPIC_CHECK", "IDC_DEPTHSOURCE"})
        EXPECT_FALSE(in(*reduced, id)->isEnabled()) << id;
    // Reading, applying and exchanging the data have to work while the sheet lacks four of its
    // pages. Getting through the three calls is the check here.
    reduced->getValues();
    reduced->setValues();
    reduced->UpdateData(true);

    // Set before another dialog is opened, which then lacks General and Scan Points.
    app->set(Yx::AppInterface::ViewSettingsLocked, true);
    EXPECT_THAT(tabs(*open()), ElementsAre("View", "Coloring", "Shading", "Layers", "Visualization"));
}

/// The controls with a resource symbol that Tab reaches from the dialog on, in that order.
QStringList tabOrderOf(QWidget& dialog)
{
    QStringList ids;
    // The focus chain is a ring that also holds hidden widgets and the inner parts of Qt's own
    // controls, so it is walked until it comes back to the dialog and filtered on the way. Pages
    // that are not shown drop out by isVisibleTo. Disabled controls stay in, for isEnabled is not
    // asked.
    for (QWidget* widget = dialog.nextInFocusChain(); widget != &dialog; widget = widget->nextInFocusChain())
        if (widget->focusPolicy() != Qt::NoFocus && widget->isVisibleTo(&dialog) &&
            widget->objectName().startsWith("ID"))
            ids << widget->objectName();
    return ids;
}

TEST_F(ViewProperties, TabGoesFromTheSheetIntoTheShownPageAndThenAlongTheButtons)
{
    const QStringList buttons{"IDC_GET_3D", "IDC_SET_3D", "IDOK", "IDC_INITIAL_3D", "IDCANCEL"};
    const auto full = open();
    // Counted from 0 in the sheet's order, 5 is Layers.
    full->getSheet()->setCurrentIndex(5);
    EXPECT_EQ(tabOrderOf(*full),
              QStringList({"IDC_3DPROPERTIESPROPSHEET_AREA", "IDC_LAYER_LIST", "IDC_LAYER_NAME_LIST"}) + buttons);

    const auto reduced = open(_3Dlg3DProperties::ReducedView);
    const QStringList general = tabOrderOf(*reduced);
    // Two ids at the front and five buttons at the end make 7, so more than 7 means that the two
    // parts do not overlap and that the page has further controls between them.
    ASSERT_GT(general.size(), 7);
    EXPECT_EQ(general.mid(0, 2), QStringList({"IDC_3DPROPERTIESPROPSHEET_AREA", "IDC_PERSPECTIVE"}));
    EXPECT_EQ(general.mid(general.size() - 5), buttons);
}

TEST_F(ViewProperties, ApplyingGivesTheViewsLayersAndSwitchesToNewViewsToo)
{
    // Added before the dialog opens, so that the list of layers holds it.
    const int pipes = context->getLayerManager().addLayer("Pipes");
    const auto dialog = open();
    auto& layers = page<Yx::DlgLayer>(*dialog);
    const auto items = in<QListWidget>(layers, "IDC_LAYER_LIST")->findItems("Pipes", Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    items[0]->setCheckState(Qt::Unchecked);
    auto& visualisation = page<Yx::DlgVisualizationProperties>(*dialog);
    in<QCheckBox>(visualisation, "IDC_VIS_CAMERAS")->setChecked(true);
    // Until here only controls were changed. Apply writes both pages to the view's own visibility
    // manager and to the one for new views.
    click(*dialog, "IDC_SET_3D");

    const auto& own = view.host->getVisibilityManager();
    EXPECT_FALSE(own->getVisibility(pipes));
    EXPECT_TRUE(own->renderCameras());
    const auto forNewViews = context->getVisibilityManager3d();
    EXPECT_NE(forNewViews, own) << "a copy, which the view does not change later";
    EXPECT_FALSE(forNewViews->getVisibility(pipes));
    EXPECT_TRUE(forNewViews->renderCameras());
}

TEST_F(ViewProperties, ATopColourAndApplyPaintTheTopRowAndABottomColourIsWrittenOnce)
{
    const auto dialog = open();
    QColor offered(255, 0, 0);
    // The chooser holds a reference to the colour, so changing the variable changes what the next
    // click is given.
    Yx::setColorChooser([&](const QColor&) { return offered; });
    click(*dialog, "IDC_COLORBUTTON");
    offered = QColor(0, 0, 255);
    click(*dialog, "IDC_COLORBUTTON2");
    click(*dialog, "IDC_SET_3D");

    const Yx::Frame frame = view.frame();
    // Both ends and the middle of the row, since the whole width has to bear the colour.
    for (int x : {0, frame.size.x / 2, frame.size.x - 1}) {
        const Rgba8 top = frame.at(x, 0);
        EXPECT_NEAR(top.r, 255, 1) << x;
        EXPECT_NEAR(top.b, 0, 1) << x;
        const Rgba8 bottom = frame.at(x, frame.size.y - 1);
        EXPECT_NEAR(bottom.b, 255, 1) << x;
    }
    EXPECT_EQ(app->get(Yx::AppInterface::BackgroundTopColor), Vec3f(1, 0, 0));

    // Once written, the bottom colour is not written again by the next Apply.
    app->set(Yx::AppInterface::BackgroundBottomColor, {0.5f, 0.5f, 0.5f});
    // The grey was stored past the dialog, whose button still holds blue. Had this Apply written
    // the bottom colour again, the setting would read (0, 0, 1).
    click(*dialog, "IDC_SET_3D");
    EXPECT_EQ(app->get(Yx::AppInterface::BackgroundBottomColor), Vec3f(0.5f, 0.5f, 0.5f));
}

TEST_F(ViewProperties, OrthographicTurnsTheCameraAndInitialTurnsItBack)
{
    ASSERT_TRUE(isA<PerspCamera>(view.camera()));
    const auto dialog = open();
    click(*dialog, "IDC_PERSPECTIVE"); // the radio that reads "Orthographic"
    EXPECT_EQ(in<QRadioButton>(*dialog, "IDC_PERSPECTIVE")->text(), "Orthographic");
    click(*dialog, "IDC_SET_3D");
    Yx::SyncAll();
    EXPECT_EQ(view.scene().get(_3Root::CameraMode), _3Root::Orthographic);
    // The two projections have cameras of different types, so the switch replaces the camera
    // object. It is therefore asked from the view anew, because a pointer taken earlier would
    // still mean the old one.
    EXPECT_TRUE(isA<OrthoCamera>(view.camera()));

    click(*dialog, "IDC_INITIAL_3D");
    Yx::SyncAll();
    EXPECT_EQ(view.scene().get(_3Root::CameraMode), _3Root::Perspective);
    EXPECT_TRUE(isA<PerspCamera>(view.camera()));
    // The ids are crossed: IDC_ORTHO is the radio button of the perspective camera, as
    // IDC_PERSPECTIVE was that of the orthographic one.
    EXPECT_TRUE(in<QRadioButton>(*dialog, "IDC_ORTHO")->isChecked());
}

TEST_F(ViewProperties, EitherProjectionKeepsWhatLiesAtTheCentreOfOrbitsItsSize)
{
    // The default angle sees 4.5 wide at 3, so 12 wide at 8.
    {
        const auto camera = view.camera();
        // Held for the changes to the camera only, and given back at the end of the block before
        // the dialog opens.
        const AllocCamera lock(camera);
        camera->setWidth();
        // The eye stands 8 in front of the centre of orbits and looks straight at it, so the width
        // there is 4.5 / 3 * 8 = 12.
        camera->setCamPos({0, -8, 0});
        camera->setCamDir({0, 1, 0});
        camera->setRotCenter({0, 0, 0});
    }
    const auto dialog = open();
    click(*dialog, "IDC_PERSPECTIVE"); // the radio that reads "Orthographic"
    click(*dialog, "IDC_SET_3D");
    Yx::SyncAll();
    ASSERT_TRUE(isA<OrthoCamera>(view.camera()));
    EXPECT_NEAR(view.camera()->getWidth(8), 12, 1e-4);

    // Back in perspective, the default angle sees those 12 from 8 again.
    click(*dialog, "IDC_INITIAL_3D");
    Yx::SyncAll();
    const auto camera = view.camera();
    ASSERT_TRUE(isA<PerspCamera>(camera));
    // Measured from the camera that replaced the orthographic one, so a new camera placed at
    // another distance would show here.
    const float distance = (camera->getCamPos() - camera->getRotCenter()).length();
    EXPECT_NEAR(distance, 8, 1e-4);
    EXPECT_NEAR(camera->getWidth(distance), 12, 1e-4);
}

TEST_F(ViewProperties, TheDepthSliderShowsEachStepAsItsOwnAndWritesThousandthsOfIt)
{
    // A depth that lies on a step shows that step, though depth x 1000 in doubles lies a little above it.
    for (const auto& [depth, position] : {std::pair{0.036, 36}, {0.051, 51}, {0.0365, 37}, {0.15, 150}}) {
        view.ogl().setStereoscopicEyeSeparation(depth);
        const auto dialog = open();
        EXPECT_EQ(in<QSlider>(*dialog, "IDC_DEPTHSOURCE")->value(), position) << depth;
        // The slider is checked as it stands after opening, so each depth gets a dialog of its
        // own.
        dialog->closeWindow();
    }
    const auto dialog = open();
    // Moving the slider by itself is not the end of it: Apply writes 30 / 1000 = 0.03 to the
    // application settings and to the view.
    in<QSlider>(*dialog, "IDC_DEPTHSOURCE")->setValue(30);
    click(*dialog, "IDC_SET_3D");
    EXPECT_DOUBLE_EQ(app->get(Yx::AppInterface::StereoEyeSeparation), 0.03);
    EXPECT_DOUBLE_EQ(view.ogl().getStereoscopicEyeSeparation(), 0.03);
}

TEST_F(ViewProperties, AnEnvironmentMapThatDoesNotLoadIsReportedAndNotKept)
{
    const Yx::TempFolder folder;
    const auto broken = folder / "broken.png";
    // The stream is a temporary that is closed at the end of the statement, so the text is in the
    // file before the dialog tries to load it.
    std::ofstream(broken) << "no picture";
    const auto good = folder / "sky.png";
    ASSERT_EQ(Yx::ImageIO::saveImage(Yx::Image(4, 2, Yx::ImageFormat::Color), good), Result::Ok);

    const auto dialog = open();
    QString title;
    QString offered = QString::fromStdString(good.string());
    // Both variables are held by reference: the title comes out for the check below, and the file
    // offered can be changed before the next click.
    Yx::setFileChooser([&](const Yx::FileRequest& request) {
        title = request.title;
        return std::optional(offered);
    });
    click(*dialog, "IDC_ENVIRONMENT_MAP");
    click(*dialog, "IDC_SELECT_ENVIRONMENT_MAP");
    EXPECT_EQ(title, "Select environment map image");
    EXPECT_EQ(in<QLineEdit>(*dialog, "IDC_ENVIRONMENT_MAP_NAME")->text(), "sky.png");
    EXPECT_TRUE(user.told.empty());

    // The second choice has to fail without touching the first: one message is given, the field
    // keeps its name, and Apply further down stores the good file.
    offered = QString::fromStdString(broken.string());
    click(*dialog, "IDC_SELECT_ENVIRONMENT_MAP");
    EXPECT_THAT(user.told, ElementsAre(loadString(StringId::EnvironmentMapFailed)));
    EXPECT_EQ(in<QLineEdit>(*dialog, "IDC_ENVIRONMENT_MAP_NAME")->text(), "sky.png");

    click(*dialog, "IDC_SET_3D");
    EXPECT_EQ(app->get(Yx::AppInterface::EnvironmentMapFile), String(good.string()));
    EXPECT_TRUE(app->get(Yx::AppInterface::EnvironmentBackground));
    EXPECT_EQ(renderer().getBackgroundMode(), BackgroundMode::Environment);
}

TEST_F(ViewProperties, ColoringRefusesIncrementsBeyondItsRangeAndShowsFivePlaces)
{
    const auto dialog = open();
    auto& coloring = page<_3DlgColoring>(*dialog);
    in<QCheckBox>(coloring, "IDC_COORD_COLORING_DISCRETE_COLORS")->click();
    // Each pair gives the typed text and the increments in force after Apply. 1 and 51 lie just
    // outside 2 to 50, so the 7 from the first round stays, while 50 is still taken.
    for (const auto& [typed, stored] : {std::pair{"7", 7}, {"1", 7}, {"51", 7}, {"50", 50}}) {
        user.told.clear();
        in<QLineEdit>(coloring, "IDC_COORD_COLORING_DISCRETE_INTERVAL")->setText(typed);
        click(*dialog, "IDC_SET_3D");
        EXPECT_EQ(view.ogl().getCoordinateColorizer()->getCoding().discreteInterval, stored) << typed;
        // A refused text stays in the field, where it can be corrected.
        EXPECT_EQ(in<QLineEdit>(coloring, "IDC_COORD_COLORING_DISCRETE_INTERVAL")->text(), typed);
        // True for the rounds that were refused, in which 7 is still stored though something else
        // was typed.
        if (stored == 7 && std::string_view(typed) != "7")
            EXPECT_THAT(user.told, ElementsAre("Increments: please enter a whole number from 2 to 50.")) << typed;
        else
            EXPECT_TRUE(user.told.empty()) << typed;
    }
    // Changed past the dialog, so that getValues has to fetch the number: 1.234567 rounds to
    // 1.23457.
    view.ogl().getCoordinateColorizer()->edit([](ColorCoding& coding) { coding.x.max = 1.234567; });
    coloring.getValues();
    EXPECT_EQ(in<QLineEdit>(coloring, "IDC_COORD_COLORING_X_MAX")->text(), "1.23457");
}

TEST_F(ViewProperties, ARangeIsHighlightedWhileItIsEditedAndAppliedWhenItIsLeft)
{
    const auto dialog = open();
    auto& coloring = page<_3DlgColoring>(*dialog);
    // Qt gives a widget the focus only in the active window, and without it the highlight and the
    // leaving of a field could not be seen.
    QApplication::setActiveWindow(dialog.get());
    auto* edit = in<QLineEdit>(coloring, "IDC_COORD_COLORING_Z_MAX");
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(255, 255, 0));
    edit->setText("4.5");
    // Moving the focus on is what leaves Z Max. The 4.5 reaches the colouring by that alone,
    // without Apply.
    in<QLineEdit>(coloring, "IDC_COORD_COLORING_Z_MIN")->setFocus();
    EXPECT_EQ(view.ogl().getCoordinateColorizer()->getCoding().z.max, 4.5);
    EXPECT_NE(edit->palette().color(QPalette::Base), QColor(255, 255, 0));

    // A field that holds no number prompts once by its name, keeps the focus and changes nothing.
    auto* origin = in<QLineEdit>(coloring, "IDC_COORD_COLORING_Z_MIN");
    origin->setText("abc");
    // Tries to leave Z Min while it holds no number. The prompt comes, the focus goes back, and
    // the minimum stays at -10.
    edit->setFocus();
    EXPECT_THAT(user.told, ElementsAre("Z Min: please enter a number."));
    EXPECT_TRUE(origin->hasFocus());
    EXPECT_EQ(view.ogl().getCoordinateColorizer()->getCoding().z.min, -10);
}

TEST_F(ViewProperties, ATextThatIsNoNumberPromptsAndChangesNothing)
{
    const auto dialog = open();
    auto& coloring = page<_3DlgColoring>(*dialog);
    // Read before typing, as the value that has to survive a refused Apply. Here the text is
    // tested by the button and not by a change of focus.
    const double before = view.ogl().getCoordinateColorizer()->getCoding().y.min;
    in<QLineEdit>(coloring, "IDC_COORD_COLORING_Y_MIN")->setText("abc");
    click(*dialog, "IDC_SET_3D");
    EXPECT_THAT(user.told, ElementsAre("Y Min: please enter a number."));
    EXPECT_EQ(view.ogl().getCoordinateColorizer()->getCoding().y.min, before);
    EXPECT_EQ(in<QLineEdit>(coloring, "IDC_COORD_COLORING_Y_MIN")->text(), "abc");
}

TEST_F(ViewProperties, AClippingBoxTakenWithLocalCoordinatesIsFollowedWhenItMoves)
{
    const auto box = make<Yx::ClippingBox>();
    box->setName("Box A");
    add(box);
    ASSERT_TRUE(view.nodeOf(box));

    const auto dialog = open();
    auto& coloring = page<_3DlgColoring>(*dialog);
    auto* references = in<QComboBox>(coloring, "IDC_COORD_COLORING_REF_PNT");
    const int entry = references->findText("Box A");
    // findText gives -1 for a name that is missing, and 0 is the entry "Default", so a listed box
    // has to lie above 0.
    ASSERT_GT(entry, 0);
    EXPECT_EQ(references->itemText(0), "Default");
    EXPECT_EQ(references->itemText(references->count() - 1), "Custom");
    references->setCurrentIndex(entry);
    // A QComboBox emits activated only when the user picks an entry, not on setCurrentIndex, so
    // the test emits it itself.
    Q_EMIT references->activated(entry);
    auto* local = in<QCheckBox>(coloring, "IDC_COORD_COLORING_USE_LOCAL_TRAFO");
    ASSERT_TRUE(local->isEnabled());
    click(coloring, "IDC_COORD_COLORING_USE_LOCAL_TRAFO");
    EXPECT_TRUE(view.ogl().getCoordinateColorizer()->getCoding().hasClippingBox);
    EXPECT_FALSE(in(coloring, "IDC_COORD_COLORING_X_MIN")->isEnabled()) << "the box gives the ranges";

    // The box moves in the model and the dialog is not touched. The reference point follows to the
    // box's centre (3, 4, 5), and the range along X ends at 1, half of the edge of 2.
    box->setDTrafoOut(Mat4d<double>::fromAxes({2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {3, 4, 5}));
    const ColorCoding coding = view.ogl().getCoordinateColorizer()->getCoding();
    EXPECT_EQ(coding.referencePoint, Vec3f(3, 4, 5));
    EXPECT_EQ(coding.x.max, 1);
    EXPECT_EQ(coding.name, "Box A");
}

// The page is filled while this thread holds the model and another holds the view and waits for
// the model. If the page waited for the view, neither thread could go on.
TEST_F(ViewProperties, ColoringListsItsReferencesUnderTheModelLockWhileAViewIsBusy)
{
    const auto dialog = open();
    auto& coloring = page<_3DlgColoring>(*dialog);
    std::promise<void> viewTaken;
    // Declared outside the block, so that it is joined after the lock on the model is gone. Joined
    // inside, it would wait for that lock forever.
    std::thread busy;
    {
        const Yx::AllocMain lock;
        // The other thread holds the view and waits for the model, in the order that the locks go.
        busy = std::thread([&] {
            const AllocScene scene(&view.ogl(), AllocScene::getReadContext());
            viewTaken.set_value();
            const Yx::AllocMain model;
        });
        // Makes sure that the other thread has the view before the page is read. Otherwise the
        // page might run first and meet no busy view.
        viewTaken.get_future().wait();
        EXPECT_NO_THROW(coloring.getValues());
    }
    busy.join();
    EXPECT_EQ(in<QComboBox>(coloring, "IDC_COORD_COLORING_REF_PNT")->itemText(0), "Default");
}

TEST_F(ViewProperties, TheActiveClippingBoxesGiveTheRangesOfTheirUnion)
{
    const auto boxAt = [&](const Mat4d<double>& trafo, bool enabled) {
        const auto box = make<Yx::ClippingBox>();
        box->setDTrafoOut(trafo);
        box->enableClippingBox(enabled);
        add(box);
        return box;
    };
    const auto dialog = open();
    auto& coloring = page<_3DlgColoring>(*dialog);
    const auto coding = [&] { return view.ogl().getCoordinateColorizer()->getCoding(); };
    const ColorCoding before = coding();
    // The model holds no box yet, so the click has nothing to take a range from.
    click(coloring, "IDC_SET_RANGE_BY_CLIPPING_BOXES");
    EXPECT_EQ(coding().x.max, before.x.max) << "without an enabled box nothing changes";
    EXPECT_EQ(coding().name, before.name);

    // Edges of 2 at the origin and of 1 at x = 3: the union spans -1..3.5 along X and -1..1 across.
    boxAt(Mat4d<double>::scaling({2, 2, 2}), true);
    boxAt(Mat4d<double>::translation({3, 0, 0}), true);
    // This one is disabled. If it were counted, the union would reach 20.5 along each axis.
    boxAt(Mat4d<double>::translation({20, 20, 20}), false);
    click(coloring, "IDC_SET_RANGE_BY_CLIPPING_BOXES");
    const ColorCoding united = coding();
    // The union is 4.5 long along X. Its centre lies at (-1 + 3.5) / 2 = 1.25, and the range runs
    // half the length, 2.25, to either side of it.
    EXPECT_DOUBLE_EQ(united.x.max, 2.25);
    EXPECT_DOUBLE_EQ(united.x.min, -2.25);
    EXPECT_DOUBLE_EQ(united.y.max, 1);
    EXPECT_DOUBLE_EQ(united.z.min, -1);
    // The distance reaches from the centre to a corner, which is half the diagonal: the root of
    // 28.25 is about 5.315, so the maximum is about 2.658.
    EXPECT_NEAR(united.distance.max, std::sqrt(4.5 * 4.5 + 2 * 2 + 2 * 2) / 2, 1e-12);
    EXPECT_EQ(united.name, "_ACTIVE_CLIPBOXES_COORDCOLORING");
    EXPECT_FALSE(united.isFromCamera);
    EXPECT_EQ(in<QLineEdit>(coloring, "IDC_COORD_COLORING_X_MAX")->text(), "2.25");
    // The ranges lie about the union's centre, so that the colouring spans the boxes and no more.
    EXPECT_FLOAT_EQ(united.referencePoint.x, 1.25f);
    EXPECT_FLOAT_EQ(united.referencePoint.y, 0);
    EXPECT_FLOAT_EQ(united.referencePoint.z, 0);
    EXPECT_EQ(in<QLineEdit>(coloring, "IDC_COORD_COLORING_CUSTOM_X")->text(), "1.25");
}

TEST_F(ViewProperties, TheDefaultReferenceShowsTheCameraForDistancesAndATypedOriginIsTheCustomOne)
{
    // Set before the dialog opens, since the default reference shows the camera's position in this
    // mode.
    view.ogl().setCoordColoringPostProcessingMode(CoordColoringMode::Distance);
    const auto dialog = open();
    auto& coloring = page<_3DlgColoring>(*dialog);
    auto* references = in<QComboBox>(coloring, "IDC_COORD_COLORING_REF_PNT");
    EXPECT_EQ(references->currentText(), "Default");
    const Vec3f camera = view.camera()->getCamPos();
    const char* origin[] = {"IDC_COORD_COLORING_CUSTOM_X", "IDC_COORD_COLORING_CUSTOM_Y",
                            "IDC_COORD_COLORING_CUSTOM_Z"};
    for (int axis = 0; axis < 3; ++axis) {
        // The fields show rounded numbers, hence the tolerance. They are disabled because the
        // origin comes from the camera and is not typed.
        EXPECT_NEAR(in<QLineEdit>(coloring, origin[axis])->text().toDouble(), camera[axis], 1e-5) << axis;
        EXPECT_FALSE(in(coloring, origin[axis])->isEnabled());
    }

    // "Custom" is the last entry, after "Default" and whatever boxes the model has.
    const int custom = references->count() - 1;
    references->setCurrentIndex(custom);
    Q_EMIT references->activated(custom);
    for (int axis = 0; axis < 3; ++axis) {
        ASSERT_TRUE(in(coloring, origin[axis])->isEnabled());
        in<QLineEdit>(coloring, origin[axis])->setText(QString::number(axis + 1));
    }
    coloring.setValues();
    const ColorCoding coding = view.ogl().getCoordinateColorizer()->getCoding();
    EXPECT_EQ(coding.name, "_CUSTOM_COLORCODING");
    EXPECT_FALSE(coding.isFromCamera);
    // The origin is typed in the model's coordinates and stored less the translation of the
    // scene's parent. On the way back it is added again, so the field for Y still shows 2 below.
    EXPECT_EQ(coding.referencePoint, Vec3f(1, 2, 3) - Vec3f(view.scene().getParentTranslation()));
    EXPECT_EQ(references->currentText(), "Custom");
    EXPECT_EQ(in<QLineEdit>(coloring, origin[1])->text(), "2");
}

TEST_F(ViewProperties, ApplyLeavesTheColouringAloneUntilItsPageHasBeenShown)
{
    // Gives the view a custom colouring past the dialog. An Apply that wrote the controls of a
    // page that was never set up would replace it.
    view.ogl().getCoordinateColorizer()->edit([](ColorCoding& coding) {
        coding.isFromCamera = false;
        coding.name = ColorCoding::CustomName;
        coding.referencePoint = {1, 2, 3};
        coding.x = {-4, 4};
    });
    const auto dialog = open();
    click(*dialog, "IDC_SET_3D");
    const ColorCoding coding = view.ogl().getCoordinateColorizer()->getCoding();
    EXPECT_EQ(coding.name, ColorCoding::CustomName);
    EXPECT_EQ(coding.referencePoint, Vec3f(1, 2, 3));
    EXPECT_EQ(coding.x.max, 4);

    // Once shown, the page writes what it shows.
    auto& coloring = page<_3DlgColoring>(*dialog);
    EXPECT_EQ(in<QComboBox>(coloring, "IDC_COORD_COLORING_REF_PNT")->currentText(), "Custom");
    in<QLineEdit>(coloring, "IDC_COORD_COLORING_X_MAX")->setText("6");
    click(*dialog, "IDC_SET_3D");
    EXPECT_EQ(view.ogl().getCoordinateColorizer()->getCoding().x.max, 6);
    EXPECT_EQ(view.ogl().getCoordinateColorizer()->getCoding().referencePoint, Vec3f(1, 2, 3));
}

TEST_F(ViewProperties, ScanPointSizesFollowTheSliderAndColoursTheirEntries)
{
    const auto dialog = open();
    auto& scanPoints = page<_3DlgScanPointsSize>(*dialog);
    click(scanPoints, "IDC_ADAPTIVE_OPTN");

    EXPECT_EQ(settings().pointSizeMode, PointSizeMode::Physical);
    auto* slider = in<QSlider>(scanPoints, "IDC_PTSIZE_SLIDER");
    // A step of the slider is half a millimetre, so 40 gives 20 mm or 0.02 m, and 1 gives 0.0005
    // m. Each move takes effect at once, without Apply.
    for (const auto& [position, metres] : {std::pair{40, 0.02f}, {1, 0.0005f}}) {
        slider->setValue(position);
        EXPECT_FLOAT_EQ(settings().physicalPointSize, metres) << position;
    }
    EXPECT_EQ(in<QLineEdit>(scanPoints, "IDC_PTSIZE_TXTBOX")->text(), "0.50");
    EXPECT_EQ(in<QLabel>(scanPoints, "IDC_PTSIZE_VAL_TXT")->text(), "[mm]");

    // "Get" shows a size that the view was given meanwhile, in the box and on the slider.
    ScanPointSettings changed = settings();
    changed.physicalPointSize = 0.01f;
    store(changed);
    // The 0.01 m stored past the dialog has to appear as 10.00 mm in the box and as 20 steps of
    // half a millimetre on the slider.
    click(*dialog, "IDC_GET_3D");
    EXPECT_EQ(in<QLineEdit>(scanPoints, "IDC_PTSIZE_TXTBOX")->text(), "10.00");
    EXPECT_EQ(slider->value(), 20);

    auto* colors = in<QComboBox>(scanPoints, "IDC_SCANCOLORCOMBO");
    ASSERT_EQ(colors->count(), 5);
    // A known start for the first case, where White is expected with the mode still at
    // ColorPerScan. The other two cases each expect another mode.
    view.scene().set(_3Root::ColorMode, _3Root::ColorPerScan);
    const struct {
        const char* entry;
        PointColorMode mode;
        int rootColorMode;
    } cases[] = {{"White", PointColorMode::White, _3Root::ColorPerScan},
                 {"Unique for Clusters", PointColorMode::PerCluster, _3Root::ColorPerGroup},
                 {"Measured Value", PointColorMode::Measured, _3Root::NoScanColors}};
    // Both the settings of the view and the colour mode of the scene's root are checked, as one
    // entry of the list governs the two.
    for (const auto& [entry, mode, rootColorMode] : cases) {
        const int index = colors->findText(entry);
        colors->setCurrentIndex(index);
        Q_EMIT colors->activated(index);
        EXPECT_EQ(settings().forcedColorMode, mode) << entry;
        EXPECT_EQ(view.scene().get(_3Root::ColorMode), rootColorMode) << entry;
    }
}

TEST_F(ViewProperties, TheFootprintsOfScanPointsFollowTheFixedSize)
{
    const Yx::TempFolder cache;
    // Set before the cloud is made, so that files cached under this path go to the temporary
    // folder. The 1 replaces a value that is already there.
    setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
    app->pc2().set(Yx::PC2Settings::ScalingMode, 0);
    view.host->getVisibilityManager()->setPositionsVisible(false);
    // Twenty-five points half a metre apart, facing the camera, so that no two footprints meet.
    Yx::MemoryCloud cloud;
    // Five by five points from (-1, 0, -1) to (1, 0, 1), seen from 4 in front of them.
    cloud.addWall({-1, 0, -1}, {0.5, 0, 0}, {0, 0, 0.5}, 5, {255, 255, 255});
    const auto scan = make<Yx::PtSetObject>();
    scan->setOwnDataBase(make<Yx::ScanPointOctDataBase>(Yx::ScanPointOctDataBase::Kind::Scan, cloud.octree()));
    add(scan);
    view.lookAt({0, -4, 0});

    const auto dialog = open();
    auto& scanPoints = page<_3DlgScanPointsSize>(*dialog);
    click(scanPoints, "IDC_FIXED_OPTN");
    const auto litPixels = [&](int size) {
        in<QSlider>(scanPoints, "IDC_PTSIZE_SLIDER")->setValue(size);
        const Yx::Frame frame = view.frame();
        // The points are white, so a pixel counts as lit when its red is above half.
        return std::ranges::count_if(frame.pixels, [](Rgba8 pixel) { return pixel.r > 128; });
    };
    // Squares of 2 and 8 pixels would cover 25 * 4 = 100 and 25 * 64 = 1600 pixels. The limits of
    // 50, 1000 and a ratio of 8 leave room for footprints that are not full squares. The larger
    // size is set last, which the final check relies on.
    const auto small = litPixels(2), large = litPixels(8);
    EXPECT_GE(small, 25 * 2);
    EXPECT_GT(large, 25 * 40) << "a point of 8 pixels covers about 16 times the area of one of 2";
    EXPECT_GT(double(large) / double(small), 8.0);
    EXPECT_EQ(settings().pointSize, 8);
}

TEST_F(ViewProperties, AStoredFixedSizeOutOfRangeBecomesTheDefault)
{
    ScanPointSettings stored = settings();
    stored.pointSizeMode = PointSizeMode::Fixed;
    stored.pointSize = 11;
    stored.forcedColorMode = PointColorMode(7);
    store(stored);
    const auto dialog = open();
    // Showing the page is enough to replace the 11 by 2, in the view and in the application
    // settings. Apply is not clicked.
    auto& scanPoints = page<_3DlgScanPointsSize>(*dialog);
    EXPECT_EQ(settings().pointSize, 2);
    EXPECT_EQ(in<QLineEdit>(scanPoints, "IDC_PTSIZE_TXTBOX")->text(), "2");
    EXPECT_EQ(in<QLabel>(scanPoints, "IDC_PTSIZE_VAL_TXT")->text(), "[px]");
    EXPECT_EQ(app->get(Yx::AppInterface::PointSize), 2);
}

TEST_F(ViewProperties, ShadingInitialGivesStrengthThreeOnPoints)
{
    const auto dialog = open();
    Draw3dInfo& info = *view.ogl().getDraw3dInfo();
    // Set before the page is shown, so that it has to pick up both switches and check the radio
    // button for meshes and points together.
    info.setOcclusionStrength(5);
    info.setApplyOcclusionToMeshes(true);
    info.setApplyOcclusionToPoints(true);
    auto& shading = page<_3DlgShading>(*dialog);
    EXPECT_TRUE(in<QRadioButton>(shading, "IDC_OCCLUSION_APPLY_TO_MESH_AND_POINTS")->isChecked());
    // Takes effect at once: the points lose their occlusion without Apply.
    click(shading, "IDC_OCCLUSION_APPLY_TO_MESHES");
    EXPECT_FALSE(info.getApplyOcclusionToPoints());

    click(*dialog, "IDC_INITIAL_3D");
    EXPECT_EQ(info.getOcclusionStrength(), 3);
    EXPECT_EQ(in<QSlider>(shading, "IDC_OCCLUSION_STRENGTH")->value(), 3);
    EXPECT_TRUE(in<QRadioButton>(shading, "IDC_OCCLUSION_APPLY_TO_POINTS")->isChecked());
}

TEST(ViewPageLaws, QualityAndTransparencyPositionsReadBackAsThemselves)
{
    using Page = _3DlgScanPointsSettings;
    // The ends of the slider lie six steps and a factor of 64 apart. Reading back only works while
    // each position has a count of its own, which the loop checks for all seven.
    EXPECT_EQ(Page::movingPointCount(-3), 250'000);
    EXPECT_EQ(Page::movingPointCount(3), 16'000'000);
    for (int position = -3; position <= 3; ++position)
        EXPECT_EQ(Page::qualityPosition(Page::movingPointCount(position)), position);
    // A count of 0 or below reads back as the highest position.
    EXPECT_EQ(Page::qualityPosition(-1), 3);
    EXPECT_EQ(Page::qualityPosition(0), 3);
    EXPECT_FLOAT_EQ(Page::transparency(0), 1);
    // The two ends mirror each other: 4 at -5 and a quarter at 5, with 1 in the middle.
    EXPECT_FLOAT_EQ(Page::transparency(-5), 4);
    EXPECT_FLOAT_EQ(Page::transparency(5), 0.25f);
    for (int position = -5; position <= 5; ++position)
        EXPECT_EQ(Page::transparencyPosition(Page::transparency(position)), position);
}

TEST_F(ViewProperties, TheViewPageSetsThePointBudgetAndKeepsGapFillingAndClearViewApart)
{
    const auto dialog = open();
    auto& viewPage = page<_3DlgScanPointsSettings>(*dialog);
    auto* quality = in<QSlider>(viewPage, "IDC_MOVEMENT_QUALITY");
    quality->setValue(-3);
    // The smallest budget goes with a minimum of 25'000 points for a frame, a tenth of it.
    EXPECT_EQ(settings().pointBudget, 250'000);
    EXPECT_EQ(app->get(Yx::AppInterface::MinPointsPerFrame), 25'000);
    EXPECT_TRUE(settings().pointBudgetEnabled);
    quality->setValue(3);
    EXPECT_EQ(settings().pointBudget, 16'000'000);
    // At the top position the number is still stored, but the budget is switched off.
    EXPECT_FALSE(settings().pointBudgetEnabled);

    click(viewPage, "IDC_GAPFILLSHADER");
    EXPECT_TRUE(renderer().isGapFilling());
    // Each of the two effects switches the other off, in the check boxes as well as in the view.
    // The clicks go from one to the other and back, so that both directions are tried.
    click(viewPage, "IDC_TOMOGRAPH");
    EXPECT_FALSE(in<QCheckBox>(viewPage, "IDC_GAPFILLSHADER")->isChecked());
    EXPECT_TRUE(settings().clearViewOn);
    EXPECT_FALSE(renderer().isGapFilling());
    click(viewPage, "IDC_GAPFILLSHADER");
    EXPECT_FALSE(in<QCheckBox>(viewPage, "IDC_TOMOGRAPH")->isChecked());
    EXPECT_FALSE(settings().clearViewOn);
    EXPECT_TRUE(app->get(Yx::AppInterface::GapFilling));
    EXPECT_EQ(app->get(Yx::AppInterface::ClearView), 0);
}

TEST_F(ViewProperties, WithSetting163TheEffectSwitchesAreNotStored)
{
    // Set before the dialog opens. The clicks then change the renderer as usual, but the
    // application settings keep gap filling off and the level at 0.
    app->set(Yx::AppInterface::ViewSettingsLocked, true);
    const auto dialog = open();
    auto& viewPage = page<_3DlgScanPointsSettings>(*dialog);
    click(viewPage, "IDC_GAPFILLSHADER");
    click(viewPage, "IDC_RADIO_SUB_2");
    EXPECT_TRUE(renderer().isGapFilling());
    // The level is one less than the number on the button: 2 gives 1, as 3 gives 2 and 4 gives 3
    // in the test of the wide view.
    EXPECT_EQ(renderer().getSuperSamplingLevel(), 1);
    EXPECT_FALSE(app->get(Yx::AppInterface::GapFilling));
    EXPECT_EQ(app->get(Yx::AppInterface::SuperSamplingLevel), 0);
    EXPECT_EQ(app->get(Yx::AppInterface::ClearView), 0);
}

/// A viewer that counts how often it is asked to take stereo images over.
class StereoViewer : public ModelView {
public:
    explicit StereoViewer(SmartPtr<Yx::Surface> surface) : ModelView(std::move(surface), Yx::ViewerRole::Main)
    {
        start();
    }
    void handOverStereo() override { ++handOvers; }
    int handOvers = 0;
};

TEST_F(ViewProperties, EnablingStereoIsLoggedAndHandedToTheViewersThatShowIt)
{
    const SmartPtr<StereoViewer> stereoViewer = new StereoViewer(make<Yx::OffscreenSurface>(Vec2i{64, 48}));
    // This viewer has to be in stereo before Apply, because only viewers that show stereo are
    // handed the images.
    stereoViewer->ogl().setInStereoscopicMode(true);
    const auto dialog = open();
    in<QCheckBox>(*dialog, "IDC_STEREOSCOPIC_CHECK")->setChecked(true);
    in<QSlider>(*dialog, "IDC_DEPTHSOURCE")->setValue(40);
    click(*dialog, "IDC_SET_3D");
    EXPECT_TRUE(view.ogl().getInStereoscopicMode());
    EXPECT_DOUBLE_EQ(view.ogl().getStereoscopicEyeSeparation(), 0.04);
    EXPECT_TRUE(app->get(Yx::AppInterface::StereoMode));
    EXPECT_EQ(countLogged("stereoEnabled {}"), 1u);
    EXPECT_EQ(stereoViewer->handOvers, 1);

    // Both views leave stereo before the second Apply. Switching off adds neither a log entry nor
    // a hand-over, so both counts stay at 1.
    in<QCheckBox>(*dialog, "IDC_STEREOSCOPIC_CHECK")->setChecked(false);
    stereoViewer->ogl().setInStereoscopicMode(false);
    click(*dialog, "IDC_SET_3D");
    EXPECT_FALSE(view.ogl().getInStereoscopicMode());
    EXPECT_EQ(countLogged("stereoEnabled"), 1u);
    EXPECT_EQ(stereoViewer->handOvers, 1);
    // Outstanding work is finished before the window is destroyed, and that happens before the
    // last pointer to the viewer goes.
    Yx::SyncAll();
    stereoViewer->destroyWindow();
}

/// Wide enough that four samples along each side pass the viewport limit, and three do not.
class WideViewProperties : public ViewProperties {
protected:
    // Four samples along each side need 8400 pixels across, and three need 6300. The height of 16
    // keeps the images small.
    TestView wide{{2100, 16}};
    WideViewProperties() { wide.host->makeActive(); }
};

TEST_F(WideViewProperties, SupersamplingBeyondTheViewportLimitAsksAndNoKeepsThePreviousChoice)
{
    // Built by hand, since open() would put the dialog on the fixture's ordinary view and not on
    // the wide one.
    auto dialog = create<_3Dlg3DProperties>("_3Dlg3DProperties");
    dialog->setObject(&wide.scene());
    dialog->showWindow();
    auto& viewPage = page<_3DlgScanPointsSettings>(*dialog);
    iRender3D& wideRenderer = *wide.ogl().getRenderer3D();
    click(viewPage, "IDC_RADIO_SUB_3");
    EXPECT_TRUE(user.asked.empty());
    EXPECT_EQ(wideRenderer.getSuperSamplingLevel(), 2);

    // On "No" the level stays at 2, and the check mark has to go back to the third button, which
    // the click had taken it from.
    user.answer = false;
    click(viewPage, "IDC_RADIO_SUB_4");
    EXPECT_THAT(user.asked, ElementsAre(loadString(StringId::LowMemoryForSuperSampling)));
    EXPECT_EQ(wideRenderer.getSuperSamplingLevel(), 2);
    EXPECT_TRUE(in<QRadioButton>(viewPage, "IDC_RADIO_SUB_3")->isChecked());

    user.answer = true;
    // The same choice again, which counts as a new one because the mark went back. Now the answer
    // is yes, and the level rises to 3.
    click(viewPage, "IDC_RADIO_SUB_4");
    EXPECT_EQ(wideRenderer.getSuperSamplingLevel(), 3);
}

} // namespace
} // namespace Yx3d
