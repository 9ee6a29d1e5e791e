// The headset's panel, its screenshots, and what the host hears of its camera and its clicks.

#include "VrFixture.h"
#include "model/Viewpoint.h"
#include "storage/ModelStorage.h"
#include "storage/Picture.h"

#include <gmock/gmock.h>

namespace Yx3d {
namespace {

using testing::ElementsAre;

// Elements 8 to 10 hold the axis that points backwards out of the camera, so the view goes the
// opposite way: back {0, -1, 0} looks along +y. The up axis in elements 4 to 6 is left as
// constructed, and a test that depends on it sets it itself.
Mat4d<float> cameraWithBack(const Vec3f& back, const Vec3f& position = {})
{
    Mat4d<float> camera;
    camera[8] = back.x, camera[9] = back.y, camera[10] = back.z;
    camera.setTranslation(position);
    return camera;
}

// Packs a pixel into one number with red in the lowest byte, so that a single comparison covers
// all three channels: 10, 20, 30 gives 10 + 5120 + 1966080 = 1971210.
uint32_t wordAt(const Yx::Bitmap& bitmap, int x, int y)
{
    const Rgb8 color = bitmap.getPixel(x, y);
    return color.r + color.g * 256u + color.b * 65536u;
}

// The fixture has stopped the clock, so time passes here only by such a step. The clock counts
// nanoseconds: 0.5 becomes 500000000.
void advanceSeconds(double seconds)
{
    Kw_1_1::SteadyClock::advance(int64_t(seconds * 1e9));
}

TEST_F(VrTest, ThePanelShowsThePageWhoseLinkAnswersTheController)
{
    const Yx::TempFolder folder;
    std::ofstream(folder / "vr.html") << R"(<html><head><style>
        body { background: #00ff00; margin: 0; }
        a { display: block; height: 200px; background: #0000ff; }
        a:hover { background: #ff0000; }
        </style></head><body><a href="next.html">Next</a></body></html>)";
    std::ofstream(folder / "next.html") << R"(<html><body style="background: #ffff00">Done</body></html>)";
    // Takes the place of the data folder that MessageApp names by default, and is set before
    // activation so that the panel starts on this page.
    app->htmlFolder = String::fromPath(folder.path());
    addWall();
    // The frame's panel takes its lower half; the link is the top of the page, the rest is green. The panel paints
    // on its own thread, and each frame waits for it, so a picture comes at the latest in the second frame after.
    ASSERT_EQ(activate(R"({"steps": [{"pose": {}, "frames": 2}, {"move": [100, 100]}, {"pose": {}, "frames": 2},
                                    {"click": [100, 100]}, {"pose": {}, "frames": 2}]})"),
              nullptr);
    waitForScript();
    vr.deactivate();
    const auto shown = allFrames();
    // Three poses of two frames each. Frames 0 and 1 show the untouched page, 2 and 3 the page
    // under the pointer, 4 and 5 the page after the click; the second of each pair is the one that
    // surely has the new picture.
    ASSERT_GE(shown.size(), 6u);
    // The panel starts at half the frame's height, so ten rows further down is inside the link,
    // while five rows above the frame's bottom is the page's body.
    const auto link = [](const VR::FrameRecord& frame) { return colorAt(frame, 10, frame.height / 2 + 10); };
    const auto page = [](const VR::FrameRecord& frame) { return colorAt(frame, 10, frame.height - 5); };
    EXPECT_TRUE(shown[1].panelShown);
    EXPECT_EQ(page(shown[1]), (std::array{0, 255, 0}));
    EXPECT_EQ(link(shown[1]), (std::array{0, 0, 255}));
    EXPECT_EQ(link(shown[3]), (std::array{255, 0, 0}));
    // The new page has no link and is yellow all over, so yellow at the bottom means that the
    // click was followed.
    EXPECT_EQ(page(shown.back()), (std::array{255, 255, 0}));
    save(shown[1], "vr-panel-frame.png");
    save(shown[3], "vr-panel-hover.png");
    save(shown.back(), "vr-panel-next.png");
}

TEST_F(VrTest, WithoutAPageFolderThePanelTellsThatItsPageCannotBeRead)
{
    app->htmlFolder = {};
    addWall();
    ASSERT_EQ(activate(R"({"steps": [{"pose": {}, "frames": 2}]})"), nullptr);
    // A page that cannot be read does not take the panel away: the frame still carries it.
    EXPECT_TRUE(waitForScript().panelShown);
    vr.deactivate();
    EXPECT_EQ(countLogged("The panel page cannot be read: /vr.html"), 1u);
}

TEST_F(VrTest, ThePanelImageIsHandedOutOnceAfterItsLastPaint)
{
    // The two images differ in size as well as in value, 8 bytes of 1 against 12 bytes of 2, so a
    // mix of the old image and the new one would be noticed.
    const std::vector<unsigned char> first(2 * 1 * 4, 1), second(1 * 3 * 4, 2);
    vr.paintPanel(first.data(), 2, 1);
    vr.paintPanel(second.data(), 1, 3);
    std::vector<unsigned char> pixels;
    int width = 0, height = 0;
    // Only the last paint is handed out; the first was overwritten before anyone asked for it.
    ASSERT_TRUE(vr.getUiImage(pixels, width, height));
    EXPECT_EQ(pixels, second);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 3);
    // The image counts as taken after the first call, so without another paint there is nothing
    // new to give.
    EXPECT_FALSE(vr.getUiImage(pixels, width, height));
}

TEST_F(VrTest, AScreenshotBecomesAPictureWithItsViewpointThatIsSaved)
{
    // Two pixels side by side in one row, four bytes each.
    const std::vector<unsigned char> pixels{10, 20, 30, 255, 40, 50, 60, 255};
    Mat4d<float> camera = cameraWithBack({0, -1, 0}, {1, 2, 3});
    // Sets the up axis to +z, square to the back axis, which is what the viewpoint's `up` is
    // compared with below.
    camera[4] = 0, camera[5] = 0, camera[6] = 1;
    vr.takeScreenshot(pixels, 2, 1, camera);
    // Too few pixels for the size are no picture.
    vr.takeScreenshot(pixels, 2, 2, camera);
    // The folder is looked at only after this, so that work begun by the two calls is finished.
    Yx::SyncAll();

    const auto folder = model->getScreenshotsFolder(false);
    ASSERT_TRUE(folder);
    const auto pictures = folder->collect<Yx::Picture>();
    // A size of 2 by 2 needs 16 bytes and got 8, so the second call has added nothing.
    ASSERT_EQ(pictures.size(), 1u);
    const auto bitmap = pictures[0]->getBitmap();
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(wordAt(*bitmap, 0, 0), 10u + 20 * 256 + 30 * 65536);
    EXPECT_EQ(wordAt(*bitmap, 1, 0), 40u + 50 * 256 + 60 * 65536);
    const auto viewpoints = folder->collect<Yx::Viewpoint>();
    ASSERT_EQ(viewpoints.size(), 1u);
    const Yx::ViewpointDataPackage data = viewpoints[0]->getData();
    // The viewpoint takes its position from the camera's translation, and its direction is the
    // back axis reversed: (0, -1, 0) becomes (0, 1, 0).
    EXPECT_EQ(data.position, Vec3f(1, 2, 3));
    EXPECT_EQ(data.direction, Vec3f(0, 1, 0));
    EXPECT_EQ(data.up, Vec3f(0, 0, 1));
    // The picture refers to its viewpoint by the text of its uuid, so the two still belong
    // together once they are stored as separate objects.
    EXPECT_EQ(pictures[0]->get(Yx::Picture::ViewpointUuid), viewpoints[0]->getUuid().toString());

    const auto added = app->named("OnVrObjectAdded");
    // One message for the picture: neither the viewpoint nor the refused screenshot is announced
    // under this name.
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(parsed(added[0].payload)["Class"].asString(), "Picture");
    EXPECT_EQ(parsed(added[0].payload)["Uuid"].asString(), pictures[0]->getUuid().str().utf8());

    const Yx::TempFolder saved;
    ASSERT_EQ(Yx::ModelStorage().save(saved / "model.Yxmod"), Result::Ok);
    Yx::SyncAll();
    // The old context goes before the file is loaded, so what is found afterwards can only come
    // from the file.
    Yx::Models::the()->rmContext(context->getId());
    context = Yx::Models::the()->newContext();
    // ModelStorage is handed no context, so the new one has to be current before the load. The
    // fixture's `context` and `model` are moved to it as well, since both still referred to the
    // removed one.
    context->makeCurrent();
    model = context->root();
    ASSERT_EQ(Yx::ModelStorage().load(saved / "model.Yxmod"), Result::Ok);
    const auto reopened = model->getScreenshotsFolder(false);
    ASSERT_TRUE(reopened);
    const auto again = reopened->collect<Yx::Picture>();
    ASSERT_EQ(again.size(), 1u);
    ASSERT_TRUE(again[0]->getBitmap());
    // The second pixel has three different channels, so this would also reveal swapped channels or
    // columns.
    EXPECT_EQ(wordAt(*again[0]->getBitmap(), 1, 0), 40u + 50 * 256 + 60 * 65536);
    EXPECT_EQ(reopened->collect<Yx::Viewpoint>().at(0)->getData().position, Vec3f(1, 2, 3));
}

TEST_F(VrTest, AScreenshotComesBottomRowFirstAndIsStoredTopRowFirst)
{
    // One column, three rows: the headset's first row is the picture's bottom one.
    const std::vector<unsigned char> pixels{1, 0, 0, 255, 2, 0, 0, 255, 3, 0, 0, 255};
    // The red values 1, 2 and 3 number the rows in the order they arrive. The camera stays at its
    // default, as only the pixels matter here.
    vr.takeScreenshot(pixels, 1, 3, {});
    Yx::SyncAll();
    const auto folder = model->getScreenshotsFolder(false);
    ASSERT_TRUE(folder);
    const auto pictures = folder->collect<Yx::Picture>();
    ASSERT_EQ(pictures.size(), 1u);
    const auto bitmap = pictures[0]->getBitmap();
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->sizeRows(), 3);
    // Green and blue are zero, so each word is simply the red value. The row that came last, 3, is
    // now the top one.
    EXPECT_THAT((std::array{wordAt(*bitmap, 0, 0), wordAt(*bitmap, 0, 1), wordAt(*bitmap, 0, 2)}),
                ElementsAre(3u, 2u, 1u));
}

