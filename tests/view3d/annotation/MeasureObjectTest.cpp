/*
 * Checks how a measurement in the model appears in a view: its lines, spots and labels, their
 * captions and places, and what a cursor hits. A test attaches a measurement to the model, draws a
 * frame so that the view's node catches up, and then inspects that node's labels or the pixels at
 * projected points. The label helpers draw that frame themselves, whereas hit tests need one drawn
 * beforehand. Most lengths come from the points (0, 0, 0), (3, 4, 0) and (3, 4, 12), which give
 * whole numbers.
 */
#include "model/Shapes.h"
#include "support/ViewFixture.h"
#include "view3d/annotation/_3MeasureObject.h"
#include "view3d/shapes/_3LabelObject.h"
#include "view3d/viewer/Probe.h"

namespace Yx3d {
namespace {

using Yx::MeasureObject;

// Allows for rounding, because a component times 255 need not be whole: 0.5 gives 127.5, and the
// bytes 126 to 129 pass.
bool is(Rgba8 pixel, const Vec3f& color)
{
    return std::abs(pixel.r - color.x * 255) < 2 && std::abs(pixel.g - color.y * 255) < 2 &&
           std::abs(pixel.b - color.z * 255) < 2;
}

/// Whether any pixel within `radius` of `pixel` has that colour.
bool showsNear(const Yx::Frame& frame, Vec2i pixel, const Vec3f& color, int radius = 2)
{
    // Searches a square of 2 * radius + 1 pixels a side, so 25 pixels for radius 2 and 81 for
    // radius 4. Positions outside the frame are skipped before they are read, so a point near the
    // border may be passed in.
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const int x = pixel.x + dx, y = pixel.y + dy;
            if (x >= 0 && y >= 0 && x < frame.size.x && y < frame.size.y && is(frame.at(x, y), color))
                return true;
        }
    }
    return false;
}

class Measurements : public OneView {
protected:
    // The target is the midpoint of the line from (0, 0, 0) to (3, 4, 12), which therefore lies in
    // the middle of the picture.
    Measurements() { view.lookAt({14, -16, 9}, {1.5, 2, 6}); }

    // Mode and points are set before the measurement joins the model. In these tests mode 0 shows
    // no labels, 1 the distances, and 7 the horizontal and vertical parts as well. A failed attach
    // is reported, but the test carries on with the measurement.
    SmartPtr<MeasureObject> measure(const std::vector<Vec3f>& points, int mode)
    {
        auto measurement = make<MeasureObject>();
        measurement->set(MeasureObject::Mode, mode);
        measurement->setSimplePolygon3d(points);
        EXPECT_TRUE(measurement->attachToModel());
        return measurement;
    }

    SmartPtr<_3MeasureObject> nodeOf(const Yx::Object* measurement)
    {
        return dynamicCast<_3MeasureObject>(view.nodeOf(measurement));
    }

    /// The node's label of that name after a frame, or null.
    SmartPtr<_3LabelObject> label(const Yx::Object* measurement, const String& name)
    {
        // The labels follow the model only when a frame is drawn, so without this a caller would
        // see those from before its last change.
        view.frame();
        for (const auto& label : nodeOf(measurement)->collect<_3LabelObject>(1, 1)) {
            if (label->getName() == name)
                return label;
        }
        return nullptr;
    }

    std::vector<String> labelNames(const Yx::Object* measurement)
    {
        view.frame();
        std::vector<String> names;
        for (const auto& label : nodeOf(measurement)->collect<_3LabelObject>(1, 1))
            names.push_back(label->getName());
        // Sorted, so that the comparisons do not depend on the order of the node's children.
        std::ranges::sort(names);
        return names;
    }

    // Window coordinates for hit tests, with rows counted from the bottom. Reading pixels of a
    // frame takes view.pixelOf instead.
    Vec2i windowPixelOf(const Vec3f& point) const
    {
        const Vec3f window = view.camera()->fromWorldToClipSpace(point, 320, 240);
        return {int(std::lround(window.x)), int(std::lround(window.y))};
    }
};

