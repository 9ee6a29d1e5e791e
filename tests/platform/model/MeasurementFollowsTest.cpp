#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "storage/ModelStorage.h"
#include "storage/StgFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>

namespace Yx {
namespace {

/// What a measurement between objects can be tied to, at (3, 4, 0) in the folder "Site", with the distance that it
/// gives from a point at the origin after each change below. A plane faces along x, a pipe runs along z with a radius
/// of 1 and a length of 30; a point-like object is measured by its centre.
struct Kind {
    const char* name;
    std::function<SmartPtr<Object3d>()> make;
    bool isSurface;
    /// Initially, after a move to (9, 12, 0), after a turn on its own centre (normal or axis to y), after the folder
    /// turns by 90° about a vertical through (0, 4, 0), after a property page puts it at (8, 0, 6), after the folder
    /// moves by (-3, 0, 0), and below another folder that is then moved by (0, -4, 0).
    double initial, moved, turned, folderTurned, edited, folderMoved, movedAway;
};

void PrintTo(const Kind& kind, std::ostream* out)
{
    *out << kind.name;
}

SmartPtr<Object3d> point()
{
    return make<Point3d>();
}

SmartPtr<Object3d> sphere()
{
    auto sphere = make<Sphere>();
    sphere->set(Sphere::Radius, 0.5);
    return sphere;
}

SmartPtr<Object3d> origin()
{
    return make<Origin>();
}

SmartPtr<Object3d> plane()
{
    auto plane = make<Plane>();
    plane->set(Plane::Normal, {1, 0, 0});
    return plane;
}

SmartPtr<Object3d> pipe()
{
    auto pipe = make<Pipe>();
    pipe->set(Pipe::Axis, {0, 0, 1});
    pipe->set(Pipe::Radius, 1.0);
    pipe->set(Pipe::Length, 30.0);
    return pipe;
}

const Kind Kinds[] = {
    {"point", point, false, 5, 15, 5, 7, 10, 4, 3},   {"sphere", sphere, false, 5, 15, 5, 7, 10, 4, 3},
    {"origin", origin, false, 5, 15, 5, 7, 10, 4, 3}, {"plane", plane, true, 3, 9, 4, 7, 8, 0, 3},
    {"pipe", pipe, true, 4, 14, 2, 6, 7, 3, 2},
};

class MeasurementBetweenObjects : public testing::TestWithParam<Kind> {
protected:
    MeasurementBetweenObjects()
    {
        context->makeCurrent();
        site->setName("Site");
        root->addChild(site);
        root->addChild(fixed);
        target->set(Object2d::Position, {3, 4, 0});
        site->addChild(target);
    }
    ~MeasurementBetweenObjects() override
    {
        SyncAll();
        Models::the()->rmContext(context->getId());
    }

    SmartPtr<MeasureObject> measure()
    {
        auto measurement = make<MeasureObject>();
        const ObjectList objects = GetParam().isSurface ? ObjectList{fixed, target} : ObjectList{target, fixed};
        measurement->setMeasuredObjects(objects);
        EXPECT_TRUE(measurement->attachToModel());
        return measurement;
    }

    /// What a save writes: the stored distance, and the stored path, which is the one the objects give now.
    static void expectStored(const MeasureObject& measurement, double distance)
    {
        EXPECT_NEAR(measurement.get(MeasureObject::Distance), distance, 1e-9);
        const Polygon3d stored = measurement.get(MeasureObject::LinePolygon);
        const Polygon3d now = measurement.getMeasuredPath();
        ASSERT_EQ(stored.size(), 2u);
        ASSERT_EQ(now.size(), 2u);
        for (size_t i = 0; i < 2; ++i)
            EXPECT_NEAR((stored[i] - now[i]).length(), 0, 1e-9) << "end " << i;
        EXPECT_NEAR((stored[1] - stored[0]).length(), distance, 1e-9);
    }

