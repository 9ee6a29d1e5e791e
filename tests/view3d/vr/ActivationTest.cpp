// Starting and ending the headset: what is checked first, what its start-up reports, and its render loop.

#include "VrFixture.h"

#include <gmock/gmock.h>

namespace Yx3d {
namespace {

using testing::HasSubstr;

// A null pointer means success. Giving it a text of its own lets tests compare success and failure
// alike, with a readable message when they differ.
std::string textOf(const std::unique_ptr<Yx::IError>& error)
{
    return error ? error->getText().utf8() : "no error";
}

TEST_F(VrTest, ANullViewerIsNotAllowedAndKeepsTheEarlierCallback)
{
    addWall();
    // The start-up fails, but it has registered the fixture's callback, which counts in closes.
    // The deactivation then calls it for the first time.
    ASSERT_EQ(textOf(activate(R"({"init": 2})")), "VR View cannot start: no VR headset is connected.");
    vr.deactivate();
    ASSERT_EQ(closes, 1);
    // The null viewer has to be refused before the callback is replaced.
    const auto error = vr.activateForView(nullptr, [] { FAIL() << "the new callback is not kept"; });
    EXPECT_TRUE(dynamic_cast<Yx::NotAllowedError*>(error.get()));
    EXPECT_FALSE(view.host->isVRView());
    // Closing by hand shows which callback is kept: the earlier one raises closes to 2, while the
    // new one would fail the test.
    vr.onClose();
    EXPECT_EQ(closes, 2);
}

TEST_F(VrTest, AdaptersAreRefusedByTheStartOfTheirName)
{
    addWall();
    // Without a script no headset is found. An adapter that passes the check therefore ends in the
    // message about the missing headset, which shows that the check was passed.
    VR::VRManager::installScript(std::nullopt);
    // What counts is how the name begins. "GMA 950" is refused without containing the word Intel,
    // while "Mesa Intel(R) UHD Graphics" passes because the word comes later.
    const std::pair<const char*, const char*> cases[] = {
        {"Intel(R) UHD Graphics 620", "VR View cannot start: Intel graphics cards are not supported."},
        {"GMA 950", "VR View cannot start: Intel graphics cards are not supported."},
        {"Mesa Intel(R) UHD Graphics", "VR View cannot start: no VR headset is connected."},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "VR View cannot start: no VR headset is connected."},
    };
    for (const auto& [adapter, expected] : cases) {
        app->set(Yx::AppInterface::GraphicsVendor, adapter);
        EXPECT_EQ(textOf(vr.activateForView(view.host.get(), {})), expected) << adapter;
        vr.deactivate();
        EXPECT_FALSE(view.host->isVRView());
    }
    // One line for each of the two refused adapters, none for the others.
    EXPECT_EQ(countLogged("ERROR: Intel graphics cards are not supported"), 2u);
}

TEST_F(VrTest, WithoutPointsNothingStarts)
{
    // The model is still empty here, since addWall was not called. The refusal comes so early that
    // no provider is registered, no callback runs and nothing is logged as started.
    EXPECT_EQ(textOf(activate("{}")), "VR View cannot start: the model has no point cloud.");
    EXPECT_TRUE(service->getProviders().empty());
    EXPECT_FALSE(view.host->isVRView());
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(countLogged("VR was started."), 0u);
}

TEST_F(VrTest, AViewerWithoutA3dViewIsUnexpected)
{
    addWall();
    const auto plain = make<Yx::Base3dViewer>(Yx::ViewerRole::Main, model);
    // Unexpected states are reported by a fixed identifier instead of a sentence. It has to stay
    // as it is for this comparison to hold.
    EXPECT_EQ(textOf(vr.activateForView(plain.get(), {})), "9F5EB7F8-47CF-4547-B69E-0DBF7A722B13");
    EXPECT_FALSE(plain->isVRView());
}

TEST_F(VrTest, AViewWithoutASceneCameraIsUnexpected)
{
    addWall();
    // Holds the scene by a reference of its own, so that it outlives being taken out of the view
    // further down.
    const SmartPtr<_3Root> scene(&view.scene());
    scene->setCamera(nullptr, false, false);
    EXPECT_EQ(textOf(vr.activateForView(view.host.get(), {})), "73EBC035-6859-4E16-BD9B-9FB9064AFDC4");
    view.ogl().setSceneRoot(nullptr);
    // A view without any scene gives the same identifier as a scene without a camera.
    EXPECT_EQ(textOf(vr.activateForView(view.host.get(), {})), "73EBC035-6859-4E16-BD9B-9FB9064AFDC4");
    EXPECT_FALSE(view.host->isVRView());
    EXPECT_TRUE(service->getProviders().empty());
}

TEST_F(VrTest, FailedStartUpsAreReportedAndRecordedAndEndTheLoop)
{
    addWall();
    // code and device go into the script. resource is what an UnknownResourceError names, error is
    // the text shown to the user, and record is the part of the log line that follows the action.
    struct Case {
        int code, device;
        std::string resource, error, record;
    };
    // Codes 1 to 3 have messages of their own, and any other code is quoted by its number. Device
    // 0 is recorded as Vive, 1 as Oculus and 5 as Unknown.
    const Case cases[] = {
        {1, 0, "Steam", "VR View cannot start: the VR runtime is not installed.",
         R"("error":"1","vrdevicetype":"Vive")"},
        {2, 1, "VRGoggles", "VR View cannot start: no VR headset is connected.",
         R"("error":"2","vrdevicetype":"Oculus")"},
        {3, 5, "VRLock", "VR View cannot start: the VR headset is locked.", R"("error":"3","vrdevicetype":"Unknown")"},
        {4, 1, "Unknown", "VR View cannot start: the VR headset failed with code 4.", R"("error":"4")"},
        // The loop is not entered for any other code either, so it is no success.
        {7, 1, "Unknown", "VR View cannot start: the VR headset failed with code 7.", R"("error":"7")"},
        {-1, 1, "Unknown", "VR View cannot start: the VR headset failed with code -1.", R"("error":"-1")"},
    };
    for (const Case& one : cases) {
        // The counter is shared by the whole test, so it starts again for each case.
        closes = 0;
        // The third case, for example, becomes {"init": 3, "device": 5}.
        const std::string script =
            R"({"init": )" + std::to_string(one.code) + R"(, "device": )" + std::to_string(one.device) + "}";
        const auto error = activate(script);
        EXPECT_EQ(textOf(error), one.error);
        const auto* missing = dynamic_cast<const Yx::UnknownResourceError*>(error.get());
        // Reads "none" if the error is of another type, so that the comparison fails instead of
        // following a null pointer.
        EXPECT_EQ(missing ? missing->getResource().utf8() : "none", one.resource);
        vr.deactivate();
        // The callback comes once even though the render loop was never entered, so a host may
        // rely on it to tidy up.
        EXPECT_EQ(closes, 1) << one.code;
        EXPECT_FALSE(view.host->isVRView());
        // The records differ between the cases, so each line is found once although the log keeps
        // growing.
        EXPECT_EQ(countLogged(R"(VR did not start. {"component":"VR","action":"started",)" + one.record), 1u)
            << one.code;
    }
    EXPECT_EQ(countLogged("VR was started."), 0u);
    EXPECT_TRUE(allFrames().empty());
}

TEST_F(VrTest, AScriptValueOfTheWrongKindFailsTheStartUpAndTellsWhere)
{
    addWall();
    // The path leads to the value that does not fit. Coordinates are judged as a whole: an "up" of
    // two numbers is reported at steps[0].pose.up, and a click at 1.5 at steps[0].click, since
    // clicks take whole numbers.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"init": "2"})", "init"},
        {R"({"rate": "fast"})", "rate"},
        {R"({"steps": ["pose"]})", "steps[0]"},
        {R"({"steps": [{"pose": {}}, {"click": {"x": 1}}]})", "steps[1].click"},
        {R"({"steps": [{"pose": {}, "frames": "2"}]})", "steps[0].frames"},
        {R"({"steps": [{"pose": {"up": [0, 0]}}]})", "steps[0].pose.up"},
        {R"({"steps": [{"measure": [{"point": [0, 0, 0]}, {"radius": "near"}]}]})", "steps[0].measure[1].radius"},
        {R"({"steps": [{"click": [1.5, 2]}]})", "steps[0].click"},
    };
    for (const auto& [script, where] : cases) {
        closes = 0;
        const std::string line = std::string("The headset script has a value of the wrong kind at ") + where;
        EXPECT_EQ(textOf(activate(script)), line);
        // The fault was already handed out by the activation, so the deactivation has nothing left
        // to report.
        EXPECT_EQ(vr.deactivate(), nullptr);
        EXPECT_EQ(closes, 1) << script;
        EXPECT_FALSE(view.host->isVRView());
        EXPECT_EQ(countLogged(line), 1u) << script;
    }
    EXPECT_TRUE(allFrames().empty());
}

