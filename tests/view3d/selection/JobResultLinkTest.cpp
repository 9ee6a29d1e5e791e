/*
 * Tests two pieces without a view: the entry in which a job carries a link to its result, and the
 * volume that a screen polygon spans through a projection. The frustum tests use a hand-made
 * matrix, so each expected answer can be worked out by dividing x and y by the distance.
 */
#include "view3d/selection/JobResultLink.h"
#include "points/selection/PointSelection.h"

#include <gtest/gtest.h>

namespace Yx3d {
namespace {

TEST(JobResultLink, GivesBackAnObjectLinkAndNothingElse)
{
    const auto job = make<Yx::ResultWrapperJob>();
    EXPECT_EQ(getJobResultLink(job.get()), nullptr);
    EXPECT_EQ(getJobResultLink(nullptr), nullptr);

    const auto link = make<Yx::PolygonFrustumAttributes>();
    setJobResultLink(job.get(), link);
    EXPECT_EQ(getJobResultLink(job.get()), link);

    // The container is stored under the same name, but the getter returns only object links and so
    // gives null.
    setJobResultLink(job.get(), make<Yx::AttrContainer>());
    EXPECT_EQ(getJobResultLink(job.get()), nullptr) << "not an object link";

    setJobResultLink(job.get(), nullptr);
    EXPECT_EQ(getJobResultLink(job.get()), nullptr);
    const auto* inOut = job->getField(Yx::JobObject::InOut);
    ASSERT_TRUE(inOut);
    const auto* entry = inOut->getField(inOut->getFieldToken(Yx::JobObjectInOut::RESULT_NAME));
    ASSERT_TRUE(entry) << "an empty entry stays";
    EXPECT_EQ(entry->getName(), Yx::JobObjectInOut::RESULT_NAME);
}

TEST(PolygonFrustum, TwoCornersSelectNothingAndAConcaveOneKeepsItsNotch)
{
    // Looking down -z from the origin, near 1, far 100, a square field of view of 90 degrees.
    Mat4d<double> projection;
    // Set column by column: with near 1 and far 100, element 10 is -(100 + 1) / (100 - 1) and
    // element 14 is -2 * 100 / 99. Element 11 makes w equal to -z.
    projection[0] = 1, projection[5] = 1, projection[10] = -101.0 / 99, projection[11] = -1;
    projection[14] = -200.0 / 99, projection[15] = 0;
    const Yx::PolygonFrustum line({{-0.5f, -0.5f}, {0.5f, 0.5f}}, projection, 1, 100);
    EXPECT_FALSE(line.contains({0, 0, -10}));
    // Two corners enclose no area, so even a large box around the line is outside.
    EXPECT_EQ(line.classify({{-100, -100, -50}, {100, 100, -2}}), Yx::VolumeOverlap::Outside);

    // A U whose notch reaches down from the top.
    const Yx::PolygonFrustum u({{-0.8f, -0.8f},
                                {0.8f, -0.8f},
                                {0.8f, 0.8f},
                                {0.2f, 0.8f},
                                {0.2f, 0},
                                {-0.2f, 0},
                                {-0.2f, 0.8f},
                                {-0.8f, 0.8f}},
                               projection, 1, 100);
    // Projects to (-0.5, 0.5), in the left arm, which spans x from -0.8 to -0.2.
    EXPECT_TRUE(u.contains({-5, 5, -10}));
    EXPECT_FALSE(u.contains({0, 5, -10})) << "in the notch";
    // Dividing by the negative w would put this point at (0.5, -0.5), inside the U; the sign of w
    // has to rule it out.
    EXPECT_FALSE(u.contains({-5, 5, 10})) << "behind the eye";
    EXPECT_FALSE(u.contains({-0.5, 0.5, -0.5})) << "before the near plane";
    EXPECT_FALSE(u.contains({-500, 500, -1000})) << "beyond the far plane";
    // The box projects to x between -0.67 and -0.36 and y between 0.36 and 0.67, all in the left
    // arm. The next one stays within 0.11 of the middle, and the third reaches 0.33 to both sides,
    // past the notch's edges at 0.2.
    EXPECT_EQ(u.classify({{-6, 4, -11}, {-4, 6, -9}}), Yx::VolumeOverlap::Inside);
    EXPECT_EQ(u.classify({{-1, 4, -11}, {1, 6, -9}}), Yx::VolumeOverlap::Outside) << "inside the notch";
    EXPECT_EQ(u.classify({{-3, 4, -11}, {3, 6, -9}}), Yx::VolumeOverlap::Partly) << "across the notch";
    EXPECT_EQ(u.classify({{-6, 4, -11}, {-4, 6, 1}}), Yx::VolumeOverlap::Partly) << "reaching behind the eye";
}

} // namespace
} // namespace Yx3d
