#include "model/Functors.h"
#include "model/Models.h"
#include "points/selection/Jobs.h"

#include <gtest/gtest.h>

#include <thread>

namespace Yx {
namespace {

/// Leaves the last of its work to the model's thread, as a job that changes the model under its lock may.
class PuttingOffJob : public JobObject {
    KW_CLASS(PuttingOffJob, JobObject)
public:
    std::atomic<bool> finished = false;

protected:
    Result perform() override
    {
        postToModelThread([this] {
            // Work that takes a while, long after the job itself has returned.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            finished = true;
        });
        return Result::Ok;
    }
};

TEST(JobManager, AJobHasRunWithWhatItPutOffWhenTheManagerReturns)
{
    const auto model = Models::the()->newContext();
    model->makeCurrent();
    const auto manager = model->getJobManagerInterface();
    ASSERT_TRUE(manager);
    EXPECT_EQ(model->getJobManagerInterface(), manager);

    auto job = make<PuttingOffJob>();
    EXPECT_EQ(manager->executeJob(job, true), Result::Ok);
    EXPECT_TRUE(job->isComplete());
    EXPECT_TRUE(job->finished);
    EXPECT_EQ(manager->getNumJobsExecuted(), 1);
    EXPECT_EQ(manager->executeJob(nullptr, true), Result::Missing);
    SyncAll();
    Models::the()->rmContext(model->getId());
}

} // namespace
} // namespace Yx