TEST_F(VrTest, AScriptValueOutOfBoundsFailsTheStartUpAndNamesTheFieldAndItsBounds)
{
    addWall();
    // The message names the field together with its bounds, so changing a limit means changing the
    // text here. A near and far of 5 are each within bounds, but near has to be strictly less.
    const std::pair<const char*, const char*> cases[] = {
        // Points of this size had a frame draw for hours.
        {R"({"steps": [{"pointSize": 100000}, {"pose": {"position": [0, 0, 1.5]}, "frames": 1}]})",
         "steps[0].pointSize, which may be from 1 to 16"},
        {R"({"steps": [{"pointSize": 0}]})", "steps[0].pointSize, which may be from 1 to 16"},
        {R"({"steps": [{"pose": {}, "frames": 2147483647}]})", "steps[0].frames, which may be from 0 to 10000"},
        {R"({"eye": [320, 100000]})", "eye, which may be from 1 to 4096"},
        {R"({"fieldOfView": 180})", "fieldOfView, which may be from 1 to 179"},
        {R"({"rate": 0})", "rate, which may be from 1 to 1000"},
        {R"({"near": 0})", "near, which may be from 0.001 to 10000000"},
        {R"({"far": 1e300})", "far, which may be from 0.001 to 10000000"},
        {R"({"near": 5, "far": 5})", "near, which must be less than far"},
        {R"({"steps": [{"pose": {}}, {"pose": {"position": [0, 1e300, 0]}}]})",
         "steps[1].pose.position, which may be from -1000000 to 1000000"},
        {R"({"steps": [{"measure": [{"point": [0, 0, 0]}, {"point": [0, 0, 0], "hit": 3}]}]})",
         "steps[0].measure[1].hit, which may be from 1 to 2"},
        // Whole numbers, if far too large ones.
        {R"({"steps": [{"move": [1e308, -1e308]}]})", "steps[0].move, which may be from -1000000 to 1000000"},
        {R"({"steps": [{"click": [0, 3000000]}]})", "steps[0].click, which may be from -1000000 to 1000000"},
        {R"({"init": 1e10})", "init, which may be from -2147483648 to 2147483647"},
        {R"({"steps": [{"pose": {}, "frames": 1e300}]})", "steps[0].frames, which may be from 0 to 10000"},
    };
    for (const auto& [script, where] : cases) {
        closes = 0;
        const std::string line = std::string("The headset script has a value out of bounds at ") + where;
        // Counted relative to what is there, because some cases share their message: point sizes
        // of 100000 and 0 give the same line, and so do the two bad frame counts.
        const size_t before = countLogged(line);
        EXPECT_EQ(textOf(activate(script)), line);
        EXPECT_EQ(vr.deactivate(), nullptr);
        EXPECT_EQ(closes, 1) << script;
        EXPECT_EQ(countLogged(line), before + 1) << script;
    }
    EXPECT_TRUE(allFrames().empty());
}

