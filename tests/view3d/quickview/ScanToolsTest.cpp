/*
 * Drives the quick view's mouse and keyboard tools on scans of synthetic rooms and checks the
 * resulting objects, rendered frames, status texts and questions. A test usually opens a room,
 * installs a tool with use(), sends it events through click() and tap(), and then looks at the
 * model, the offscreen surface and the recorder that stands in for the application. Pixels are
 * computed from directions with the current camera, so the view has to be aimed before they are
 * asked for. Time comes from a manual clock, and work that a tool starts on other threads has to
 * be awaited with settle() before its effects are read.
 */
#include "QuickViewFixture.h"
#include "Recorder.h"
#include "base/Log.h"
#include "model/Command.h"
#include "model/Functors.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "model/Timer.h"
#include "points/scan/PtSetObject.h"
#include "storage/ModelStorage.h"
#include "support/ScanPoints.h"
#include "view3d/Strings.h"
#include "view3d/annotation/_3MeasureObject.h"
#include "view3d/interaction/CameraHandlers.h"
#include "view3d/quickview/_3QuickviewIdentifyHandlers.h"
#include "window/InputState.h"
#include "window/Keys.h"

namespace Yx3d {
namespace {

using Point = Vec3d<double>;

/// A round room like the landmark room, whose white walls the lamps have tinted warm.
class TintedRoom : public Yx::ScanSource {
public:
    // The channels lie up to 60 apart, far beyond the tolerance of 4 in the isGrey checks below,
    // so the tint cannot pass for neutral. Their mean, (240 + 220 + 180) / 3 or about 213.3, is
    // the brightness that a balance has to keep.
    static constexpr Rgb8 Tinted{240, 220, 180};

    TintedRoom() : ScanSource({"Tinted", 360, 120, {}}) {}
    void read(const Sink& sink) const override
    {
        std::vector<Yx::ScanPt> cells;
        for (int column = 0; column < 360; ++column)
            for (int row = 0; row < 120; ++row) {
                // One cell covers one degree and its ray goes through the middle. Azimuth falls as
                // the column grows: column 0 looks at 359.5 degrees, column 270 at 89.5. Elevation
                // falls with the row: row 0 looks at 59.5 degrees, row 60 at -0.5. Tests that name
                // cells by number rely on this mapping.
                const Vec3f ray = Landmark{360.0 * (1 - (column + 0.5) / 360), 60.0 - (row + 0.5), {}}.direction();
                cells.push_back(Yx::ScanPt::withColor(ray * 4.0f, Tinted));
            }
        sink(0, cells);
    }
    std::string identity() const override { return "tinted room"; }
};

/// Somebody in a quick view of a room, a quarter turn away from the scan's seam.
class ScanTools : public QuickViewTest {
protected:
    // In the tinted room this is the border between column 269, centred on 90.5 degrees, and
    // column 270, centred on 89.5. Azimuths given to pixelToward() count from here.
    static constexpr double Ahead = 90;

    ScanTools() : QuickViewTest(make<RecordingApp>())
    {
        // The folder is a member, so it exists before this body runs, and the variable is set
        // before a test imports its first scan. It applies to the whole process, and the final 1
        // replaces an earlier value, so a later fixture points it at its own folder.
        setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
        // The cast holds because the initializer above passes a RecordingApp to the base. The
        // pointer is a second, non-owning way to the same object, for the recorded lists that the
        // base type does not have.
        recorder = static_cast<RecordingApp*>(app.get());
    }

    void open(SmartPtr<Yx::PtSetObject> room)
    {
        // The scan is stored first because the quick view is opened on the member and the other
        // helpers read it from there. The camera is turned before the frame is drawn, so that
        // pixelToward() called after this works with the final direction.
        scan = std::move(room);
        openQuickView(*scan);
        view->makeActive();
        look(Ahead, 0);
        restingFrame();
    }
    // Writes the room to a PTX file and reads it back through the importer, so the tests work on a
    // scan as a user would have it. Repeated calls write to the same path. No octree is built
    // unless the options ask for one; tests of 3D views ask for it.
    SmartPtr<Yx::PtSetObject> importTintedRoom(Yx::ScanImportOptions options = {.octree = Yx::OctreeKind::None})
    {
        const auto file = folder.path() / "tinted.ptx";
        Yx::writePtx(file, {std::make_shared<TintedRoom>()});
        return Yx::importPtx(*context, file, options)->collect<Yx::PtSetObject>().front();
    }
    /// A 3D view of the model from the room's scanner, towards the point of a cell next to +x, with the scan selected.
    SmartPtr<ModelView> openMainViewOf(const SmartPtr<Yx::PtSetObject>& room)
    {
        scan = room;
        model->setSelection({scan});
        // With 200 by 150 pixels the middle is (100, 75), the pixel that whiteBalanceWithAClick()
        // clicks and middleOf() reads. Change the size and both have to follow.
        mainSurface = make<Yx::OffscreenSurface>(Vec2i(200, 150));
        auto main = ModelView::open(mainSurface, Yx::ViewerRole::Main);
        // Azimuth -0.5 is the same as 359.5 and elevation 0.5 belongs to row 59, so the camera
        // aims exactly at the centre of the cell in column 0, row 59. The middle pixel then shows
        // a scanned point and not a gap between two.
        main->lookAt({0, 0, 0}, Vec3d<double>(Landmark{-0.5, 0.5, {}}.direction() * 4.0f));
        Yx::SyncAll();
        EXPECT_TRUE(main->waitUntilRefined());
        main->makeActive();
        return main;
    }
    /// A click in the middle of the view with a tool of its own.
    static void whiteBalanceWithAClick(ModelView& main, Yx::ManualClock& clock)
    {
        auto handler = make<QuickviewManualWhiteBalancingHandler>();
        handler->setTemporary(true);
        main.setEventHandler(handler);
        handler->OnLButtonDown(Yx::MouseFlag::LeftButton, {100, 75});
        handler->OnLButtonUp(0, {100, 75});
        clock.advance(0.2);
    }
    Rgba8 middleOf(ModelView& main) const
    {
        // The frame is read after refinement has finished, since an earlier one could still lack
        // points or show old colours.
        EXPECT_TRUE(main.waitUntilRefined());
        return mainSurface->getFrame().at(100, 75);
    }

    template <class Handler, class... Args>
    Handler& use(Args&&... args)
    {
        // After this returns, the view holds the handler and the caller has just a reference. A
        // test that calls into a tool after it may have ended has to keep a SmartPtr of its own.
        auto handler = make<Handler>(std::forward<Args>(args)...);
        handler->setTemporary(true);
        view->setEventHandler(handler);
        return *handler;
    }
    // Looks the handler up at the moment of the call. Once a tool has ended, events sent through
    // this go to whatever the view has installed since.
    Yx::EventHandler& tool() const { return *view->getEventHandler(); }

