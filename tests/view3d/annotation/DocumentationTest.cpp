/*
 * Tests the labels of documentation objects, scans and correspondences by the pixels they draw and
 * by what clicks on them cause. The background is black, so areaOf can turn a frame into the
 * label's rectangle, and clicks are aimed at offsets from its edges. They go straight to the node
 * as requests whose rows count from the bottom, hence the 239 - y in views 240 pixels high. Their
 * effects are read from a link recorder, an observer, a node's visibility or a label's highlight.
 */
#include "model/Correspondence.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "points/scan/PtSetObject.h"
#include "support/ViewFixture.h"
#include "view3d/annotation/_3CorrespondenceLabel.h"
#include "view3d/annotation/_3DocumentationObject.h"
#include "view3d/annotation/_3ScanLabel.h"

namespace Yx3d {
namespace {

// Leaves one step of 255 for rounding: a channel of 0.8 is 204, and 203 to 205 pass.
bool is(Rgba8 pixel, const Vec3f& color)
{
    return std::abs(pixel.r - color.x * 255) < 2 && std::abs(pixel.g - color.y * 255) < 2 &&
           std::abs(pixel.b - color.z * 255) < 2;
}

/// What is not black, or only what has that colour.
Rect areaOf(Yx::Frame frame, std::optional<Vec3f> color = std::nullopt)
{
    // The frame is a copy, so blanking the other pixels leaves the caller's picture as it was.
    // With nothing left the result is an empty Rect.
    for (Rgba8& pixel : frame.pixels)
        pixel = (color ? is(pixel, *color) : !isBlack(pixel)) ? pixel : Rgba8();
    return Yx::inkBounds(frame);
}

/// Opens nothing, and says what it was asked.
class LinkRecorder : public Yx::AppInterface {
public:
    // An empty return value means that the link was opened; other text is the reason why not.
    String openLink(const String& link, const String&) override
    {
        const std::scoped_lock lock(mutex);
        opened.push_back(link);
        return refusal;
    }

    // Taken by openLink alone; the tests read `opened` after SyncAll has let the double click's
    // work finish.
    std::mutex mutex;
    std::vector<String> opened;
    String refusal;
};

class Documentation : public ModelTest {
protected:
    // The base class is built first, so the model is already current when `view` opens on it.
    Documentation() : ModelTest(make<LinkRecorder>()) { view.lookAt({0, -10, 0}); }

    // The cast holds because the constructor hands a LinkRecorder to ModelTest.
    LinkRecorder& links() const { return static_cast<LinkRecorder&>(*app); }

    SmartPtr<_3DocumentationObject> document(const std::vector<String>& hyperlinks)
    {
        auto object = make<Yx::DocumentationObject>();
        object->setName("Pump");
        object->set(Yx::DocumentationObject::Position, {0, 0, 0.5});
        object->set(Yx::DocumentationObject::Hyperlinks, hyperlinks);
        // Kept so that a test can change the object's attributes after its node exists.
        m_object = add(object);
        return dynamicCast<_3DocumentationObject>(view.nodeOf(object));
    }

    /// A double click, at a pixel that counts from the top left.
    void doubleClick(_3Object& node, Vec2i pixel) const
    {
        // The event counts rows from the bottom: row 0 at the top becomes 239.
        node.request(Yx::Message::DoubleClick, {.info = make<Yx::View2dPosInfo>(Vec2i(pixel.x, 239 - pixel.y))});
        Yx::SyncAll();
    }