    SmartPtr<ModelContext> context = Models::the()->newContext();
    SmartPtr<RootObject> root = context->root();
    SmartPtr<Transform> site = make<Transform>();
    SmartPtr<Point3d> fixed = make<Point3d>();
    SmartPtr<Object3d> target = GetParam().make();
};

/// A turn by 90° about the vertical through `pivot`, in the frame that it is applied in.
Mat4d<double> turnAbout(const Vec3d<double>& pivot)
{
    return Mat4d<double>::translation(-pivot) * Mat4d<double>::rotation({0, 0, 1}, std::numbers::pi / 2) *
           Mat4d<double>::translation(pivot);
}

TEST_P(MeasurementBetweenObjects, StoresWhatItsObjectsGiveAfterEveryChange)
{
    const Kind& kind = GetParam();
    const auto measurement = measure();
    expectStored(*measurement, kind.initial);

    // The property pages write the position; Move Object and the alignments, with their undo, are run in a view.
    target->set(Object2d::Position, {9, 12, 0});
    expectStored(*measurement, kind.moved);
    target->set(Object2d::Position, {8, 0, 6});
    expectStored(*measurement, kind.edited);
    target->set(Object2d::Position, {3, 4, 0});
    expectStored(*measurement, kind.initial);

    // Rotate Object turns a surface on its own centre.
    if (isA<Plane>(target.get()))
        target->set(Plane::Normal, {0, 1, 0});
    if (isA<Pipe>(target.get()))
        target->set(Pipe::Axis, {0, 1, 0});
    expectStored(*measurement, kind.turned);
}

TEST_P(MeasurementBetweenObjects, StoresWhatItsObjectsGiveAfterTheFrameAboveThemChanges)
{
    const Kind& kind = GetParam();
    const auto measurement = measure();

    // The folder's Transformation page turns it, moves it and puts it back.
    site->setDTrafoOut(turnAbout({0, 4, 0}));
    expectStored(*measurement, kind.folderTurned);
    site->setDTrafoOut(Mat4d<double>::translation({-3, 0, 0}));
    expectStored(*measurement, kind.folderMoved);
    site->setDTrafoOut(Mat4d<double>());
    expectStored(*measurement, kind.initial);
}

TEST_P(MeasurementBetweenObjects, KeepsThePathInTheFrameOfItsFolderWhenThatMoves)
{
    const auto measurement = measure();
    const Polygon3d before = measurement->getMeasuredPath();
    measurement->getParent()->setDTrafoOut(Mat4d<double>::translation({0, 0, 2}));
    const Polygon3d stored = measurement->get(MeasureObject::LinePolygon);
    ASSERT_EQ(stored.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(stored[i], before[i] - Vec3d<double>(0, 0, 2)) << "end " << i;
    EXPECT_NEAR(measurement->get(MeasureObject::Distance), GetParam().initial, 1e-9);
}

TEST_P(MeasurementBetweenObjects, FollowsAnObjectIntoAnotherFolder)
{
    const Kind& kind = GetParam();
    const auto measurement = measure();
    const auto other = make<Transform>();
    root->addChild(other);

    ASSERT_TRUE(target->moveTo(other, false));
    other->setDTrafoOut(Mat4d<double>::translation({0, -4, 0}));
    expectStored(*measurement, kind.movedAway);
    // The folder that it left no longer counts.
    site->setDTrafoOut(Mat4d<double>::translation({100, 0, 0}));
    expectStored(*measurement, kind.movedAway);
}

TEST_P(MeasurementBetweenObjects, MadeAfterAnEditThatIsThenPutBackStoresThePlaceItReturnsTo)
{
    target->set(Object2d::Position, {9, 12, 0});
    const auto measurement = measure();
    expectStored(*measurement, GetParam().moved);
    target->set(Object2d::Position, {3, 4, 0});
    expectStored(*measurement, GetParam().initial);
}

TEST_P(MeasurementBetweenObjects, ASaveWritesTheDistanceOfWhereItsObjectsAreNow)
{
    const auto measurement = measure();
    measurement->setName("Span");
    target->set(Object2d::Position, {9, 12, 0});
    const TempFolder folder;
    ASSERT_EQ(ModelStorage().save(folder / "model.Yxmod"), Result::Ok);

    // As another program reads the file, without the objects to measure again.
    std::string model;
    ASSERT_EQ(StgFile::loadElement(folder / "model.Yxmod", "Model", model), Result::Ok);
    const size_t distance = model.find("Attr \"Distance\"", model.find("Value \"Span\""));
    ASSERT_NE(distance, std::string::npos);
    EXPECT_NEAR(std::stod(model.substr(model.find("Value ", distance) + 6)), GetParam().moved, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MeasurementBetweenObjects, testing::ValuesIn(Kinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MeasurementBetweenObjectsAlone, NoLongerFollowsObjectsOnceItHasLeftTheModel)
{
    const auto context = Models::the()->newContext();
    context->makeCurrent();
    const auto root = context->root();
    const auto a = make<Point3d>(), b = make<Point3d>();
    b->set(Object2d::Position, {3, 4, 0});
    root->addChildren({a, b});
    const auto measurement = make<MeasureObject>();
    measurement->setMeasuredObjects({a, b});
    ASSERT_TRUE(measurement->attachToModel());
    EXPECT_EQ(measurement->get(MeasureObject::Distance), 5);

    measurement->getParent()->rmChild(measurement.get());
    b->set(Object2d::Position, {0, 0, 12});
    EXPECT_EQ(measurement->get(MeasureObject::Distance), 5);
    EXPECT_FALSE(b->attr(Object2d::Position).hasObserver(measurement.get()));
    SyncAll();
    Models::the()->rmContext(context->getId());
}

} // namespace
} // namespace Yx