    Vec2i pixelToward(double azimuth, double elevation) const
    {
        // The azimuth is relative to Ahead, so (0, 0) is the middle of the view as open() leaves
        // it. From a camera at the scanner the distance along the ray does not change the pixel,
        // which is why the factor 2 need not match the wall.
        const Vec2i size = surface->getSize();
        const Vec3f window = view->camera()->fromWorldToClipSpace(
            Landmark{Ahead + azimuth, elevation, {}}.direction() * 2.0f, size.x, size.y);
        // Window coordinates count y from the bottom, mouse positions from the top. In a window
        // 150 high, a projected y of 100 becomes mouse y 50.
        return {int(std::lround(window.x)), size.y - int(std::lround(window.y))};
    }
    /// The point of the cell that the tool sees under a pixel.
    Vec3f pointUnder(Vec2i pixel) const
    {
        const auto grid = scan->getPointSet();
        // The cast is unchecked: the current handler has to be a quick view selection tool, so
        // this must be called while such a tool is installed, not after it has ended.
        const Vec2i cell = static_cast<BaseQuickviewSelectionHandler&>(tool()).viewPosToScanPos2d(pixel);
        const Yx::PtDataAccessLock lock(grid->getAccess(), Yx::PtDataAccessLock::Strategy::Wait);
        // The pixel has to show a scanned cell, because hitTest() gives NoPoint for an empty one.
        // The position is in the scan's own coordinates, without the place where its station
        // stands.
        return grid->getScanPt(grid->hitTest(cell)).position;
    }
    void click(Vec2i pixel)
    {
        // The tool is asked for anew before each of the three events, since a press may end it and
        // the release then belongs to its successor. The cursor is moved first, as a real mouse
        // would arrive before pressing.
        tool().OnMouseMove(0, pixel);
        tool().OnLButtonDown(Yx::MouseFlag::LeftButton, pixel);
        tool().OnLButtonUp(0, pixel);
        // Time stands still unless it is advanced, so without this step successive clicks would
        // carry the same time. Timers due within the 0.2 seconds can run here too.
        clock.advance(0.2);
    }
    void tap(unsigned key)
    {
        // A key such as Escape can end the tool on the way down, and the key release then reaches
        // the handler that took its place.
        tool().OnKeyDown(key, false);
        tool().OnKeyUp(key);
    }
    /// Until the tool's threads are done and what they posted to the UI thread has run.
    void settle()
    {
        Yx::SyncAll();
        app->processMessages();
    }