TEST_F(VrTest, TheHostHearsOfTheCameraAtMostTwiceASecond)
{
    addWall();
    // Moves the model away from the origin, so that the position the host hears differs from the
    // headset's own.
    model->setDTrafoOut(Mat4d<double>::translation({1000, 2000, 0}));
    ASSERT_EQ(activate("{}"), nullptr);
    waitForScript();
    // Drops what the scripted frames have sent, so that only the three calls below are counted.
    app->messages.clear();

    // The steps make the first call due after 0.5 s, the second too early at 0.3 s, and the third
    // due again at 0.6 s after the first.
    advanceSeconds(0.5);
    vr.setCameraMatrixWorldSpace(cameraWithBack({0, 1, 0}, {1, 2, 3}));
    advanceSeconds(0.3);
    vr.setCameraMatrixWorldSpace(cameraWithBack({1, 0, 0}, {4, 5, 6}));
    // The call that came too early is dropped entirely: it sends no message and leaves the stored
    // position as it was.
    EXPECT_EQ(vr.getVRCameraPosition(), Vec3f(1, 2, 3));
    advanceSeconds(0.3);
    vr.setCameraMatrixWorldSpace(cameraWithBack({1, 0, 0}, {7, 8, 9}));
    EXPECT_EQ(vr.getVRCameraPosition(), Vec3f(7, 8, 9));

    const auto updates = app->named("OnVrCameraUpdated");
    ASSERT_EQ(updates.size(), 2u);
    const Json::Value first = parsed(updates[0].payload), second = parsed(updates[1].payload);
    // The camera's (1, 2) plus the model's offset of (1000, 2000) gives (1001, 2002).
    EXPECT_EQ(first["x"].asDouble(), 1001);
    EXPECT_EQ(first["y"].asDouble(), 2002);
    EXPECT_EQ(first["angle"].asDouble(), 0);
    // The back axis has turned from +y, which is reported as 0, to +x, which is reported as 90
    // degrees.
    EXPECT_EQ(second["angle"].asDouble(), 90);
    EXPECT_EQ(updates[0].contentType, "application/json");
}