    TestView view;
    SmartPtr<Yx::DocumentationObject> m_object;
};

TEST_F(Documentation, ALinkedLabelIsUnderlinedInDarkBlueWithItsPropertyIconAtTheRight)
{
    const auto node = document({"A", "B"});
    ASSERT_TRUE(node);
    const Yx::Frame frame = view.frame();
    EXPECT_EQ(node->getCaption(), "Pump");
    const Rect box = areaOf(frame), text = areaOf(frame, _3DocumentationObject::LinkColor);
    // Without the spot at the anchor.
    Yx::Frame above = frame;
    // Blanks whole rows, from four above the anchor down to the end of the picture, so that the
    // label's box alone is measured.
    std::fill(above.pixels.begin() + (view.pixelOf({0, 0, 0.5f}).y - 4) * above.size.x, above.pixels.end(), Rgba8());
    EXPECT_EQ(areaOf(above).height(), 26);
    EXPECT_GT(text.width(), 20);
    // The underline is the lowest row of the link's colour, and reaches two pixels past the text on either side.
    size_t underlined = 0;
    for (int x = text.left; x < text.right; ++x)
        underlined += is(frame.at(x, text.bottom - 1), _3DocumentationObject::LinkColor);
    // A count equal to the width means that the line has no gaps.
    EXPECT_EQ(underlined, size_t(text.width()));

    // The label is the box with the icon; its lowest row holds the border.
    const int middle = box.top + 13;
    // Six pixels in from the right edge lies the property icon, which opens no link.
    doubleClick(*node, {box.right - 6, middle});
    EXPECT_TRUE(links().opened.empty());
    // Of the two links, a double click on the text opens the first.
    doubleClick(*node, {text.left + 3, middle});
    EXPECT_EQ(links().opened, std::vector<String>{"A"});
}

TEST_F(Documentation, ALinkThatCannotBeOpenedIsReportedWithTheReason)
{
    // Set before the click, since openLink returns it as the reason.
    links().refusal = "No program for it";
    const auto node = document({"A"});
    const Yx::Frame frame = view.frame();
    const Rect box = areaOf(frame), text = areaOf(frame, _3DocumentationObject::LinkColor);
    doubleClick(*node, {text.left + 3, box.top + 13});
    EXPECT_EQ(links().opened, std::vector<String>{"A"});
    // The failure ends up in the model's exceptions, with the link as the first info and the
    // opener's reason as the second.
    const auto exceptions = model->getExceptions();
    ASSERT_EQ(exceptions.size(), 1);
    EXPECT_EQ(exceptions[0].getCode(), Result::LinkNotOpened);
    EXPECT_EQ(exceptions[0].getInfo(), "A");
    EXPECT_EQ(exceptions[0].getInfo2(), "No program for it");
}

TEST_F(Documentation, WithoutALinkTheCaptionIsPlainAndADoubleClickOpensNothing)
{
    // A list that holds just an empty string counts as no link.
    const auto node = document({""});
    const Yx::Frame frame = view.frame();
    EXPECT_EQ(areaOf(frame, _3DocumentationObject::LinkColor), Rect());
    const Rect box = areaOf(frame);
    // Eight pixels in from the left edge, away from the icon, so it would hit a link if there were
    // one.
    doubleClick(*node, {box.left + 8, box.top + 13});
    EXPECT_TRUE(links().opened.empty());
}

TEST_F(Documentation, ThePositionStateColoursTheBackgroundAndTheColourStays)
{
    const auto node = document({"A"});
    // The order matters: 1 gives red and 2 green, and 0, coming last, must leave the green of the
    // state before it.
    for (const auto& [state, color] :
         {std::pair{1, Vec3f(0.8f, 0, 0)}, {2, Vec3f(0, 0.8f, 0)}, {0, Vec3f(0, 0.8f, 0)}}) {
        m_object->set(Yx::DocumentationObject::PositionState, state);
        // Requests the drawing that frame() does not, so that the node takes up the new state.
        view.ogl().update(true);
        view.frame();
        EXPECT_EQ(node->getColorBackground(), color) << state;
    }
}

TEST_F(Documentation, AnOpenerRefusesWhatItWouldTakeForAnOption)
{
    // A plain AppInterface, because the recorder overrides openLink and would accept both. The
    // non-empty answers are the reasons for refusing.
    const auto plain = make<Yx::AppInterface>();
    EXPECT_FALSE(plain->openLink("--help", {}).isEmpty());
    EXPECT_FALSE(plain->openLink("", {}).isEmpty());
}

class ScanLabels : public OneView {
protected:
    ScanLabels() { view.lookAt({0, -10, 0}); }