    Yx::TempFolder cache; ///< Of the scans' octrees.
    Yx::ManualClock clock;
    SmartPtr<Yx::OffscreenSurface> mainSurface;
    RecordingApp* recorder = nullptr;
    SmartPtr<Yx::PtSetObject> scan;
};

TEST_F(ScanTools, TwoClicksMeasureTheTrueDistanceAndHomeClosesALoop)
{
    open(importRoom());
    auto& measure = use<QuickviewMeasureLineHandler>();
    click(pixelToward(10, 0));
    // The same place clicked again adds no point, so no segment of length zero arises. One point
    // is not yet a measurement, and no object exists before the second distinct point.
    click(pixelToward(10, 0));
    EXPECT_EQ(measure.getPoints().size(), 1u);
    EXPECT_FALSE(measure.getMeasureObject());
    click(pixelToward(-10, 5));
    const auto measurement = measure.getMeasureObject();
    ASSERT_TRUE(measurement);
    EXPECT_EQ(model->collect<Yx::MeasureObject>().size(), 1u);
    // The expected length comes from the grid cells under the same two pixels, so it does not
    // depend on where inside a cell the click fell. The rounded check after it guards against both
    // sides being wrong together: the exact chord for these directions is about 1.43.
    EXPECT_NEAR(measurement->get(Yx::MeasureObject::Distance),
                (pointUnder(pixelToward(10, 0)) - pointUnder(pixelToward(-10, 5))).length(), 1e-4);
    // On the room's wall of radius 4, 20 degrees apart across and 5 up.
    EXPECT_NEAR(measurement->get(Yx::MeasureObject::Distance), 1.5, 0.1);

    click(pixelToward(-10, -5));
    // Home appends the first point once more and finishes: three clicked points become four, the
    // last equal to the first. The tool then lets go of the object while the model keeps it.
    tap(Yx::Key::Home);
    EXPECT_FALSE(measure.getMeasureObject());
    ASSERT_EQ(model->collect<Yx::MeasureObject>().size(), 1u);
    EXPECT_EQ(measurement->getGlobalPoints().size(), 4u);
    EXPECT_EQ(measurement->getGlobalPoints().front(), measurement->getGlobalPoints().back());
}

TEST_F(ScanTools, AMeasurementIsDrawnOnThePointsClickedWhereverTheStationStands)
{
    // Far from the origin in all three axes, so that mixing up scan and model coordinates shows as
    // an error of metres.
    const Point station{10, 1.5, 1.6};
    open(importRoom({360, 120}, LandmarkRoom::Wall, {}, station));
    auto& measure = use<QuickviewMeasureLineHandler>();
    const std::vector<Vec2i> clicked{pixelToward(10, 0), pixelToward(-10, 5)};
    std::vector<Vec3f> measured;
    for (const Vec2i pixel : clicked) {
        measured.push_back(pointUnder(pixel));
        click(pixel);
    }
    const auto measurement = measure.getMeasureObject();
    ASSERT_TRUE(measurement);
    const auto global = measurement->getGlobalPoints();
    ASSERT_EQ(global.size(), 2u);
    // What pointUnder() returned is relative to the scanner. This station is moved but not turned,
    // so adding its position gives the model coordinates that the measurement stores.
    for (size_t i = 0; i < 2; ++i)
        EXPECT_LT((global[i] - (Point(measured[i]) + station)).length(), 1e-5) << i;

    restingFrame();
    const auto nodes = view->scene().collect<_3MeasureObject>();
    ASSERT_EQ(nodes.size(), 1u);
    const std::vector<Vec3f> drawn = nodes[0]->getMeasurePoints();
    ASSERT_EQ(drawn.size(), 2u);
    // A cell's point lies in its middle, up to half a degree from the click: two pixels here.
    const float cellPixels = 3;
    const Vec2i size = surface->getSize();
    for (size_t i = 0; i < 2; ++i) {
        // The drawn points go through the same camera as the clicked directions, and its world has
        // the scanner at the origin. Points drawn with the station still added would land far from
        // the clicked pixels.
        const Vec3f window = view->camera()->fromWorldToClipSpace(drawn[i], size.x, size.y);
        EXPECT_NEAR(window.x, clicked[i].x, cellPixels) << i;
        EXPECT_NEAR(size.y - window.y, clicked[i].y, cellPixels) << i;
    }
}

TEST_F(ScanTools, AFinishedMeasurementStaysDrawnInTheQuickViewItWasMadeInButOneOfTheWholeModelDoesNot)
{
    open(importRoom());
    auto ofTheModel = make<Yx::MeasureObject>();
    ofTheModel->setSimplePolygon3d(
        {Landmark{Ahead, -5, {}}.direction() * 4.0f, Landmark{Ahead, 5, {}}.direction() * 4.0f});
    ofTheModel->setFinished(true);
    ASSERT_TRUE(ofTheModel->attachToModel());
    use<QuickviewMeasureLineHandler>();
    for (const Vec2i pixel : {pixelToward(10, 0), pixelToward(-10, 5)})
        click(pixel);
    tap(Yx::Key::Return);

    save(restingFrame(), "finished-measurement.png");
    const auto nodes = view->scene().collect<_3MeasureObject>();
    ASSERT_EQ(nodes.size(), 2u);
    for (const auto& node : nodes) {
        // Both objects have a node in the scene. The difference is in the points that the node
        // gets to draw: two for the measurement made with this view's tool, none for the one
        // attached directly to the model.
        const bool madeHere = node->getCorrespondingYXObject() != ofTheModel;
        EXPECT_EQ(node->getMeasurePoints().size(), madeHere ? 2u : 0u) << "made here: " << madeHere;
    }
}

TEST_F(ScanTools, EachToolSaysInTheStatusBarWhatItWaitsFor)
{
    open(importRoom());
    const auto plane = make<Yx::Plane>();
    model->addChild(plane);
    // Activation is announced by hand, and the newest status text is taken as the prompt. With
    // nothing recorded it returns an empty string, which fails the comparison instead of reading
    // the back of an empty vector.
    const auto prompt = [&](Yx::EventHandler& tool) {
        tool.informActivated(true);
        return recorder->statusTexts.empty() ? std::string() : recorder->statusTexts.back().utf8();
    };
    // Each prompt begins with the tool's name as the menu gives it, and goes on in lower case. Those that the tools
    // have always shown keep their words.
    enum Words { OwnWords, KeptWords };
    // The tools are kept as functions and not as objects, because installing one replaces the one
    // before it. Each is therefore created when its turn comes.
    const struct {
        const char* name;
        std::function<Yx::EventHandler&()> install;
        Words words = OwnWords;
    } tools[]{
        {"Circle Selection", [&]() -> Yx::EventHandler& { return use<Quickview3dCircleSelectionHandler>(); }},
        {"Ellipse Selection", [&]() -> Yx::EventHandler& { return use<Quickview3dEllipseSelectionHandler>(); }},
        {"Rectangle Selection", [&]() -> Yx::EventHandler& { return use<Quickview3dRectSelectionHandler>(); }},
        {"Polygon Selection", [&]() -> Yx::EventHandler& { return use<Quickview3dPolygonSelectionHandler>(); }},
        {"Line Selection", [&]() -> Yx::EventHandler& { return use<QuickviewLineSelectionHandler>(); }},
        {"Measurement", [&]() -> Yx::EventHandler& { return use<QuickviewMeasureLineHandler>(); }, KeptWords},
        {"Pipe Fit", [&]() -> Yx::EventHandler& { return use<QuickviewSelectPipeHandler>(); }, KeptWords},
        {"Identify Objects",
         [&]() -> Yx::EventHandler& {
             // The prompt depends on this setting, so it is made before the tool is installed.
             app->set(Yx::AppInterface::IdentifiedObjectType, String("Plane"));
             return use<QuickviewIdentifyObjectsHandler>();
         }},
        {"Intersection to plane",
         [&]() -> Yx::EventHandler& { return use<QuickviewIntersectionPtHandler>(plane.get()); }, KeptWords},
        {"Manual White Balancing", [&]() -> Yx::EventHandler& { return use<QuickviewManualWhiteBalancingHandler>(); }},
    };
    const auto navigation = view->getNavigationHandler();
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.name);
        // Emptied for each tool, so that one which says nothing cannot pass with the prompt of the
        // tool before it.
        recorder->statusTexts.clear();
        Yx::EventHandler& installed = tool.install();
        const std::string said = prompt(installed), heading = std::string(tool.name) + ": ";
        ASSERT_THAT(said, testing::StartsWith(heading));
        if (tool.words == OwnWords) {
            // The cast matters because islower() is undefined for negative values, which a plain
            // char can hold in UTF-8 text. The at() throws if the prompt ends right after its
            // heading.
            EXPECT_TRUE(std::islower(static_cast<unsigned char>(said.at(heading.size())))) << said;
        }
        EXPECT_THAT(said, testing::EndsWith("; Escape ends."));
        // As it says: the view's navigation is back.
        const SmartPtr<Yx::EventHandler> keep = &installed;
        tap(Yx::Key::Escape);
        EXPECT_EQ(view->getEventHandler(), navigation);
    }
    // Once a tool has ended, the view is ready for what comes.
    view->setEventHandler(make<CameraExaminingHandler>());
    EXPECT_EQ(recorder->statusTexts.back(), loadString(StringId::Ready));

    // The pipe's second line, once the first is drawn.
    auto& pipe = use<QuickviewSelectPipeHandler>();
    pipe.informActivated(true);
    // Two clicks complete the axis line, and that alone moves the tool on to its second stage,
    // without a key.
    click(pixelToward(-10, 0));
    click(pixelToward(10, 0));
    EXPECT_EQ(recorder->statusTexts.back().utf8(),
              "Pipe Fit: Draw line to indicate circumference of pipe; Escape starts over.");
    // As it says: Escape takes the first line away, and then ends the tool.
    tap(Yx::Key::Escape);
    EXPECT_FALSE(pipe.getAxisLine());
    EXPECT_EQ(recorder->statusTexts.back().utf8(), "Pipe Fit: Draw line along pipe axis; Escape ends.");
    EXPECT_EQ(view->getEventHandler().get(), &pipe);
    tap(Yx::Key::Escape);
    // Only the address is compared. The view has let the tool go, so nothing may be called through
    // this reference any more.
    EXPECT_NE(view->getEventHandler().get(), &pipe);