TEST_F(VrTest, AScriptThatIsNoJsonObjectFailsTheStartUpAndSaysWhereInOneLine)
{
    addWall();
    const std::pair<std::string, std::string> cases[] = {
        {"[1, 2]", "The headset script is not a JSON object"},
        {"{\"steps\": [\n}",
         "The headset script is not a JSON object: Line 2, Column 1: Syntax error: value, object or array expected."},
        {"",
         "The headset script is not a JSON object: Line 1, Column 1: Syntax error: value, object or array expected."},
        // The JSON reader would give up without saying where.
        {"{\"steps\":\n" + std::string(100'000, '[') + std::string(100'000, ']') + "}",
         "The headset script is not a JSON object: Line 2, Column 100: arrays and objects nest deeper than 100 "
         "levels"},
        // Brackets in texts are no nesting.
        {R"({"steps": [{"select": ")" + std::string(200, '[') + R"("}], "rate": 0.5})",
         "The headset script has a value out of bounds at rate, which may be from 1 to 1000"},
    };
    for (const auto& [script, line] : cases) {
        closes = 0;
        EXPECT_EQ(textOf(activate(script)), line) << script;
        EXPECT_EQ(vr.deactivate(), nullptr);
        EXPECT_EQ(closes, 1) << script;
        EXPECT_FALSE(view.host->isVRView());
    }
    EXPECT_TRUE(allFrames().empty());
}

TEST_F(VrTest, AFramesFolderThatCannotBeWrittenFailsTheStartUp)
{
    addWall();
    const Yx::TempFolder folder;
    // An ordinary file, used as the folder itself and as the parent of one.
    const std::string file = folder.write("file", "").string();
    // A path that exists is refused for not being a folder. Below a file nothing can be created,
    // so the last message ends with the system's own reason.
    const std::pair<std::string, std::string> cases[] = {
        {"/dev/null", "/dev/null is not a folder"},
        {file, file + " is not a folder"},
        {file + "/frames", file + "/frames cannot be made: Not a directory"},
    };
    for (const auto& [frames, fault] : cases) {
        closes = 0;
        // The script is otherwise fine and has a pose to show, so the folder alone stops it.
        EXPECT_EQ(textOf(activate(R"({"frames": ")" + frames + R"(", "steps": [{"pose": {}}]})")),
                  "The headset script's frames folder " + fault);
        EXPECT_EQ(vr.deactivate(), nullptr);
        EXPECT_EQ(closes, 1) << frames;
    }
    // Nothing was shown in any of the cases, because the folder is checked during the start-up and
    // not at the first picture.
    EXPECT_TRUE(allFrames().empty());
}

TEST_F(VrTest, FramesAreWrittenUntilTheScriptEndsThoughTheHeadsetDrawsOn)
{
    addWall();
    const Yx::TempFolder folder;
    // The clock is taken off manual, so that the loop moves on by itself while the test waits for
    // its frames.
    Kw_1_1::SteadyClock::setManual(false);
    // The frames folder does not exist yet below the temporary one, so the start-up has to make
    // it.
    ASSERT_EQ(activate(R"({"frames": ")" + (folder / "frames").string() +
                       R"(", "rate": 1000, "eye": [8, 8], "steps": [{"pose": {}, "frames": 2}]})"),
              nullptr);
    // The two frames of the step, then the one in which the script is done, and more of the last pose.
    const auto shown = waitForFrames(20);
    // Deactivated before the files are counted, so that the loop is no longer running.
    vr.deactivate();
    // Indices 0 and 1 are the two frames of the step, so index 2 is the first with the script
    // done.
    ASSERT_TRUE(shown[2].scriptDone);
    EXPECT_TRUE(shown.back().scriptDone);
    // Three files for at least 20 frames shown: the two of the step and the one that ends the
    // script. The numbers in the names count from 1, so the last is 0003.
    EXPECT_EQ(std::ranges::distance(std::filesystem::directory_iterator(folder / "frames")), 3);
    EXPECT_TRUE(std::filesystem::exists(folder / "frames" / "frame-0003.png"));
}