    SmartPtr<_3ScanLabel> labelOn(const SmartPtr<_3Object>& scan, const String& name)
    {
        return labelOn(scan, name, view);
    }
    // `in` has to be the view whose scene holds the scan, as it is that scene's lock that guards
    // addChild.
    SmartPtr<_3ScanLabel> labelOn(const SmartPtr<_3Object>& scan, const String& name, TestView& in)
    {
        scan->setName(name);
        auto label = dynamicCast<_3ScanLabel>(Yx::AttrContainer::createByName("_3ScanLabel", _3Object::Class()));
        label->setOffset({0, 0, 0.5f});
        const AllocScene lock(&in.ogl(), AllocScene::getWriteContext());
        scan->addChild(label);
        return label;
    }
};

TEST_F(ScanLabels, ALongNameIsCutShortUnlessTheScanIsHighlighted)
{
    const auto scan = view.addNode(make<_3Object>());
    const auto label = labelOn(scan, "ScanStation10");
    ASSERT_TRUE(label);
    // The 13 characters become a star and the last eight. "Station10", with nine, is shown whole
    // below, so a cut name is no longer than that.
    EXPECT_EQ(label->getCaption(), "*tation10");
    scan->setHighlighted(true);
    EXPECT_EQ(label->getCaption(), "ScanStation10");
    scan->setHighlighted(false);
    scan->setName("Station10");
    EXPECT_EQ(label->getCaption(), "Station10");
}

TEST_F(ScanLabels, TheLabelStaysWhileItsScanIsHiddenAndShowsTheOtherIcon)
{
    const auto scan = view.addNode(make<_3Object>());
    labelOn(scan, "Scan");
    const Yx::Frame shown = view.frame();
    EXPECT_GT(areaOf(shown).width(), 0);
    {
        // The change needs the write lock, and the block releases it before frame() waits for the
        // drawing.
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        scan->setVisible(false);
    }
    const Yx::Frame hidden = view.frame();
    // With the same rectangle and black around it, the pixels that differ lie within the label.
    EXPECT_EQ(areaOf(hidden), areaOf(shown));
    EXPECT_GT(countDifferences(shown, hidden), 10) << "the icon changes";
}

TEST_F(ScanLabels, AClickOnTheIconAsksTheScansTransformToToggleTheScanOnlyInACorrespondenceView)
{
    struct Recorder : Yx::Observer {
        Yx::ExecReturn changedNotify(const Yx::Notification& change) override
        {
            // Other actions on the transform are not counted.
            toggles += change.action == Yx::Message::ToggleScan;
            return Yx::ExecReturn::Done;
        }
        // Atomic, so that a notification from another thread is counted correctly too.
        std::atomic<int> toggles = 0;
    };
    const auto transform = add(make<Yx::Transform>());
    const auto recorder = make<Recorder>();
    transform->attr(Yx::Object::ActionAttr).addObserver(recorder);
    const auto scan = view.addNode(make<_3Object>());
    const auto label = labelOn(scan, "Scan");
    // This is the object that the label sends its toggle request to; the recorder watches that
    // object's actions.
    label->setCorrespondingYXObject(transform);
    const Rect box = areaOf(view.frame());
    const auto click = [&](Vec2i pixel) {
        label->request(Yx::Message::Click, {.info = make<Yx::View2dPosInfo>(Vec2i(pixel.x, 239 - pixel.y))});
    };
    // Six pixels from the right edge and eight from the top is on the scan label's icon; the later
    // clicks reuse this box.
    click({box.right - 6, box.top + 8});
    EXPECT_EQ(recorder->toggles, 0) << "not in a correspondence view";

    TestView correspondence({320, 240}, Yx::ViewerRole::Correspondence);
    // The label stays in the main view's scene. What changes the outcome is the role of the active
    // view, not the view that holds the label.
    correspondence.host->makeActive();
    click({box.left + 4, box.top + 8});
    EXPECT_EQ(recorder->toggles, 0) << "not on the icon";
    click({box.right - 6, box.top + 8});
    EXPECT_EQ(recorder->toggles, 1);
}

TEST_F(ScanLabels, InACorrespondenceViewTheIconHidesAndShowsTheScanThereOnly)
{
    const auto scan = add(make<Yx::PtSetObject>());
    // The one scan of the model has a node in each view, and their visibility can differ.
    const auto inMain = view.nodeOf(scan);
    TestView correspondence({320, 240}, Yx::ViewerRole::Correspondence);
    const auto node = correspondence.nodeOf(scan);
    ASSERT_TRUE(inMain && node);
    correspondence.lookAt({0, -10, 0});
    const auto label = labelOn(node, "Scan", correspondence);
    label->setCorrespondingYXObject(scan);
    // Measured once, as the label stays in place while its scan is hidden.
    const Rect box = areaOf(correspondence.frame());
    const auto clickTheIcon = [&] {
        label->request(Yx::Message::Click,
                       {.info = make<Yx::View2dPosInfo>(Vec2i(box.right - 6, 239 - (box.top + 8)))});
    };
    // With the main view active the same click must change nothing, though the label hangs in the
    // other view.
    view.host->makeActive();
    clickTheIcon();
    EXPECT_TRUE(node->getVisibleFlg()) << "not in a correspondence view";

    correspondence.host->makeActive();
    clickTheIcon();
    EXPECT_FALSE(node->getVisibleFlg());
    EXPECT_TRUE(inMain->getVisibleFlg()) << "the other view keeps its scan";
    clickTheIcon();
    EXPECT_TRUE(node->getVisibleFlg());

    // Sent to the model object directly and not through a label. Both nodes are visible at this
    // point, so one toggle hides both.
    scan->request(Yx::Message::ToggleScan);
    EXPECT_FALSE(node->getVisibleFlg() || inMain->getVisibleFlg()) << "asked by no view, it reaches all";
}

TEST_F(ScanLabels, ACorrespondenceLabelWithBothIconsIsTwiceTwentyPixelsWiderThanWithout)
{
    const auto scan = view.addNode(make<_3Object>());
    scan->setName("Target");
    auto label =
        dynamicCast<_3CorrespondenceLabel>(Yx::AttrContainer::createByName("_3CorrespondenceLabel", _3Object::Class()));
    ASSERT_TRUE(label);
    label->setOffset({0, 0, 0.5f});
    {
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        scan->addChild(label);
    }
    // Measured before the states are set, to compare the same label with and without icons.
    const int plain = areaOf(view.frame()).width();
    label->setCorrespondenceState(_3CorrespondenceLabel::NormalCorrespondence);
    label->setTrafficLightState(_3CorrespondenceLabel::Red);
    // Has the label drawn again with both states; without it frame() could return the old picture.
    view.ogl().update(true);
    const Yx::Frame frame = view.frame();
    const Rect box = areaOf(frame);
    EXPECT_EQ(box.width(), plain + 40);
    // The traffic light, red, stands left of the icon. Its picture is made smaller, which mixes its colours.
    Yx::Frame reds = frame;
    // Wide limits keep the blended reds and drop white, grey and the other colours.
    for (Rgba8& pixel : reds.pixels)
        pixel = pixel.r > 150 && pixel.g < 80 && pixel.b < 80 ? pixel : Rgba8();
    const Rect red = Yx::inkBounds(reds);
    EXPECT_GT(red.width(), 0);
    // The light must end before the last 14 columns of the label, where the other icon is.
    EXPECT_LT(red.right, box.right - 14);
}

} // namespace
} // namespace Yx3d