    // A measurement begun says what Escape does to it.
    auto& measure = use<QuickviewMeasureLineHandler>();
    click(pixelToward(10, 0));
    EXPECT_EQ(recorder->statusTexts.back().utf8(),
              "Measurement: Click to extend the measure line, double click to finish measurement; Escape starts over.");
    // With one point set, Escape drops the point and the tool stays, so its reference can still be
    // asked for the points.
    tap(Yx::Key::Escape);
    EXPECT_TRUE(measure.getPoints().empty());
    EXPECT_THAT(recorder->statusTexts.back().utf8(), testing::EndsWith("; Escape ends."));
}

// A shape begun is cleared by Escape, and the tool ends by the Escape after that; the prompt says which comes next.
TEST_F(ScanTools, EachSelectionPromptSaysWhatTheNextEscapeDoes)
{
    open(importRoom());
    const auto last = [&] {
        return recorder->statusTexts.empty() ? std::string() : recorder->statusTexts.back().utf8();
    };
    const struct {
        const char* name;
        std::function<Yx::EventHandler&()> install;
        bool pressOnly; ///< The shape is begun by a press and drawn while the button is down.
        bool clears;    ///< Escape clears the begun shape and the tool stays.
    } tools[] = {
        {"Ellipse Selection", [&]() -> Yx::EventHandler& { return use<Quickview3dEllipseSelectionHandler>(); }, false,
         true},
        {"Polygon Selection", [&]() -> Yx::EventHandler& { return use<Quickview3dPolygonSelectionHandler>(); }, false,
         true},
        {"Line Selection", [&]() -> Yx::EventHandler& { return use<QuickviewLineSelectionHandler>(); }, false, true},
        {"Rectangle Selection", [&]() -> Yx::EventHandler& { return use<Quickview3dRectSelectionHandler>(); }, true,
         true},
        {"Circle Selection", [&]() -> Yx::EventHandler& { return use<Quickview3dCircleSelectionHandler>(); }, false,
         false},
    };
    for (const auto& [name, install, pressOnly, clears] : tools) {
        SCOPED_TRACE(name);
        recorder->statusTexts.clear();
        Yx::EventHandler& shape = install();
        shape.informActivated(true);
        EXPECT_THAT(last(), testing::EndsWith("; Escape ends."));
        const Vec2i corner = pixelToward(-10, 0);
        // A shape drawn with the button down would be complete on release, so the press is left
        // without one and a drag follows. The shape is then still unfinished when Escape arrives.
        if (pressOnly) {
            tool().OnMouseMove(0, corner);
            tool().OnLButtonDown(Yx::MouseFlag::LeftButton, corner);
            clock.advance(0.2);
            tool().OnMouseMove(Yx::MouseFlag::LeftButton, pixelToward(10, 5));
        } else {
            click(corner);
        }
        EXPECT_THAT(last(), testing::StartsWith(std::string(name) + ":"));
        EXPECT_THAT(last(), testing::EndsWith(clears ? "; Escape starts over." : "; Escape ends."));
        tap(Yx::Key::Escape);
        // The circle is the exception in the table: its first Escape already ends the tool, as its
        // unchanged prompt said, and the rest of the round does not apply to it.
        EXPECT_EQ(view->getEventHandler().get() == &shape, clears);
        if (!clears)
            continue;
        EXPECT_THAT(last(), testing::StartsWith(std::string(name) + ":"));
        EXPECT_THAT(last(), testing::EndsWith("; Escape ends."));
        tap(Yx::Key::Escape);
        EXPECT_NE(view->getEventHandler().get(), &shape) << "a second Escape ends the tool";
    }
}

TEST_F(ScanTools, IdentificationNamesTheKindChosenWhileItRunsOnceTheCursorMoves)
{
    open(importRoom());
    app->set(Yx::AppInterface::IdentifiedObjectType, String("Plane"));
    auto& identify = use<QuickviewIdentifyObjectsHandler>();
    identify.informActivated(true);
    ASSERT_EQ(recorder->statusTexts.back(), toolPrompt(StringId::IdentifyPlanes));

    // Chosen from the menu, away from the view; the cursor then comes back over it.
    app->set(Yx::AppInterface::IdentifiedObjectType, String("Point"));
    identify.OnMouseMove(0, pixelToward(0, 0));
    EXPECT_EQ(recorder->statusTexts.back(), toolPrompt(StringId::IdentifyPoints));
    // Counted after the move that announced the new kind. A further move with the kind unchanged
    // must add no text, or the status bar would be written at every mouse movement.
    const size_t said = recorder->statusTexts.size();
    identify.OnMouseMove(0, pixelToward(1, 0));
    EXPECT_EQ(recorder->statusTexts.size(), said);
}

TEST_F(ScanTools, AFinishedMeasurementIsWrittenAsAScriptLineWithItsPoints)
{
    open(importRoom());
    std::vector<std::string> lines;
    // Keeps the lines that begin with the script prefix and ignores other logging. The vector is
    // declared before the listener and so outlives it, which matters because the lambda writes
    // into it by reference.
    const LogListener listener([&](LogLevel, const String& line) {
        if (line.utf8().starts_with("script "))
            lines.push_back(line.utf8());
    });
    auto& measure = use<QuickviewMeasureLineHandler>();
    click(pixelToward(10, 0));
    click(pixelToward(-10, 5));
    const auto measurement = measure.getMeasureObject();
    ASSERT_TRUE(measurement);
    // Two points already make a measurement, but the line is written when it is finished, not
    // while it can still grow.
    EXPECT_TRUE(lines.empty());
    tap(Yx::Key::Return);
    ASSERT_EQ(lines.size(), 1u);
    const auto points = measurement->getGlobalPoints();
    ASSERT_EQ(points.size(), 2u);
    // Six decimals per coordinate, commas within a point and a semicolon between points. Points
    // (1, 2, 0) and (1, 2, 3) would end the line with
    // points=1.000000,2.000000,0.000000;1.000000,2.000000,3.000000.
    const auto text = [](const Point& p) { return String::printf("%.6f,%.6f,%.6f", p.x, p.y, p.z).utf8(); };
    EXPECT_THAT(lines[0], testing::StartsWith("script MeasureObject \"" + measurement->getName().utf8() + "\""));
    EXPECT_THAT(lines[0], testing::EndsWith(" points=" + text(points[0]) + ";" + text(points[1])));
}

