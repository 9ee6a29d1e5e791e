// Colours, unit conversion, default axes of planes and moves by path.

#include "model/AppInterface.h"
#include "model/Color.h"
#include "model/Functors.h"
#include "model/LengthConverter.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "model/Shapes.h"

#include <gtest/gtest.h>

#include <numbers>

namespace Yx {
namespace {

TEST(Color, ItsTextRoundTripsAndWhatIsNoColourIsNotValid)
{
    Color color(255, 127, 0);
    Color read;
    EXPECT_TRUE(read.setFromString(color.string()));
    EXPECT_EQ(read.string(), "255, 127, 0");
    EXPECT_EQ(read.vec3df(), Vec3f(1, 127 / 255.0f, 0));
    // Refused are a component above 255, too few or too many numbers, a word and an empty text.
    for (const char* text : {"300, 0, 0", "1, 2", "blue", "1, 2, 3, 4", ""})
        EXPECT_FALSE(read.setFromString(text)) << text;
    // The numbers are stored even when they lie outside 0 to 255, and vec3df() does not clamp
    // them: 510 / 255 = 2 and -255 / 255 = -1.
    read.setFromString("510, -255, 0");
    EXPECT_EQ(read.vec3df(), Vec3f(2, -1, 0));
}

TEST(Units, DecimalsShowTheStepExactly)
{
    const LengthConverterOnUsage metres(LengthUsage::Unconverted);
    EXPECT_EQ(metres.getRelevantDecimals(1, 3), 0);
    EXPECT_EQ(metres.getRelevantDecimals(0.5, 3), 1);
    EXPECT_EQ(metres.getRelevantDecimals(0.125, 3), 3);
    // An exact 0.0625 would need four decimals, so the second argument caps the result at 3.
    EXPECT_EQ(metres.getRelevantDecimals(0.0625, 3), 3);
    EXPECT_EQ(metres(2.5), 2.5);

    const AngleConverterOnUsage degrees(LengthUsage::Main);
    EXPECT_DOUBLE_EQ(degrees(std::numbers::pi / 6), 30);
    EXPECT_EQ(degrees.getRelevantDecimals(std::numbers::pi / 6, 3), 0);
    // This is pi / 5, or 36 degrees. What the conversion leaves in the last bits must not count as
    // decimals.
    EXPECT_EQ(degrees.getRelevantDecimals(0.6283185307179586, 3), 0);
}

TEST(Planes, DefaultAxesAreLevelAndUp)
{
    const auto plane = make<Plane>();
    auto [first, second] = plane->calcDefaultAxes();
    EXPECT_EQ(first, Vec3d<double>(1, 0, 0));
    EXPECT_EQ(second, Vec3d<double>(0, 1, 0));
    // This normal is neither of unit length nor positive. The second axis has to leave y, which is
    // now the normal's own direction, and becomes z.
    plane->set(Plane::Normal, {0, -2, 0});
    std::tie(first, second) = plane->calcDefaultAxes();
    EXPECT_EQ(first, Vec3d<double>(1, 0, 0));
    EXPECT_EQ(second, Vec3d<double>(0, 0, 1));
}

/// Keeps the parent it had before a move that keeps its place.
class Movable : public Transform {
    KW_CLASS(Movable, Transform)
public:
    // Only records the call, so a null adjustedFrom after a move means that the move did not ask
    // to keep the place.
    void adjustToKeepGlobalCoord(const Object* previous) override { adjustedFrom = previous; }
    const Object* adjustedFrom = nullptr;
};

class Moves : public testing::Test {
protected:
    Moves()
    {
        context->makeCurrent();
        for (const char* name : {"a", "b"}) {
            folders.push_back(make<Transform>());
            folders.back()->setName(name);
            root->addChild(folders.back());
        }
        folders[0]->addChild(object);
    }
    ~Moves() override
    {
        // The body runs before the members are released, so context and root are still held while
        // the context is removed.
        SyncAll();
        Models::the()->rmContext(context->getId());
    }

    // The move is done by the time set() returns, since the tests look at the parent right after
    // it.
    void request(const String& text) { object->set(Object::ActionAttr, text); }

    SmartPtr<ModelContext> context = Models::the()->newContext();
    SmartPtr<RootObject> root = context->root();
    ObjectList folders;
    SmartPtr<Movable> object = make<Movable>();
};

TEST_F(Moves, APathMovesTheObjectAndOneKeepsItsPlace)
{
    request("MoveTo " + folders[1]->inqObjPath());
    EXPECT_EQ(object->getParent(), folders[1].get());
    EXPECT_EQ(object->adjustedFrom, nullptr);
    // The trailing 1 asks to keep the place, so the object is told of the parent it came from.
    request("MoveTo " + folders[0]->inqObjPath() + " 1");
    EXPECT_EQ(object->getParent(), folders[0].get());
    EXPECT_EQ(object->adjustedFrom, folders[1].get());
    EXPECT_EQ(root->getNumExceptions(), 0u);
}

TEST_F(Moves, WhatNamesNothingOrRefusesLeavesAnException)
{
    const HandleExceptions held(root);
    request("MoveTo /nowhere");
    EXPECT_EQ(object->getParent(), folders[0].get());
    EXPECT_EQ(root->getNumExceptions(), 1u);

    // The second folder now lies below the object, which would make the next move a cycle. It is
    // refused, and the parent stays as it was.
    object->addChild(folders[1]);
    request("MoveTo " + folders[1]->inqObjPath());
    EXPECT_EQ(object->getParent(), folders[0].get()) << "not below its own descendant";
    EXPECT_EQ(root->getNumExceptions(), 2u);
    // Removing goes from the highest index down, so no index shifts. The list is then empty and
    // index 0 names nothing.
    EXPECT_TRUE(root->removeException(1));
    EXPECT_TRUE(root->removeException(0));
    EXPECT_FALSE(root->removeException(0));
}

} // namespace
} // namespace Yx