TEST_F(VrTest, TheHeadsetsOwnFramesMoveTheClockAndShowTheBackgroundColours)
{
    addWall();
    app->set(Yx::AppInterface::BackgroundTopColor, {1, 0, 0});
    app->set(Yx::AppInterface::BackgroundBottomColor, {0, 0, 1});
    // Ten frames a second: two seconds, and a camera message every half second.
    ASSERT_EQ(activate(R"({"rate": 10, "steps": [{"pose": {}, "frames": 20}]})"), nullptr);
    const VR::FrameRecord last = waitForScript();
    // At ten frames a second each frame stands for 0.1 s, so 20 frames make 2 s, and one message
    // per half second makes 4. The test never moves the clock itself.
    EXPECT_EQ(app->named("OnVrCameraUpdated").size(), 4u);
    // The last column is clear of both the wall and the panel, so its top and bottom pixels show
    // the two ends of the background.
    EXPECT_EQ(colorAt(last, last.width - 1, 0), (std::array{255, 0, 0}));
    EXPECT_EQ(colorAt(last, last.width - 1, last.height - 1), (std::array{0, 0, 255}));
}

TEST_F(VrTest, AClickedObjectIsNamedByItsUuidAlone)
{
    addWall();
    // The test gives this uuid to no object of its own; the message has to carry it just as the
    // script names it.
    ASSERT_EQ(activate(R"({"steps": [{"select": "1b4e28ba-2fa1-11d2-883f-0016d3cca427"}]})"), nullptr);
    waitForScript();
    const auto selected = app->named("OnVrObjectSelected");
    ASSERT_EQ(selected.size(), 1u);
    // Compares the text byte by byte, including the three-space indent and the final newline, so a
    // change in how the JSON is written shows up here even if its content stays the same.
    EXPECT_EQ(selected[0].payload, "{\n   \"Uuid\" : \"1b4e28ba-2fa1-11d2-883f-0016d3cca427\"\n}\n");
    EXPECT_EQ(parsed(selected[0].payload).getMemberNames(), std::vector<std::string>{"Uuid"});
    EXPECT_EQ(selected[0].contentType, "application/json");
}

} // namespace
} // namespace Yx3d