TEST_F(ScanTools, BackspaceAtTwoPointsRemovesTheMeasurementAndLeavingMidwayToo)
{
    open(importRoom());
    auto& measure = use<QuickviewMeasureLineHandler>();
    click(pixelToward(10, 0));
    click(pixelToward(-10, 0));
    ASSERT_EQ(model->collect<Yx::MeasureObject>().size(), 1u);
    // Going from two points to one leaves nothing to measure, so the object goes, together with
    // the folder that was made for it. The remaining point stays in the tool, ready for another
    // click.
    tap(Yx::Key::Backspace);
    EXPECT_TRUE(model->collect<Yx::MeasureObject>().empty());
    EXPECT_FALSE(model->getSpecialFolder(Yx::ObjName::Measurements)) << "the folder made for it stays";
    EXPECT_EQ(measure.getPoints().size(), 1u);
    // Beeps are compared with this count and not with zero. The next Backspace takes the last
    // point quietly; the one after finds nothing to remove and beeps.
    const int beeps = recorder->beeps;
    tap(Yx::Key::Backspace);
    EXPECT_EQ(recorder->beeps, beeps);
    tap(Yx::Key::Backspace);
    EXPECT_EQ(recorder->beeps, beeps + 1);

    click(pixelToward(10, 0));
    click(pixelToward(-10, 0));
    ASSERT_EQ(model->collect<Yx::MeasureObject>().size(), 1u);
    // Straight up the room's scanner saw nothing.
    look(Ahead, 85);
    // A plain pixel, because the camera no longer looks where open() aimed it. The click hits no
    // cell, so it beeps and adds no point, and the measurement begun stays as it was.
    click({160, 20});
    EXPECT_EQ(recorder->beeps, beeps + 2);
    // Installing another handler ends the tool without finishing, which discards the open
    // measurement. Return or Home would have kept it.
    view->setEventHandler(make<CameraExaminingHandler>());
    EXPECT_TRUE(model->collect<Yx::MeasureObject>().empty());
    EXPECT_FALSE(model->getSpecialFolder(Yx::ObjName::Measurements));
}

TEST_F(ScanTools, APointGoesWhereTheRayThroughTheClickMeetsThePlane)
{
    open(importRoom());
    const auto plane = make<Yx::Plane>();
    // The ray at azimuth 110 and elevation 10 has a y part of about 0.925, so it meets the plane y
    // = 2 at a distance of about 2.16, well before the wall at 4. A point at the wall's distance
    // would mean that the scan was used and not the plane.
    plane->set(Yx::Plane::Position, {0, 2, 0});
    plane->set(Yx::Plane::Normal, {0, -1, 0});
    model->addChild(plane);
    auto& tool = use<QuickviewIntersectionPtHandler>(plane.get());
    // Taken before the click, because the click ends the tool and pointUnder() needs a selection
    // tool to be installed.
    const Point direction(pointUnder(pixelToward(20, 10)).normalized());
    click(pixelToward(20, 10));
    clock.advance(0.2);
    const auto points = scan->collect<Yx::Point3d>();
    ASSERT_EQ(points.size(), 1u);
    // The new point hangs below the scan and stores its position relative to it, so it is brought
    // into the model's coordinates before it is compared with the plane.
    const Point position = scan->calcTrafoTo(nullptr).transformPoint(points[0]->get(Yx::Point3d::Position));
    EXPECT_NEAR(position.y, 2.0, 1e-6);
    EXPECT_LT((position.normalized() - direction).length(), 1e-5);
    // The tool has ended.
    EXPECT_NE(view->getEventHandler().get(), &tool);

    // Behind the scanner.
    plane->set(Yx::Plane::Position, {0, -2, 0});
    use<QuickviewIntersectionPtHandler>(plane.get());
    click(pixelToward(20, 10));
    // The plane's full extent would be met at a negative distance along the ray. No second point
    // is made, and the user is told why.
    EXPECT_EQ(scan->collect<Yx::Point3d>().size(), 1u);
    ASSERT_FALSE(recorder->information.empty());
    EXPECT_EQ(recorder->information.back(), loadString(StringId::IntersectionBehindScanner));

    // A plane along the ray: no point.
    use<QuickviewIntersectionPtHandler>(plane.get());
    const Point along(pointUnder(pixelToward(0, 0)).normalized());
    plane->set(Yx::Plane::Position, {0, 0, 0});
    // The cross product is perpendicular to the ray, and the plane passes through the scanner, so
    // the ray lies in the plane and there is no single point to choose.
    plane->set(Yx::Plane::Normal, along.cross({0, 0, 1}).normalized());
    click(pixelToward(0, 0));
    EXPECT_EQ(recorder->information.back(), loadString(StringId::NoIntersection));

    // Removing the plane ends the tool.
    auto& last = use<QuickviewIntersectionPtHandler>(plane.get());
    // Held, so that it can still be asked once the view has let it go.
    const SmartPtr<QuickviewIntersectionPtHandler> kept(&last);
    plane->remove();
    Yx::SyncAll();
    EXPECT_FALSE(last.getPlane());
    EXPECT_NE(view->getEventHandler().get(), &last);
}

TEST_F(ScanTools, APlaneTakenOutOfTheModelEndsTheIntersectionTool)
{
    open(importRoom());
    const auto folder = make<Yx::Object>();
    model->addChild(folder);
    // The order matters: the first round takes the plane out of its folder and leaves the folder
    // in the model for the second, which then takes the folder out with the plane inside.
    for (const bool wholeFolder : {false, true}) {
        auto plane = make<Yx::Plane>();
        folder->addChild(plane);
        auto& tool = use<QuickviewIntersectionPtHandler>(plane.get());
        const SmartPtr<QuickviewIntersectionPtHandler> kept(&tool);
        // Without a request to remove it, as a fit's window takes back a plane that it made.
        if (wholeFolder)
            model->rmChild(folder);
        else
            folder->rmChild(plane);
        // Drops the test's own reference. In the second round the folder, held by the test, still
        // keeps the plane alive, so the tool has to react to the plane leaving the model and not
        // merely to its destruction. There is no waiting in between: the tool must have ended by
        // the time the removal returns.
        plane.reset();
        EXPECT_FALSE(tool.getPlane()) << wholeFolder;
        EXPECT_NE(view->getEventHandler().get(), &tool) << wholeFolder;
        click(pixelToward(20, 10));
        EXPECT_TRUE(scan->collect<Yx::Point3d>().empty()) << wholeFolder;
    }
}