TEST_F(VrTest, AFailureInTheLoopEndsItAndReachesTheUser)
{
    addWall();
    // Makes the host refuse the call that the script's select step leads to.
    app->refused = "OnVrObjectSelected";
    VR::VRManager::installScript(R"({"steps": [{"select": "1"}, {"pose": {}, "frames": 5}]})");
    // Not closed from outside: the loop ends by itself.
    std::promise<void> ended;
    // The start-up itself succeeds, so the activation returns no error; the failure comes later,
    // inside the loop. A promise can be set just once, so a second call of the callback would not
    // go unnoticed either.
    ASSERT_EQ(vr.activateForView(view.host.get(), [&] { ended.set_value(); }), nullptr);
    ended.get_future().wait();
    // Still needed after the loop has ended by itself. It returns no error, because the failure
    // went to the host's reports.
    EXPECT_EQ(vr.deactivate(), nullptr);
    EXPECT_FALSE(view.host->isVRView());
    // The select step stands before the pose, so the loop ended before it had a frame to show.
    EXPECT_TRUE(allFrames().empty());
    // The list of reports is guarded by the host's mutex.
    const std::scoped_lock lock(app->mutex);
    EXPECT_THAT(app->reported, testing::ElementsAre(String("The host refused OnVrObjectSelected")));
}

