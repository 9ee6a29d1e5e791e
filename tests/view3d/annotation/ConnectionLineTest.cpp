/*
 * Checks the colour and the life of the line between two corresponding targets. connect links them
 * in the data model, lets a visitor create the line in the view's scene, and draws a frame, after
 * which the tests read the colour last used.
 */
#include "model/Correspondence.h"
#include "model/Shapes.h"
#include "support/ViewFixture.h"
#include "view3d/annotation/CreateConnectionLinesVisitor.h"
#include "view3d/annotation/_3ConnectionLine.h"

namespace Yx3d {
namespace {

class ConnectionLines : public OneView {
protected:
    ConnectionLines() { view.lookAt({0, -10, 2}); }

    // The target hangs below a transform of its own, so its global place is `scanPlace` plus
    // `position`.
    SmartPtr<Yx::Object> sphereIn(const Vec3d<double>& scanPlace, const Vec3d<double>& position, bool asPlane = false)
    {
        const auto scan = add(make<Yx::Transform>());
        scan->setDTrafoOut(Mat4d<double>::translation(scanPlace));
        SmartPtr<Yx::Object2d> target =
            asPlane ? SmartPtr<Yx::Object2d>(make<Yx::Plane>()) : SmartPtr<Yx::Object2d>(make<Yx::Sphere>());
        target->set(Yx::Object2d::Position, position);
        return add(SmartPtr<Yx::Object>(target), scan.get());
    }

    /// Links the two, and returns the one line that the view then has.
    SmartPtr<_3ConnectionLine> connect(const SmartPtr<Yx::Object>& a, const SmartPtr<Yx::Object>& b)
    {
        Yx::CorrespondenceObjectInterface(*a).addCorrespondence(*b, Yx::CorrespondenceType::Found);
        // Draws once so that the view has taken in both targets before the visitor looks for them.
        view.frame();
        {
            // The block gives the lock back before the next frame() waits for the drawing.
            const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
            CreateConnectionLinesVisitor visitor(&view.scene());
            model->structureVisitor(visitor);
        }
        view.frame();
        const auto lines = view.scene().collect<_3ConnectionLine>();
        EXPECT_EQ(lines.size(), 1);
        return lines.empty() ? nullptr : lines[0];
    }
};

TEST_F(ConnectionLines, TargetsThatCoincideAfterTheScansPlacementGetTheColourOfDistanceZero)
{
    // Both end at (1, 0, 1): 1 + 0 and -1 + 2 along x.
    const auto line = connect(sphereIn({1, 0, 0}, {0, 0, 1}), sphereIn({-1, 0, 0}, {2, 0, 1}));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->getLastColor(), Vec3f(0, 1, 0));
}

TEST_F(ConnectionLines, HalfTheLargestValidDistanceIsYellowAndNoTargetIsRed)
{
    // Green stands for distance 0 and red for no valid target, so halfway both channels are full.
    const double half = Yx::CTNormalColoringStrategy::getDefaultMaxValidDist() / 2;
    const auto line = connect(sphereIn({0, 0, 0}, {0, 0, 1}), sphereIn({0, 0, 0}, {half, 0, 1}));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->getLastColor(), Vec3f(1, 1, 0));
}

TEST_F(ConnectionLines, WithoutATargetTheLineIsRedAndWithoutAStrategyBlack)
{
    // The plane lies exactly on the sphere, yet does not count as a target, so distance 0 does not
    // turn the line green.
    const auto line = connect(sphereIn({0, 0, 0}, {0, 0, 1}), sphereIn({0, 0, 0}, {0, 0, 1}, true));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->getLastColor(), Vec3f(1, 0, 0));
    line->setColoringStrategy(nullptr);
    // frame() requests no drawing itself, so the new strategy needs this update to show.
    view.ogl().update(true);
    view.frame();
    EXPECT_EQ(line->getLastColor(), Vec3f(0, 0, 0));
}

TEST_F(ConnectionLines, RemovingEitherObjectRemovesTheLine)
{
    const auto first = sphereIn({0, 0, 0}, {0, 0, 1}), second = sphereIn({0, 0, 0}, {1, 0, 1});
    ASSERT_TRUE(connect(first, second));
    // An object cannot be connected with itself.
    EXPECT_FALSE(make<_3ConnectionLine>()->setConnectedObjects(dynamicCast<Yx::Object3d>(first),
                                                               dynamicCast<Yx::Object3d>(first)));
    second->remove();
    // The removal reaches the scene as a deferred change.
    Yx::SyncAll();
    EXPECT_TRUE(view.scene().collect<_3ConnectionLine>().empty());
}

} // namespace
} // namespace Yx3d
