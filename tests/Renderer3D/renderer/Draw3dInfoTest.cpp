/*
 * Checks the frame bookkeeping of the drawing context, and what it derives from the camera and the
 * loaded matrices. prepareRedraw settles from the pending requests and the idle block what kind of
 * frame comes next. The camera queries answer in the frame of the node being drawn, and a cached
 * answer lasts until it is invalidated.
 */
#include "RendererTest.h"
#include "view3d/camera/Camera.h"

using namespace Yx3d;

TEST(Draw3dInfo, ABlockDemotesRefinementFramesUntilItRunsOut)
{
    Draw3dInfo info;
    info.setDrawBeginFlags(0xFFFF);
    // The two bits of 0x0180 are dropped when a caller passes them in.
    EXPECT_EQ(info.getDrawBeginFlags(), 0xFE7F);
    info.setDrawBeginFlags(DrawFlag::ClearDepth);

    info.requestNumRedraw(3);
    info.blockIdle(2);
    info.requestRedraw();
    EXPECT_EQ(info.getNumRedraw(), 0);
    EXPECT_FALSE(info.prepareRedraw(1));
    EXPECT_EQ(info.getIdleDraw(), 0);
    EXPECT_EQ(info.getDrawBeginFlags(), DrawFlag::ClearDepth | DrawFlag::Interactive);

    info.getCurStat().drawnPoints = 7;
    // The block has run out, so this frame is the final one. The call also moves the current
    // statistics to the previous ones and clears them.
    EXPECT_TRUE(info.prepareRedraw(1));
    EXPECT_EQ(info.getDrawBeginFlags(), DrawFlag::ClearDepth | DrawFlag::FinalFrame);
    EXPECT_EQ(info.getPrevStat().drawnPoints, 7);
    EXPECT_EQ(info.getCurStat().drawnPoints, 0);

    info.requestNumRedraw(2);
    info.requestRedraw();
    EXPECT_TRUE(info.prepareRedraw(2));
    EXPECT_EQ(info.getDrawBeginFlags(), DrawFlag::ClearDepth) << "more frames are to come";
    EXPECT_EQ(info.isIdleStopped(), 0);
}

TEST(Draw3dInfo, SubsamplingIsTheMeanRoundedUp)
{
    Draw3dInfo info;
    info.setRenderProgress();
    EXPECT_EQ(info.getSubsampleFact(), 1);
    info.accSubsampleFact(0);
    info.accSubsampleFact(4);
    info.setRenderProgress();
    // The plain mean of 0 and 4 is 2, and the expected value lies one above it.
    EXPECT_EQ(info.getSubsampleFact(), 3);
}

TEST_F(RendererTest, ACopyOfTheContextSharesTheCameraButNotTheRenderer)
{
    info->setCamera(make<PerspCamera>());
    info->setRenderPass(Draw3dInfo::RenderPass::RightEye);
    const Draw3dInfo copy(*info);
    EXPECT_EQ(copy.getCamera(), info->getCamera());
    EXPECT_EQ(copy.getViewSize(), Size);
    EXPECT_EQ(copy.getRenderer3D(), nullptr);
    EXPECT_EQ(copy.getRenderPass(), Draw3dInfo::RenderPass::None);
}

TEST_F(RendererTest, TheCameraIsFoundInAScaledNodesFrame)
{
    // The scaling applies first, so the eye solves 2 p + (0, 6, -8) = 0. The direction is halved
    // as well, while the distance is the unscaled length of (0, 6, -8).
    renderer->loadMatrix(Mat4f::scaling({2, 2, 2}) * Mat4f::translation({0, 6, -8}));
    EXPECT_EQ(info->getLocalCamPos(), Vec3f(0, -3, 4));
    EXPECT_EQ(info->getLocalCamDir(), Vec3f(0, 0, -0.5f));
    EXPECT_EQ(info->getLocalDistanceToCamera(), 10);

    renderer->loadMatrix(Mat4f::translation({1, 0, 0}));
    EXPECT_EQ(info->getLocalDistanceToCamera(), 10) << "cached";
    // Loading a matrix does not drop the cached values; this call does.
    info->invalidateMatModelView();
    EXPECT_EQ(info->getLocalCamPos(), Vec3f(-1, 0, 0));
}

TEST_F(RendererTest, TheFrustumTestFollowsTheCamera)
{
    const auto camera = make<PerspCamera>();
    camera->setFOV(toRadians(90.0f), toRadians(90.0f));
    camera->setRotXVal(0);
    camera->setCamPos({0, 0, 10});
    info->setCamera(camera);
    camera->loadCameraMatrices(*info);
    // At 10 units and 90 degrees the view reaches 10 to each side.
    EXPECT_TRUE(info->isInViewFrustum({9.9f, 0, 0}));
    EXPECT_FALSE(info->isInViewFrustum({10.1f, 0, 0}));
    EXPECT_FALSE(info->isInViewFrustum({0, 0, 10})) << "the eye itself";
    EXPECT_FALSE(info->isInViewFrustum({0, 0, 20}));
}