TEST_F(ScanTools, AWhitePatchBecomesNeutralAndNoBringsTheTintBackAndStartsTheToolAgain)
{
    // The host's command, which installs the tool in the viewer that it is given.
    struct Restart : Yx::Command {
        Restart() : Command(QuickviewManualWhiteBalancingHandler::CommandId, "Manual White Balancing") {}
        SmartPtr<Yx::Object> execute(const Yx::StateContext& context) override
        {
            viewers.push_back(context.getInputViewer());
            auto handler = make<QuickviewManualWhiteBalancingHandler>();
            handler->setTemporary(true);
            context.getInputViewer()->setEventHandler(handler);
            return nullptr;
        }
        // Collects one entry for each restart: none after the user agrees, one after a No.
        std::vector<SmartPtr<Yx::BaseViewer>> viewers;
    } restart;

    open(importTintedRoom());
    const Vec2i patch = pixelToward(0, 0);
    const Vec3f ahead = Landmark{Ahead, 0, {}}.direction();
    // What the user sees while asked.
    std::vector<Rgba8> judged;
    recorder->whileAsked = [&] {
        // The threads of the tool are waiting for the answer: only the view's own.
        EXPECT_TRUE(view->ogl().waitUntilRefined(std::chrono::minutes(1)));
        judged.push_back(colorToward(surface->getFrame(), ahead));
    };
    // The tint fails on its first pair, 240 against 220. Balanced, the channels sit near 213 and
    // pass. The lower limit on red keeps a black or empty frame, which is neutral as well, from
    // counting as grey.
    const auto isGrey = [](Rgba8 color) {
        return std::abs(color.r - color.g) <= 4 && std::abs(color.g - color.b) <= 4 && color.r > 150;
    };
    ASSERT_FALSE(isGrey(colorToward(restingFrame(), ahead)));

    EXPECT_TRUE(QuickviewManualWhiteBalancingHandler::canRunIn(view.get()));
    // Cleared after the import, so that a modified model later can be put down to the balance
    // alone.
    model->setModified(false);
    recorder->answer = true;
    use<QuickviewManualWhiteBalancingHandler>();
    click(patch);
    settle();
    EXPECT_TRUE(model->isModified()) << "the balance is kept";
    EXPECT_TRUE(recorder->questionsOffUiThread.empty());
    ASSERT_EQ(recorder->questions.size(), 1u);
    EXPECT_TRUE(recorder->questions[0].contains(scan->getName()));
    EXPECT_EQ(scan->getScanPointCloudWhiteBalancingStatus(), int(Yx::PtSetObject::WhiteBalanceStatus::Done));
    {
        const auto grid = scan->getPointSet();
        const Yx::PtDataAccessLock lock(grid->getAccess(), Yx::PtDataAccessLock::Strategy::Wait);
        // Column 100 looks at azimuth 259.5, far from the patch clicked at about 90, so this shows
        // that the whole scan was balanced and not just the reference. The mean stays near 213.3:
        // the gains shift the colour but keep the brightness.
        const Rgb8 balanced = grid->getScanPt(grid->hitTest({100, 60})).color;
        EXPECT_NEAR(balanced.r, balanced.g, 2);
        EXPECT_NEAR(balanced.g, balanced.b, 2);
        EXPECT_NEAR((balanced.r + balanced.g + balanced.b) / 3.0, (240 + 220 + 180) / 3.0, 2);
    }
    ASSERT_EQ(judged.size(), 1u);
    EXPECT_TRUE(isGrey(judged[0])) << int(judged[0].r) << " " << int(judged[0].g) << " " << int(judged[0].b);
    EXPECT_TRUE(isGrey(colorToward(restingFrame(), ahead)));
    // The reference was selected while it was measured, and nothing is selected any more.
    ASSERT_GE(recorder->formulas.size(), 2u);
    EXPECT_TRUE(recorder->formulas.front());
    EXPECT_FALSE(model->getCurrentSelectionFormula());
    EXPECT_NE(view->getEventHandler()->getClassType(), QuickviewManualWhiteBalancingHandler::Class());
    EXPECT_TRUE(restart.viewers.empty());

    // With the first balance saved, the second is all that changed, and No takes it back.
    model->setModified(false);
    recorder->answer = false;
    use<QuickviewManualWhiteBalancingHandler>();
    click(patch);
    settle();
    EXPECT_FALSE(model->isModified());
    EXPECT_EQ(scan->getScanPointCloudWhiteBalancingStatus(), int(Yx::PtSetObject::WhiteBalanceStatus::None));
    {
        const auto grid = scan->getPointSet();
        const Yx::PtDataAccessLock lock(grid->getAccess(), Yx::PtDataAccessLock::Strategy::Wait);
        // Compared exactly, without the tolerance used after the balance. No leads back to the
        // scan's unbalanced colours and to the status None, not to the balance that was accepted
        // before.
        EXPECT_EQ(grid->getScanPt(grid->hitTest({100, 60})).color, TintedRoom::Tinted);
    }
    EXPECT_FALSE(isGrey(colorToward(restingFrame(), ahead)));
    ASSERT_EQ(restart.viewers.size(), 1u);
    EXPECT_EQ(restart.viewers[0], SmartPtr<Yx::BaseViewer>(view));
    EXPECT_EQ(view->getEventHandler()->getClassType(), QuickviewManualWhiteBalancingHandler::Class());
}

TEST_F(ScanTools, ABalanceInOneQuickViewReachesAnotherQuickViewOfTheScan)
{
    open(importTintedRoom());
    const Vec3f ahead = Landmark{Ahead, 0, {}}.direction();
    // A second quick view, as the host opens one, looking the same way.
    const auto otherSurface = make<Yx::OffscreenSurface>(surface->getSize());
    const auto other = ModelView::open(otherSurface, Yx::ViewerRole::QuickView, scan.get());
    {
        // The write lock lives in a block of its own, so that it is released before the view is
        // updated and drawn.
        const AllocScene lock(&other->ogl(), AllocScene::getWriteContext());
        other->scene().addChild(_3SkySphere::create(scan.get(), other->getViewSettings(), 1).first);
    }
    {
        const auto camera = other->camera();
        const AllocCamera lock(camera);
        // The sphere is seen from its centre, as in the first quick view, so that the same
        // direction shows the same cell in both.
        camera->setCamPos({});
        camera->setCamDir(ahead);
    }
    other->ogl().update(true);
    const auto otherShows = [&] {
        Yx::SyncAll();
        EXPECT_TRUE(other->waitUntilRefined());
        return colorToward(otherSurface->getFrame(), ahead);
    };
    const auto isGrey = [](Rgba8 color) {
        return std::abs(color.r - color.g) <= 4 && std::abs(color.g - color.b) <= 4 && color.r > 150;
    };
    // Without this check a view that was neutral from the start would pass the comparison at the
    // end.
    ASSERT_FALSE(isGrey(otherShows()));

    recorder->answer = true;
    use<QuickviewManualWhiteBalancingHandler>();
    click(pixelToward(0, 0));
    settle();
    ASSERT_EQ(scan->getScanPointCloudWhiteBalancingStatus(), int(Yx::PtSetObject::WhiteBalanceStatus::Done));
    // Nothing here tells the second view to redraw: otherShows() just waits and reads, so the
    // change has to reach it through the scan.
    const Rgba8 balanced = otherShows();
    EXPECT_TRUE(isGrey(balanced)) << int(balanced.r) << " " << int(balanced.g) << " " << int(balanced.b);
    other->destroyWindow();
}