TEST_F(VrTest, TheHeadsetStartsAtThePointSetAndTheViewDrawsNothingMeanwhile)
{
    // The cloud is moved 5 metres along x, so that a start at the point set differs from one at
    // the origin.
    addWall(Mat4d<double>::translation({5, 0, 0}));
    view.frame();
    const uint64_t drawn = view.ogl().getFrameCount();
    ASSERT_EQ(activate(R"({"steps": [{"pose": {}, "frames": 2}]})"), nullptr);
    EXPECT_TRUE(view.host->isVRView());
    // Asks for a new frame, which the view must not draw while the headset is on. The script's run
    // gives it time to do so wrongly.
    view.ogl().update(true);
    const VR::FrameRecord last = waitForScript();
    EXPECT_EQ(view.ogl().getFrameCount(), drawn);
    // The script's pose has no position, so what remains is the starting place.
    EXPECT_EQ(last.pose.position, Vec3f(5, 0, 0));
    EXPECT_EQ(vr.deactivate(), nullptr);
    // The task has run to its end when deactivation returns.
    EXPECT_FALSE(view.host->isVRView());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(countLogged(R"({"component":"VR","action":"started","vrdevicetype":"Vive"})"), 1u);
}

TEST_F(VrTest, WaitingForAllFunctorsDoesNotWaitForTheHeadset)
{
    addWall();
    ASSERT_EQ(activate("{}"), nullptr);
    waitForScript();
    // Until it is closed, the headset holds its last pose.
    Yx::SyncAll();
    // SyncAll has returned although the render loop still runs. If it waited for that loop as
    // well, the test would hang here, since the loop ends with the deactivation below.
    EXPECT_TRUE(view.host->isVRView());
    EXPECT_EQ(vr.deactivate(), nullptr);
    EXPECT_FALSE(view.host->isVRView());
}

TEST_F(VrTest, TheLatestFlyToRequestMovesTheHeadsetOnce)
{
    addWall();
    // Both requests come before the headset runs. There is room for one, so the second replaces
    // the first.
    vr.setFlyToPoint({1, 2, 3}, 1, {});
    vr.setFlyToPoint({4, 5, 6}, 2, {});
    ASSERT_EQ(activate(R"({"steps": [{"pose": {}, "frames": 1}]})"), nullptr);
    waitForScript();
    vr.deactivate();
    const auto shown = allFrames();
    // One frame for the step and one in which the script is done.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].pose.position, Vec3f(4, 5, 6));
    // The second frame stays at the same place, so the request was not applied again.
    EXPECT_EQ(shown[1].pose.position, Vec3f(4, 5, 6));
    Vec3f point, vector;
    float value = 0;
    // The headset has already taken the request, so there is none left to hand out.
    EXPECT_FALSE(vr.getNewFlyToPoint(point, value, vector));
}

TEST(VrFlyTo, EachRequestIsHandedOutOnceWhileTheHostKeepsAsking)
{
    // The host asks again and again while the headset polls: no request may come out twice, so what comes out only
    // ever moves on.
    VRView vr;
    // Floats hold whole numbers exactly up to 16,777,216, so each of the million requests has a
    // value of its own and repeats can be recognised.
    constexpr int Requests = 1'000'000;
    std::atomic<bool> asked = false;
    std::thread host([&] {
        for (int i = 1; i <= Requests; ++i)
            vr.setFlyToPoint({float(i), 0, 0}, float(i), {});
        asked = true;
    });
    std::vector<float> taken;
    for (bool last = false; !last;) {
        // Read before the poll, not after it. Once asked is true the last request is in place, so
        // the poll that follows is certain to see it; the other way round, the loop could end
        // without it.
        last = asked;
        Vec3f point, vector;
        float value = 0;
        if (vr.getNewFlyToPoint(point, value, vector))
            taken.push_back(value);
    }
    host.join();
    ASSERT_FALSE(taken.empty());
    // Requests in between may be overwritten before they are polled, but the last one must not get
    // lost.
    EXPECT_EQ(taken.back(), float(Requests));
    // Looks for a neighbour that is not strictly greater: equal values mean a request came twice,
    // smaller ones that an old one came back. The message reads *again only if the check fails,
    // when there is such an element.
    const auto again = std::ranges::adjacent_find(taken, std::greater_equal<>());
    EXPECT_EQ(again, taken.end()) << "request " << *again << " came twice or out of order";
}

TEST_F(VrTest, MiddlePointSizesStepDownOnAChunkedCloudOnly)
{
    addWall();
    ASSERT_EQ(activate("{}"), nullptr);
    // A size of 3 is stored as 2 and a size of 6 as 3, while 5 and 1 stay. A caller that needs the
    // size in use has to read it back.
    for (const auto& [size, stored] : {std::pair{3, 2}, {6, 3}, {5, 5}, {1, 1}}) {
        vr.setPointSize(size);
        EXPECT_EQ(vr.getPointSize(), stored) << size;
    }
}

