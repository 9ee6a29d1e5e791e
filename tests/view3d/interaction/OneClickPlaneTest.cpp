/*
 * Checks parts of the one-click plane pick: the gradient of the depths, the most frequent angle
 * about a window's centre, and the points gathered for a plane. The first two run on small
 * matrices without a view. The last runs on a drawn wall but is handed made-up depths, so that
 * where a point lies tells which of the two it came from.
 */
#include "view3d/selection/SelectionTest.h"

#include "view3d/interaction/PickOneClickPlaneBehaviour.h"

#include <opencv2/core.hpp>

#include <numbers>

namespace Yx3d {
namespace {

using Pick = PickOneClickPlaneBehaviour;

constexpr float BinWidth = float(std::numbers::pi / 6), HalfBin = float(std::numbers::pi / 12);

TEST(MostFrequentAngle, ATieTakesTheLowerBinAndTheSquareSitsAtTheWindowsCentre)
{
    // Bins 3 and 1 get three votes each. The result is the winning bin's middle, not a mean of its
    // votes, and the zeros around them do not count, or bin 0 would win.
    cv::Mat angles = cv::Mat::zeros(101, 101, CV_32FC1);
    for (int i = 0; i < 3; ++i) {
        angles.at<float>(48 + i, 50) = 3 * BinWidth + 0.1f;
        angles.at<float>(52, 47 + i) = 1 * BinWidth + 0.1f;
    }
    EXPECT_FLOAT_EQ(Pick::calcMostFrequentAngleValue(angles, 4), BinWidth + HalfBin);
    // A reach of 4 about the centre (50, 50) ends at 54, so this pixel is the last inside and
    // gives bin 3 its fourth vote.
    angles.at<float>(54, 54) = 3 * BinWidth + 0.2f;
    EXPECT_FLOAT_EQ(Pick::calcMostFrequentAngleValue(angles, 4), 3 * BinWidth + HalfBin);
    angles.at<float>(55, 55) = 1 * BinWidth;
    angles.at<float>(40, 40) = 1 * BinWidth;
    EXPECT_FLOAT_EQ(Pick::calcMostFrequentAngleValue(angles, 4), 3 * BinWidth + HalfBin) << "outside the square";

    // A window clipped at the view's corner: the square is around its own centre, not around the press.
    cv::Mat clipped = cv::Mat::zeros(51, 51, CV_32FC1);
    clipped.at<float>(25, 25) = 5 * BinWidth + 0.1f;
    clipped.at<float>(0, 0) = 2 * BinWidth + 0.1f;
    clipped.at<float>(1, 1) = 2 * BinWidth + 0.1f;
    EXPECT_FLOAT_EQ(Pick::calcMostFrequentAngleValue(clipped, 4), 5 * BinWidth + HalfBin);
}

TEST(Sobel, UndrawnPixelsGiveNoGradientAndTheRimIsZero)
{
    cv::Mat depth(7, 7, CV_32FC1);
    for (int r = 0; r < 7; ++r) {
        for (int c = 0; c < 7; ++c)
            depth.at<float>(r, c) = 0.1f * float(c);
    }
    // Depth 1.0 means nothing was drawn. Elsewhere the weights 1, 2, 1 on a difference of 0.2 give
    // 0.8. Beside the hole the middle row spans 0.4 - 0.1, so 2 * 0.3 + 2 * 0.2 = 1.0; with the
    // hole counted it is 2 * 0.9 + 0.4 = 2.2.
    depth.at<float>(3, 3) = 1.0f;
    cv::Mat across, plain;
    Pick::sobel(depth, across, true, true, 1.0f);
    EXPECT_FLOAT_EQ(across.at<float>(3, 3), 0) << "not drawn";
    EXPECT_NEAR(across.at<float>(1, 2), 0.8f, 1e-5);
    // Beside the hole the walk goes on to the next drawn pixel, one column further.
    EXPECT_NEAR(across.at<float>(3, 2), 1.0f, 1e-5);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(across.at<float>(0, i) + across.at<float>(6, i) + across.at<float>(i, 0) + across.at<float>(i, 6), 0);
    Pick::sobel(depth, plain, true, false, 1.0f);
    EXPECT_NEAR(plain.at<float>(3, 2), 2.2f, 1e-5) << "counted as it is";
}

class PlanePoints : public ScanUser {
protected:
    PlanePoints()
    {
        addScan(wall({0, 0, 0}, 3, {200, 200, 200}));
        depth.assign(size_t(Size.x) * size_t(Size.y), 0.5f);
    }

    /// Candidates in one joined row through the press.
    cv::Mat candidates(int count) const
    {
        // The press is at (50, 50) of this window. Candidates alternate between rows 50 and 51
        // from column 40, so the 21st is the press's own pixel.
        cv::Mat angles = cv::Mat::zeros(101, 101, CV_32FC1);
        for (int i = 0; i < count; ++i)
            angles.at<float>(50 + (i % 2), 40 + i / 2) = 1.0f;
        return angles;
    }

    std::vector<Vec3f> find(const cv::Mat& angles, std::vector<Vec3f> picked = {})
    {
        int radius = 4;
        const Vec2i press = Middle;
        return Pick::findPointsForPlane(angles, radius, 1.0f, 0.5f,
                                        cv::Rect_<int>(press.x - 50, press.y - 50, 101, 101), press, depth.data(),
                                        Size.y, Size.x, std::move(picked), SmartPtr(&view.ogl()));
    }

    std::vector<float> depth;
};

TEST_F(PlanePoints, TwentyOneCandidatesAreFloodFilledAndTwentyFallBackToTheDepthsNearThePress)
{
    const auto filled = find(candidates(21));
    EXPECT_EQ(filled.size(), 21u);
    // The synthetic depths lie on one plane in front of the camera, unlike the wall.
    for (const Vec3f& point : filled)
        EXPECT_GT(std::abs(point.y), 0.1f);

    const auto fallback = find(candidates(20), {Vec3f(0, 0, 0)});
    ASSERT_GE(fallback.size(), 20u);
    for (const Vec3f& point : fallback)
        EXPECT_NEAR(point.y, 0, 0.05f) << "read from the wall";
}

TEST_F(PlanePoints, WithFewDrawnPixelsTheFallbackStillEnds)
{
    // Looking away from the wall, the view shows none of its points, so a search that went on
    // until it had 20 would never return.
    view.lookAt({0, -10, 0}, {0, -20, 0});
    view.frame();
    const auto found = find(candidates(0), {Vec3f(0, 0, 0)});
    EXPECT_LT(found.size(), 20u);
}

} // namespace
} // namespace Yx3d