TEST_F(ScanTools, NoInAPlanarViewReadsTheScanAgainAndOpensAnotherPlanarViewAlsoWhenTheFirstClosedMeanwhile)
{
    open(importTintedRoom());
    auto planar = Yx::Base2dViewer::open(scan);
    planar->makeActive();
    auto handler = make<QuickviewManualWhiteBalancingHandler>();
    // Gives the scan a balance directly, so that there is something for No to take back without a
    // measured reference.
    scan->setWhiteBalance({0.9f, 1.0f, 1.2f});
    recorder->answer = false;
    // The user closes the view before answering; nothing else holds it.
    recorder->whileAsked = [&] {
        planar->destroyWindow();
        planar.reset();
    };
    // Run on a thread of its own, as the question has to be passed to the UI thread from there;
    // the recorder notes separately any question asked elsewhere. The lambda holds its own
    // references to the handler and the scan for as long as the thread needs them.
    Yx::spawnFunctorThread([handler, balanced = scan] { handler->handleUpdateView(balanced, false); });
    settle();
    EXPECT_TRUE(recorder->questionsOffUiThread.empty());
    ASSERT_EQ(recorder->questions.size(), 1u);
    EXPECT_FALSE(planar);
    EXPECT_EQ(scan->getScanPointCloudWhiteBalancingStatus(), int(Yx::PtSetObject::WhiteBalanceStatus::None));
    EXPECT_TRUE(scan->isLoaded());
    ASSERT_EQ(recorder->planarViews.size(), 1u);
    EXPECT_EQ(recorder->planarViews[0]->getViewObject(), SmartPtr<Yx::Object>(scan));
    recorder->planarViews[0]->destroyWindow();
}

TEST_F(ScanTools, AWhitePatchInA3dViewBecomesNeutralThereAndTheModelFileKeepsTheBalance)
{
    auto main = openMainViewOf(importTintedRoom({.octree = Yx::OctreeKind::Chunked}));
    const Rgba8 tinted = middleOf(*main);
    ASSERT_GT(tinted.r, tinted.b + 30);
    // The view draws from the octree; the grid, in which the reference is measured, is loaded after the click.
    scan->unload();
    Yx::SyncAll();
    // Makes sure that the click really meets a scan without its grid. Otherwise the later check
    // that it is loaded would prove nothing.
    ASSERT_FALSE(scan->isLoaded());
    EXPECT_TRUE(QuickviewManualWhiteBalancingHandler::canRunIn(main.get()));
    recorder->answer = true;
    whiteBalanceWithAClick(*main, clock);
    settle();
    EXPECT_TRUE(scan->isLoaded());
    EXPECT_TRUE(recorder->questionsOffUiThread.empty());
    ASSERT_EQ(recorder->questions.size(), 1u);
    ASSERT_EQ(scan->getScanPointCloudWhiteBalancingStatus(), int(Yx::PtSetObject::WhiteBalanceStatus::Done));
    EXPECT_FALSE(model->getCurrentSelectionFormula());
    // The view shows the balanced colours, which the loader read from the scan's octree.
    const Rgba8 balanced = middleOf(*main);
    EXPECT_NEAR(balanced.r, balanced.g, 4);
    EXPECT_NEAR(balanced.g, balanced.b, 4);
    EXPECT_NEAR((balanced.r + balanced.g + balanced.b) / 3.0, (tinted.r + tinted.g + tinted.b) / 3.0, 6);
    main->destroyWindow();

    const Vec3f gains = scan->get(Yx::PtSetObject::WhiteBalance);
    const auto file = folder.path() / "balanced.Yxmod";
    ASSERT_EQ(Yx::ModelStorage().save(file), Result::Ok);
    const auto reopened = Yx::Models::the()->newContext();
    {
        // The new context is current for this block, so the file is loaded into it and not into
        // the model under test. The scans and the octree found there are let go at the end of the
        // block, before the context is removed.
        const Yx::CurrentModelScope current(reopened);
        ASSERT_EQ(Yx::ModelStorage().load(file), Result::Ok);
        const auto scans = reopened->root()->collect<Yx::PtSetObject>();
        ASSERT_EQ(scans.size(), 1u);
        EXPECT_EQ(scans[0]->get(Yx::PtSetObject::WhiteBalance), gains);
        EXPECT_EQ(scans[0]->getWhiteBalanceStatus(), Yx::PtSetObject::WhiteBalanceStatus::Done);
        const auto octree = scans[0]->getOwnDataBase()->getChunkedOctree();
        const Rgb8 mean = octree->records().rootNode->color;
        // The root's colour stands for the points below it, so a neutral value shows that the
        // reopened octree has the balance applied, beyond the gains being stored as a property.
        EXPECT_NEAR(mean.r, mean.g, 2);
        EXPECT_NEAR(mean.g, mean.b, 2);
    }
    Yx::Models::the()->rmContext(reopened->getId());
}

TEST_F(ScanTools, WhiteBalancingInAViewWithoutAScanOrOfAProjectCloudSaysSoAndEnds)
{
    struct Case {
        const char* view;
        Yx::ScanImportOptions options;
        bool selected;
    };
    for (const Case& test :
         {Case{"of the model", {.octree = Yx::OctreeKind::Chunked}, false},
          Case{"of a project cloud", {.octree = Yx::OctreeKind::Chunked, .projectCloud = true}, true},
          Case{"of a legacy octree", {.octree = Yx::OctreeKind::Legacy}, true}}) {
        SCOPED_TRACE(test.view);
        recorder->information.clear();
        const auto room = importTintedRoom(test.options);
        auto main = openMainViewOf(room);
        // The helper selects the scan when it opens the view, so the case without one has to clear
        // the selection afterwards.
        if (!test.selected)
            model->setSelection({});
        EXPECT_FALSE(QuickviewManualWhiteBalancingHandler::canRunIn(main.get())) << "it is not offered there";
        whiteBalanceWithAClick(*main, clock);
        settle();
        ASSERT_EQ(recorder->information.size(), 1u);
        EXPECT_EQ(recorder->information[0], loadString(StringId::WhiteBalanceWrongView));
        EXPECT_NE(main->getEventHandler()->getClassType(), QuickviewManualWhiteBalancingHandler::Class());
        EXPECT_EQ(room->getScanPointCloudWhiteBalancingStatus(), int(Yx::PtSetObject::WhiteBalanceStatus::None));
        main->destroyWindow();
        // Takes out the whole import through its parent, so that the next case's view, which looks
        // in the same direction, does not show this room as well.
        room->getParent()->remove();
    }
}