namespace Yx3d {
namespace {

/// Two views of a split view, each with a correspondence label on each of two corresponding spheres.
class SplitView : public ModelTest {
protected:
    SplitView()
    {
        for (TestView* view : {&left, &right})
            view->lookAt({0, -10, 0});
        // Starts from another place than the left view, so that equal positions later prove that
        // the camera has moved.
        right.lookAt({3, -12, 1});
        app->getCorrespondenceSplitviewManager()->setRelevantViews({left.host, right.host});
        for (const auto& [sphere, position] : {std::pair{&a, Vec3d<double>(-4, 0, -1)}, {&b, Vec3d<double>(2, 0, 1)}}) {
            *sphere = make<Yx::Sphere>();
            (*sphere)->set(Yx::Sphere::Position, position);
            (*sphere)->set(Yx::Sphere::Radius, 0.3);
            add(*sphere);
        }
        Yx::CorrespondenceObjectInterface(*a).addCorrespondence(*b, Yx::CorrespondenceType::Found);
        for (TestView* view : {&left, &right}) {
            // The order is fixed: index 0 is the label of `a` and index 1 that of `b`, in both
            // views.
            for (const auto& sphere : {a, b})
                labels[view].push_back(labelOn(*view, sphere));
        }
    }

    SmartPtr<_3CorrespondenceLabel> labelOn(TestView& view, const SmartPtr<Yx::Sphere>& sphere)
    {
        auto label = make<_3CorrespondenceLabel>();
        label->setCorrespondenceState(_3CorrespondenceLabel::NormalCorrespondence);
        label->setCorrespondingYXObject(sphere);
        label->setOffset({0, 0, 0.5f});
        // Fetched before the scene lock is taken, since nodeOf synchronizes and takes the model's
        // lock itself.
        const auto node = view.nodeOf(sphere);
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        node->addChild(label);
        return label;
    }