TEST_F(Measurements, ADistanceShowsWithItsHorizontalAndVerticalParts)
{
    const auto measurement = measure({{0, 0, 0}, {3, 4, 12}}, 7);
    // The square root of 9 + 16 + 144 = 169. The horizontal part is the root of 9 + 16, so 5, and
    // the vertical part is 12.
    EXPECT_DOUBLE_EQ(measurement->get(MeasureObject::Distance), 13);

    const auto distance = label(measurement, "OverallLabel");
    ASSERT_TRUE(distance);
    EXPECT_EQ(distance->getCaption(), "Distance = 13.000m");
    EXPECT_EQ(distance->getCachedPos(), Vec3f(1.5f, 2, 6));
    const auto horizontal = label(measurement, "HorizontalLabel"), vertical = label(measurement, "VerticalLabel");
    ASSERT_TRUE(horizontal && vertical);
    EXPECT_EQ(horizontal->getCaption(), "Horizontal = 5.000m");
    // The parts meet in the corner (3, 4, 0), below the end point. Each label sits in the middle
    // of its own leg: (1.5, 2, 0) on the ground and (3, 4, 6) on the upright.
    EXPECT_EQ(horizontal->getCachedPos(), Vec3f(1.5f, 2, 0));
    EXPECT_EQ(vertical->getCaption(), "Vertical = 12.000m");
    EXPECT_EQ(vertical->getCachedPos(), Vec3f(3, 4, 6));

    const Yx::Frame frame = view.frame();
    // The dashes alternate with black, and the labels cover the middles.
    EXPECT_TRUE(showsNear(frame, view.pixelOf({0.6f, 0.8f, 2.4f}), _3MeasureObject::COLOR_LINE, 4));
    EXPECT_TRUE(showsNear(frame, view.pixelOf({3, 4, 10.5f}), _3MeasureObject::COLOR_LINE_AXIS, 4));
    EXPECT_TRUE(showsNear(frame, view.pixelOf({2.7f, 3.6f, 0}), _3MeasureObject::COLOR_LINE_AXIS, 4));
    // A spot in the line's colour.
    const Vec2i end = view.pixelOf({3, 4, 12});
    EXPECT_TRUE(is(frame.at(end.x, end.y), _3MeasureObject::COLOR_SPOT));
}

TEST_F(Measurements, ModeZeroHidesTheLabelsAtTheNextFrame)
{
    const auto measurement = measure({{0, 0, 0}, {3, 4, 12}}, 7);
    EXPECT_EQ(labelNames(measurement).size(), 3);
    // No lock and no explicit refresh: the frame drawn inside labelNames brings the change to the
    // node.
    measurement->set(MeasureObject::Mode, 0);
    EXPECT_TRUE(labelNames(measurement).empty());
    measurement->set(MeasureObject::Mode, 1);
    EXPECT_EQ(labelNames(measurement), std::vector<String>{"OverallLabel"});
}

TEST_F(Measurements, AChainHasALabelForEachSegmentAndTheOverallOneAtItsEnd)
{
    const auto measurement = measure({{0, 0, 0}, {3, 4, 0}, {3, 4, 12}}, 1);
    EXPECT_EQ(labelNames(measurement), (std::vector<String>{"DistanceLabel0", "DistanceLabel1", "OverallLabel"}));
    // The overall length adds up the segments, 5 + 12 = 17, rather than taking the direct distance
    // of 13 between first and last point.
    EXPECT_EQ(label(measurement, "OverallLabel")->getCaption(), "Overall = 17.000m");
    EXPECT_EQ(label(measurement, "OverallLabel")->getCachedPos(), Vec3f(3, 4, 12));
    // Names count from 0, captions from 1.
    EXPECT_EQ(label(measurement, "DistanceLabel0")->getCaption(), "d1 = 5.000m");
    EXPECT_EQ(label(measurement, "DistanceLabel0")->getCachedPos(), Vec3f(1.5f, 2, 0));
    EXPECT_EQ(label(measurement, "DistanceLabel1")->getCaption(), "d2 = 12.000m");
    EXPECT_EQ(label(measurement, "DistanceLabel1")->getCachedPos(), Vec3f(3, 4, 6));
    EXPECT_EQ(nodeOf(measurement)->numberOfMeasurePoints(), 3);

    // Takes the last point away. With one segment left, its own label disappears, and the overall
    // label changes its wording to "Distance" and moves from the end to the middle of the line.
    measurement->removePolygonPoint();
    EXPECT_EQ(labelNames(measurement), std::vector<String>{"OverallLabel"});
    EXPECT_EQ(label(measurement, "OverallLabel")->getCaption(), "Distance = 5.000m");
    EXPECT_EQ(label(measurement, "OverallLabel")->getCachedPos(), Vec3f(1.5f, 2, 0));
}