TEST_F(ScanTools, MarkingsOfAScanWithAFileAreSavedHalfAMinuteLaterAndWhenTheToolEnds)
{
    open(importRoom());
    recorder->set(Yx::AppInterface::AutoSaveMarkings, true);
    recorder->set(Yx::AppInterface::IdentifiedObjectType, String("Point"));
    std::vector<Yx::Message> requests;
    struct Listener : Yx::Observer {
        std::vector<Yx::Message>* requests;
        Yx::ExecReturn changedNotify(const Yx::Notification& change) override
        {
            // Other actions on the scan pass unnoticed, so the count below is one of save
            // requests. It points at a vector local to the test, which is why the observer is
            // removed before the test returns.
            if (change.action == Yx::Message::SaveObjects)
                requests->push_back(change.action);
            return Yx::ExecReturn::Done;
        }
    };
    const auto listener = make<Listener>();
    listener->requests = &requests;
    scan->attr(Yx::Object::ActionAttr).addObserver(listener.get());

    auto& tool = use<QuickviewIdentifyObjectsHandler>();
    click(pixelToward(5, 0));
    ASSERT_EQ(scan->collect<Yx::Point3d>().size(), 1u);
    EXPECT_TRUE(tool.isAutoSaveScheduled());
    // The click had already advanced the clock by 0.2 seconds, so this makes 29.2 since the
    // marking and the next step makes 30.7, one on either side of the half minute.
    clock.advance(29);
    EXPECT_TRUE(requests.empty());
    clock.advance(1.5);
    EXPECT_EQ(requests.size(), 1u);
    view->setEventHandler(make<CameraExaminingHandler>());
    // Ending the tool asks for a save of its own, even though the timer has already asked for the
    // same marking.
    EXPECT_EQ(requests.size(), 2u);

    // Save mode 0 asks once, when the tool ends.
    auto& asking = use<QuickviewIdentifyObjectsHandler>();
    asking.setSaveMode(QuickviewIdentifyObjectsHandler::AskUser);
    click(pixelToward(-5, 0));
    EXPECT_FALSE(asking.isAutoSaveScheduled());
    recorder->answer = false;
    view->setEventHandler(make<CameraExaminingHandler>());
    ASSERT_EQ(recorder->questions.size(), 1u);
    EXPECT_EQ(recorder->questions[0], loadString(StringId::SaveObjectMarkers));
    EXPECT_EQ(requests.size(), 2u);

    // A scan whose flag is off keeps its markings until somebody saves them.
    scan->set(Yx::PtSetObject::AutoSaveObjects, false);
    auto& unflagged = use<QuickviewIdentifyObjectsHandler>();
    click(pixelToward(10, 0));
    EXPECT_EQ(scan->collect<Yx::Point3d>().size(), 3u);
    EXPECT_FALSE(unflagged.isAutoSaveScheduled());
    // Neither the half minute passing nor the tool ending adds a request now, so the count stays
    // at two although a third point was made.
    clock.advance(31);
    view->setEventHandler(make<CameraExaminingHandler>());
    EXPECT_EQ(requests.size(), 2u);
    scan->attr(Yx::Object::ActionAttr).rmObserver(listener.get());
}

} // namespace
} // namespace Yx3d

namespace Yx3d {
namespace {

TEST_F(ScanTools, DeleteSelectedPointsInAQuickViewDeletesThePointsSelectedThereOnceTheUserAgrees)
{
    open(importTintedRoom({.octree = Yx::OctreeKind::Legacy, .loadGrids = true}));
    // As the host shows it.
    ASSERT_EQ(sphere->updateSkySphere(view->getViewSettings(), false), Result::Ok);
    sphere->waitForUpdate();
    // A note placed in the view just before is the selected object.
    const auto note = make<Yx::DocumentationObject>();
    note->setName("QV note");
    scan->addChild(note);
    // The note is the selected object while points are selected in the view too. The command has
    // to act on the points, and the note must still hang below the scan at the end.
    model->setSelection({note});
    // Ten by ten cells straight ahead, where the view looks.
    const Rect cells{265, 55, 275, 65};
    // Azimuth 89.5 and elevation -0.5 are the centre of the cell in column 270, row 60, inside the
    // rectangle and away from its edges. The frame shows the tint there before the deletion and
    // must not show it afterwards.
    const Vec3f ahead = Landmark{Ahead - 0.5, -0.5, {}}.direction();
    const Rgba8 shown = colorToward(restingFrame(), ahead);
    ASSERT_TRUE(isNear(shown, TintedRoom::Tinted)) << int(shown.r) << " " << int(shown.g) << " " << int(shown.b);
    model->setSelectedPoints2d(make<Yx::RectSelection>(*scan->getPointSet(), cells));
    // Counts the points in the scan's database, which is kept beside the grid. The deletion has to
    // reach both, so the grid cells are checked separately.
    const auto dataBasePoints = [&] { return Yx::globalPointsOf(*scan->getDataBase()).size(); };
    const size_t before = dataBasePoints();

    Yx::Command* remove = Yx::UIDispatcher::getCommand("Selected3d:Delete");
    ASSERT_TRUE(remove->evaluate(Yx::StateContext::current()).isEnabled());
    recorder->answer = false;
    remove->execute(Yx::StateContext::current());
    ASSERT_EQ(recorder->questions.size(), 1u);
    EXPECT_THAT(recorder->questions[0].utf8(), testing::HasSubstr("100 points"));
    EXPECT_EQ(dataBasePoints(), before) << "No keeps them";

    recorder->answer = true;
    remove->execute(Yx::StateContext::current());
    {
        const auto grid = scan->getPointSet();
        const Yx::PtDataAccessLock lock(grid->getAccess(), Yx::PtDataAccessLock::Strategy::Wait);
        // Column 270 lies inside the rectangle and column 264 just outside its left edge at 265.
        // The right and bottom edges are exclusive, which gives 10 by 10 cells and the 100 points
        // that the question names.
        EXPECT_EQ(grid->hitTest({270, 60}), Yx::PtDataScan::NoPoint);
        EXPECT_NE(grid->hitTest({264, 60}), Yx::PtDataScan::NoPoint);
    }
    EXPECT_EQ(dataBasePoints(), before - 100);
    EXPECT_FALSE(model->getSelectedPoints2d()) << "what was selected is gone";
    ASSERT_FALSE(recorder->entries.empty());
    EXPECT_FALSE(recorder->entries.back()) << "and the views hear so";
    EXPECT_EQ(note->getParent(), scan.get());
    EXPECT_TRUE(context->isModified());
    // The panorama is made again without them.
    Yx::SyncAll();
    sphere->waitForUpdate();
    EXPECT_FALSE(isNear(colorToward(restingFrame(), ahead), TintedRoom::Tinted));
}

} // namespace
} // namespace Yx3d