    /// On the icon of the left view's label of `a`, counted from the top left.
    Vec2i iconPixel()
    {
        // Needs the drawn frame, because the label's right end depends on the picture. The
        // sphere's height of -1 plus the offset of 0.5 gives the anchor's -0.5.
        const Yx::Frame frame = left.frame();
        // The labels are white on black; the one of a is the left one.
        const Vec2i anchor = left.pixelOf({-4, 0, -0.5f});
        // Walks right, 24 rows above the anchor, from inside the label to the first black pixel or
        // the picture's edge. Were that column 100, the result would be column 94, on the icon.
        int end = anchor.x + 9;
        while (end < frame.size.x && !isBlack(frame.at(end, anchor.y - 24)))
            ++end;
        return {end - 6, anchor.y - 24};
    }

    void click(Vec2i pixel)
    {
        // Goes to the label of `a` in the left view, wherever the pixel is.
        labels[&left][0]->request(Yx::Message::Click, {.info = make<Yx::View2dPosInfo>(Vec2i(pixel.x, 239 - pixel.y))});
    }

    TestView left, right;
    SmartPtr<Yx::Sphere> a, b;
    std::map<const TestView*, std::vector<SmartPtr<_3CorrespondenceLabel>>> labels;
};

TEST_F(SplitView, AClickOnTheIconHighlightsTheCorrespondingLabelsInTheOtherViewAndTakesItsCameraThereUntilDeselected)
{
    left.host->makeInputViewer();
    const Vec2i icon = iconPixel();
    // A corner of the picture, far from the label: the request arrives but hits no icon.
    click({10, 10});
    EXPECT_FALSE(labels[&right][1]->isHighlighted()) << "not on the icon";

    click(icon);
    // `a` was clicked on the left, so the label of its partner `b` lights up on the right. The
    // label of `a` there and that of `b` on the left stay as they were.
    EXPECT_TRUE(labels[&right][1]->isHighlighted());
    EXPECT_FALSE(labels[&right][0]->isHighlighted());
    EXPECT_FALSE(labels[&left][1]->isHighlighted());
    // The spheres hang below no scan transform, so the left camera's position is taken over
    // unchanged.
    EXPECT_EQ(right.camera()->getCamPos(), left.camera()->getCamPos()) << "the scans lie as they are";

    // Deselecting the clicked object, not its partner, ends the highlight.
    a->send(Yx::Message::Deselected);
    EXPECT_FALSE(labels[&right][1]->isHighlighted());
}

TEST_F(SplitView, OffTheUiThreadTheClickIsQueued)
{
    left.host->makeInputViewer();
    const Vec2i icon = iconPixel();
    // The join ensures that the click has returned before the checks, so a missing highlight means
    // queued and not merely late.
    std::thread([&] { click(icon); }).join();
    EXPECT_FALSE(labels[&right][1]->isHighlighted());
    EXPECT_EQ(countLogged("to UI queue"), 1);
    // Runs the queued click on the test's own thread, after which the highlight is there as for a
    // direct click.
    Yx::DelayedAppInterfaceOperations::processPending();
    EXPECT_TRUE(labels[&right][1]->isHighlighted());
}

} // namespace
} // namespace Yx3d