TEST_F(Measurements, PointsOfScansThatAreGoneOrNotLoadedTellSo)
{
    const auto loaded = add(make<Yx::Transform>()), unloaded = add(make<Yx::Transform>());
    // Never added to the model, so its id leads to no object there.
    const auto gone = make<Yx::Transform>();
    unloaded->addAttribute("Loaded", make<Yx::Attr<bool>>(false));
    const auto measurement = measure({{0, 0, 0}, {3, 4, 0}, {3, 4, 12}}, 1);
    // One id for each point. A segment depends on the two points at its ends, so the missing third
    // scan spoils only the second segment, and with it the sum.
    measurement->setPointScans({loaded->getUuid(), loaded->getUuid(), gone->getUuid()});

    using enum Yx::MeasureState;
    EXPECT_EQ(measurement->getSegmentStates(), (std::vector<Yx::MeasureState>{Valid, Invalid}));
    EXPECT_EQ(label(measurement, "DistanceLabel1")->getCaption(), "d2 = Invalid");
    EXPECT_EQ(label(measurement, "OverallLabel")->getCaption(), "Overall = Invalid");
    const Yx::Frame frame = view.frame();
    // Sampled away from the middle of the segment at z = 6, where the label would cover the line.
    EXPECT_TRUE(showsNear(frame, view.pixelOf({3, 4, 4.5f}), _3MeasureObject::COLOR_LINE_INVALID, 6));
    EXPECT_TRUE(showsNear(frame, view.pixelOf({0.6f, 0.8f, 0}), _3MeasureObject::COLOR_LINE, 4));

    // Now the first point belongs to the scan that is not loaded, so the first segment waits while
    // the second, between two loaded points, has its length again.
    measurement->setPointScans({unloaded->getUuid(), loaded->getUuid(), loaded->getUuid()});
    EXPECT_EQ(label(measurement, "DistanceLabel0")->getCaption(), "d1 ... Loading");
    EXPECT_EQ(label(measurement, "DistanceLabel1")->getCaption(), "d2 = 12.000m");
}

TEST_F(Measurements, FromAPointToAPlaneOnlyTheDistanceShowsBetweenThePointAndItsFoot)
{
    const auto point = make<Yx::Point3d>();
    point->set(Yx::Point3d::Position, {1, 2, 5});
    const auto plane = make<Yx::Plane>();
    plane->set(Yx::Plane::Position, {4, 4, 1});
    for (const auto& object : {SmartPtr<Yx::Object>(point), SmartPtr<Yx::Object>(plane)})
        add(object);
    auto measurement = make<MeasureObject>();
    measurement->set(MeasureObject::Mode, 7);
    measurement->setMeasuredObjects({point, plane});
    ASSERT_TRUE(measurement->attachToModel());
    // The foot of the point (1, 2, 5) on the plane is (1, 2, 1), straight below it: the distance
    // is 5 - 1 = 4 and the label sits halfway, at z = 3. Mode 7 adds no parts here.
    EXPECT_TRUE(measurement->isObjectToPlane());

    EXPECT_EQ(labelNames(measurement), std::vector<String>{"OverallLabel"});
    EXPECT_EQ(label(measurement, "OverallLabel")->getCaption(), "Distance = 4.000m");
    EXPECT_EQ(label(measurement, "OverallLabel")->getCachedPos(), Vec3f(1, 2, 3));
}

