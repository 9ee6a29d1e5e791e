/*
 * Checks how a clipping box is laid onto a surface, and when the user hears that global clipping
 * is off. The alignment tests share a fixture whose box of 2 x 3 x 4 sits in a shifted folder;
 * they pass in global points and read the result back through global(). The clipping test needs no
 * model: it puts a recording app interface into Models, switches the setting and then restores the
 * earlier interface.
 */
#include "model/ClippingBox.h"
#include "model/AppInterface.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"

#include <gtest/gtest.h>

namespace Yx {
namespace {

class BoxOnSurface : public testing::Test {
protected:
    BoxOnSurface()
    {
        context->makeCurrent();
        folder = ClippingBoxHelper::inquireClippingBoxesFolder(root.get());
        // The folder is moved, so that global and local coordinates differ.
        folder->setDTrafoOut(Mat4d<double>::translation({100, 0, 0}));
        box->setDTrafoOut(Mat4d<double>::scaling({2, 3, 4}));
        folder->addChild(box);
    }
    ~BoxOnSurface() override
    {
        SyncAll();
        Models::the()->rmContext(context->getId());
    }

    // Includes the folder's shift of 100 along x: a box at global x = -1 has x = -101 within the
    // folder.
    Mat4d<double> global() const { return box->calcTrafoTo(nullptr); }

    SmartPtr<ModelContext> context = Models::the()->newContext();
    SmartPtr<RootObject> root = context->root();
    SmartPtr<Transform> folder;
    SmartPtr<ClippingBox> box = make<ClippingBox>();
};

TEST_F(BoxOnSurface, ThreePointsCentreTheBoxAndTurnItsXAlongTheFirstEdgeKeepingItsSize)
{
    ASSERT_TRUE(folder);
    EXPECT_EQ(ClippingBoxHelper::inquireClippingBoxesFolder(root.get()), folder) << "the same folder again";
    const std::vector<Vec3d<double>> points{{0, 0, 5}, {0, 3, 5}, {-3, 0, 5}};
    // Expected centre is the mean of the points, (-1, 1, 5). The first edge (0, 3, 0) gives only
    // the direction of x, whose length stays 2; y is normal cross x, (-1, 0, 0), at length 3.
    box->alignWithSurface({0, 0, 1}, points);
    const Mat4d<double> placed = global();
    EXPECT_LT((placed.getTranslation() - Vec3d<double>(-1, 1, 5)).length(), 1e-12);
    EXPECT_LT((placed.getRow(0) - Vec3d<double>(0, 2, 0)).length(), 1e-12);
    EXPECT_LT((placed.getRow(1) - Vec3d<double>(-3, 0, 0)).length(), 1e-12);
    EXPECT_LT((placed.getRow(2) - Vec3d<double>(0, 0, 4)).length(), 1e-12);
}

TEST_F(BoxOnSurface, OneClickTurnsTheBoxAsZIsTurnedOntoTheNormal)
{
    // Here the point comes first and the normal second, the reverse of the overload for several
    // points. The normal has length 2, yet z keeps the box's 4: only its direction counts.
    box->alignWithSurface(Vec3d<double>(1, 2, 3), Vec3d<double>(0, -2, 0));
    const Mat4d<double> placed = global();
    EXPECT_LT((placed.getTranslation() - Vec3d<double>(1, 2, 3)).length(), 1e-12);
    EXPECT_LT((placed.getRow(2) - Vec3d<double>(0, -4, 0)).length(), 1e-12);
    // Turned about x, so x stays.
    EXPECT_LT((placed.getRow(0) - Vec3d<double>(2, 0, 0)).length(), 1e-12);
    EXPECT_NEAR(placed.getRow(1).length(), 3, 1e-12);

    // A normal opposite to z leaves the turning axis open, so only the z row is checked.
    box->alignWithSurface(Vec3d<double>(0, 0, 0), Vec3d<double>(0, 0, -1));
    EXPECT_LT((global().getRow(2) - Vec3d<double>(0, 0, -4)).length(), 1e-12) << "upside down";
}

TEST(GlobalClipping, TheUserIsToldOnlyWhileItIsOff)
{
    struct Listening : AppInterface {
        void informUser(const String& text) override { told.push_back(text); }
        std::vector<String> told;
    };
    const auto before = Models::the()->getAppInterface();
    const auto app = make<Listening>();
    app->init(CreateType::New, nullptr);
    Models::the()->setAppInterface(app);
    // Nothing has been set yet, so this also shows that clipping counts as on after init.
    ClippingBoxHelper::checkGlobalClippingShowWarning();
    EXPECT_TRUE(app->told.empty());
    app->set(AppInterface::GlobalClipping, false);
    ClippingBoxHelper::checkGlobalClippingShowWarning();
    ASSERT_EQ(app->told.size(), 1u);
    EXPECT_EQ(app->told[0], "Clipping boxes cut the points only while global clipping is on.");
    Models::the()->setAppInterface(before);
}

} // namespace
} // namespace Yx