TEST_F(VrTest, PointSizesStayOnALegacyCloud)
{
    // The second argument asks for a legacy cloud. The size of 3, stored as 2 on a chunked one,
    // stays 3 here.
    addWall({}, true);
    ASSERT_EQ(activate("{}"), nullptr);
    vr.setPointSize(3);
    EXPECT_EQ(vr.getPointSize(), 3);
}

TEST(VrManager, ClosingBeforeTheLoopEndsItAtOnceAndWithoutAScriptThereIsNoHeadset)
{
    // Stands in for the whole view, so that the manager runs without a viewer or a model. It
    // counts the requests for points and for building meshes; the rest does nothing or returns
    // empty values.
    struct Silent : VR::IVRView {
        void pointSearch(float, const unsigned short*, float, float, Vec3d<double>, Vec3d<double>, Vec3d<double>,
                         std::vector<VR::Point3dRGBA>&) override
        {
            ++calls;
        }
        std::vector<VR::MeasurementData> getMeasurementsForScene() override { return {}; }
        std::vector<VR::AnnotationData> getAnnotationsForScene() override { return {}; }
        std::vector<std::pair<VR::Mesh, Mat4d<float>>> getMeshes() override { return {}; }
        void buildMeshes(std::vector<VR::Mesh>&) override { ++calls; }
        bool getUiImage(std::vector<unsigned char>&, int&, int&) override { return false; }
        void onUIMouseMove(int, int, bool) override {}
        void onUIMouseClick(int, int, bool) override {}
        void onClose() override {}
        void onMeasurementTaken(const Vec3f&, float, VR::Renderable) override {}
        void onMeasurementStarted(const Vec3f&, float, VR::Renderable) override {}
        VR::MeasurementData saveCurrentMeasurement() override { return {}; }
        void onObjectClicked(const String&) override {}
        void takeScreenshot(const std::vector<unsigned char>&, int, int, const Mat4d<float>&) override {}
        void setVRDeviceType(VRDeviceType) override {}
        bool getNewFlyToPoint(Vec3f&, float&, Vec3f&) override { return false; }
        void setCameraMatrixWorldSpace(const Mat4d<float>&) override {}
        void setWalkMode(bool) override {}
        bool getWalkMode() override { return false; }
        void setPointSize(int) override {}
        int getPointSize() override { return 1; }
        std::string getLengthUnit() override { return {}; }
        std::string convertToUserLength(float) override { return {}; }
        bool areBothPointsRefined() const override { return false; }
        void resetPointRefinement() override {}
        void setMeshesVisibility(bool) override {}
        bool getMeshesVisibility() override { return false; }
        bool loadMeshFromFile(const String&, std::vector<float>&, std::vector<unsigned char>&,
                              std::vector<unsigned int>&) override
        {
            return false;
        }
        int calls = 0;
    } view;

    VR::VRManager::installScript(R"({"steps": [{"pose": {}, "frames": 5}]})");
    VR::VRManager manager({}, &view);
    ASSERT_EQ(manager.init(0, {}, {}, {}), VR::VRGlobals::Ok);
    // Closed between init and the loop. The loop must still notice it: it returns Ok at once, and
    // the view is asked for nothing although the script has five frames to show.
    manager.closeVR();
    EXPECT_EQ(manager.runRenderLoop(), VR::VRGlobals::Ok);
    EXPECT_EQ(view.calls, 0);

    VR::VRManager::installScript(std::nullopt);
    // Having no script counts as having no headset, which is a different result from a script that
    // cannot be read.
    EXPECT_EQ(VR::VRManager({}, &view).init(0, {}, {}, {}), VR::VRGlobals::NoHeadset);
    // The text breaks off after the colon. The fault comes back as the result Failed and does not
    // leave init as an exception.
    VR::VRManager::installScript(R"({"steps": )");
    EXPECT_EQ(VR::VRManager({}, &view).init(0, {}, {}, {}), VR::VRGlobals::Failed);
    // The script is installed for the whole process, so it is removed again before other tests
    // run.
    VR::VRManager::installScript(std::nullopt);
}

} // namespace
} // namespace Yx3d