TEST_F(Measurements, ACursorHitsWithinFivePixelsOfADrawnLine)
{
    const auto measurement = measure({{0, 0, 0}, {3, 4, 12}}, 1);
    view.frame();
    const auto node = nodeOf(measurement);
    const Vec2i a = windowPixelOf({0, 0, 0}), b = windowPixelOf({3, 4, 12});
    // A unit vector along the line in window pixels and one perpendicular to it, so an offset
    // below is a distance from the line in pixels.
    const Vec2f along = Vec2f(b - a) / Vec2f(b - a).length(), across(-along.y, along.x);
    const Vec2f middle = (Vec2f(a) + Vec2f(b)) * 0.5f;
    // Rounding to whole pixels moves a probe by at most about 0.71 pixels, for which the offsets 4
    // and 6.5 leave room on either side of 5.
    const auto pixelAt = [&](float offset) {
        const Vec2f p = middle + across * offset;
        return Vec2i(int(std::lround(p.x)), int(std::lround(p.y)));
    };
    EXPECT_TRUE(node->hit2d(pixelAt(4), &view.ogl()));
    EXPECT_FALSE(node->hit2d(pixelAt(6.5f), &view.ogl()));

    // With the parts shown, the line runs through their corner instead of along the chord.
    const Vec2i corner = windowPixelOf({3, 4, 0});
    EXPECT_FALSE(node->hit2d(corner, &view.ogl()));
    measurement->set(MeasureObject::Mode, 7);
    // The node tests against the line as last drawn, so the new mode needs a frame before the
    // corner can be hit.
    view.frame();
    EXPECT_TRUE(node->hit2d(corner, &view.ogl()));

    view.host->getVisibilityManager()->setOpaqueGeometryVisible(false);
    view.frame();
    EXPECT_FALSE(node->hit2d(corner, &view.ogl())) << "the view draws no geometry";
}

TEST_F(Measurements, HighlightedLinesAreWiderAndInFrontOfEverythingWhileSpotsAlwaysAre)
{
    // Mode 0 leaves out the labels, which would cover the line, but still draws line and spots.
    const auto measurement = measure({{0, 0, 0}, {3, 4, 12}}, 0);
    const Vec3f green{0, 1, 0};
    // The wall stands at y = -1, between the camera at y = -16 and the line, whose y runs from 0
    // to 4.
    view.addNode(square(Probe::Opaque, {1.5f, -1, 6}, 30, green));
    const auto lineShows = [&](const Yx::Frame& frame) {
        return showsNear(frame, view.pixelOf({0.6f, 0.8f, 2.4f}), _3MeasureObject::COLOR_LINE, 4);
    };
    const Vec2i end = view.pixelOf({3, 4, 12});
    Yx::Frame frame = view.frame();
    EXPECT_FALSE(lineShows(frame)) << "behind the wall";
    EXPECT_TRUE(is(frame.at(end.x, end.y), _3MeasureObject::COLOR_SPOT));

    {
        // The lock ends with this block, before the next frame is drawn.
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        nodeOf(measurement)->setHighlighted(true);
    }
    frame = view.frame();
    EXPECT_TRUE(lineShows(frame));
    // Two pixels wide: along a row, the yellow of a dash is two pixels or more.
    const Vec2i middle = view.pixelOf({1.5f, 2, 6});
    int widest = 0;
    // The line is steeper than 45 degrees in this view, so a row crosses it and counts its width.
    // The midpoint itself may fall into a gap between dashes, hence the search through 17 rows for
    // the widest crossing.
    for (int dy = -8; dy <= 8; ++dy) {
        int run = 0;
        for (int dx = -6; dx <= 6; ++dx)
            run += is(frame.at(middle.x + dx, middle.y + dy), _3MeasureObject::COLOR_LINE);
        widest = std::max(widest, run);
    }
    EXPECT_GE(widest, 2);
}

// A measurement taken on a plane, or from an object to a plane, ends in it, and shows over it, line and label,
// whatever is selected: itself, its folder, the plane or the plane's folder.
TEST_F(Measurements, AMeasurementOnAPlaneShowsOverItWhateverIsSelected)
{
    const Vec2i beside = view.pixelOf({1.5f, 2.6f, 6});
    // Taken while the scene is still empty, as the colour to compare with once the plane is there.
    // The point lies in the plane but 0.6 beside the line.
    const Rgba8 background = view.frame().at(beside.x, beside.y);
    const auto folder = add(make<Yx::Transform>());
    const auto plane = add(make<Yx::Plane>(), folder.get());
    plane->set(Yx::Plane::Position, {1.5, 2, 6});
    plane->set(Yx::Plane::Normal, {0, 0, 1});
    const auto ball = make<Yx::Sphere>();
    ball->set(Yx::Sphere::Position, {1.5, 2, 7});
    ball->set(Yx::Sphere::Radius, 0.05);
    add(ball);
    const auto toThePlane = [&] {
        auto measurement = make<MeasureObject>();
        measurement->set(MeasureObject::Mode, 7);
        measurement->setMeasuredObjects({ball, plane});
        EXPECT_TRUE(measurement->attachToModel());
        return measurement;
    };
    const struct {
        const char* kind;
        SmartPtr<MeasureObject> measurement;
        Vec3f onTheLine; ///< Near the plane.
    } measurements[] = {
        {"between two points in the plane", measure({{0.5, 1, 6}, {2.5, 3, 6}}, 1), {1.5f, 2, 6}},
        {"from a ball to the plane", toThePlane(), {1.5f, 2, 6.2f}},
    };
    for (const auto& [kind, measurement, onTheLine] : measurements) {
        // Five selections for each of the two measurements, ten cases in all. The null object of
        // the first stands for an empty selection.
        const struct {
            const char* selected;
            SmartPtr<Yx::Object> object;
        } selections[] = {
            {"nothing", nullptr},
            {"the measurement", measurement},
            {"its folder", SmartPtr<Yx::Object>(measurement->retainParent())},
            {"the plane", plane},
            {"the plane's folder", folder},
        };
        for (const auto& selection : selections) {
            SCOPED_TRACE(std::string(kind) + ", selected: " + selection.selected);
            // Each measurement alone, so that the other's line is not taken for its own.
            for (const auto& other : measurements)
                other.measurement->request(other.measurement == measurement ? Yx::Message::Show : Yx::Message::Hide);
            model->setSelection(selection.object ? Yx::SelectionList{selection.object} : Yx::SelectionList{});
            const Yx::Frame frame = view.frame();
            const Rgba8 onThePlane = frame.at(beside.x, beside.y);
            // Were the plane missing from the picture, the line would show without having to win
            // over it, and the checks below would prove nothing.
            ASSERT_NE(std::tie(onThePlane.r, onThePlane.g, onThePlane.b),
                      std::tie(background.r, background.g, background.b))
                << "the plane is drawn there";
            EXPECT_TRUE(showsNear(frame, view.pixelOf(onTheLine), _3MeasureObject::COLOR_LINE, 4)) << "the line";
            const auto overall = label(measurement, "OverallLabel");
            ASSERT_NE(overall, nullptr);
            EXPECT_TRUE(overall->getVisibleFlg()) << "the label";
        }
    }
}

TEST_F(Measurements, AStoredMeasurementWithoutTwoGoodPointsDrawsNothingAndStaysAsItIs)
{
    // The picture before any measurement exists; a measurement that draws nothing must leave every
    // pixel equal to it.
    const Yx::Frame empty = view.frame();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One polygon is too short, the other has two points of which one is not a number. Both still
    // attach to the model.
    for (const std::vector<Vec3f>& points : {std::vector<Vec3f>{{1, 1, 1}}, {{0, 0, 0}, {nan, 1, 1}}}) {
        const auto measurement = measure(points, 7);
        EXPECT_EQ(countDifferences(empty, view.frame()), 0);
        EXPECT_TRUE(labelNames(measurement).empty());
        // The unusable points stay in the stored polygon: its size is still 1 or 2 after the
        // frames.
        EXPECT_EQ(measurement->get(MeasureObject::LinePolygon).size(), points.size());
        // Removed again, so that the next polygon also starts from the empty scene.
        measurement->remove();
    }
}

TEST_F(Measurements, AMoveThatKeepsThePlaceInTheWorldTakesThePolygonAlong)
{
    const auto folder = add(make<Yx::Transform>());
    folder->setName("Site");
    folder->setDTrafoOut(Mat4d<double>::translation({10, 0, 0}));
    const auto measurement = measure({{0, 0, 0}, {3, 4, 12}}, 1);
    // Setting this attribute carries out the move at once; the new parent is checked right after
    // it, with no frame between.
    measurement->set(Yx::Object::ActionAttr, Yx::AttrStrings::key(Yx::Message::MoveTo) + " /Site 1");
    EXPECT_EQ(measurement->getParent(), folder.get());
    // The folder is shifted by 10 along x, so the first point becomes 0 - 10 = -10 in the folder's
    // coordinates. The global points and the label's place come out as before the move.
    EXPECT_EQ(measurement->get(MeasureObject::LinePolygon).front(), Vec3d<double>(-10, 0, 0));
    EXPECT_EQ(measurement->getGlobalPoints().back(), Vec3d<double>(3, 4, 12));
    EXPECT_EQ(label(measurement, "OverallLabel")->getCachedPos(), Vec3f(1.5f, 2, 6));
}

} // namespace
} // namespace Yx3d
