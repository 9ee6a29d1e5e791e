#include "fuzz/targets/Target.h"
#include "storage/Files.h"

#include <gtest/gtest.h>

namespace Fuzz {
namespace {

namespace fs = std::filesystem;

class Replay : public testing::TestWithParam<std::string> {
protected:
    /// The driver's cache would follow the octrees' into the target's folder, and write there after it has gone.
    static void SetUpTestSuite() { setenv("MESA_SHADER_CACHE_DISABLE", "true", true); }

    const std::unique_ptr<Target> target = Target::all().at(GetParam())();
};

/// Else a fuzzer would only ever see the reader's first check.
TEST_P(Replay, TheSeedsAreAccepted)
{
    for (const std::string& seed : target->seeds())
        EXPECT_TRUE(target->run(seed)) << seed;
}

TEST_P(Replay, PastFindingsDoNoHarm)
{
    for (const auto& entry : fs::directory_iterator(CASES_FOLDER)) {
        const fs::path& file = entry.path();
        if (file.extension() == "." + GetParam()) {
            std::cout << file.filename() << std::endl;
            EXPECT_NO_THROW(target->run(*Yx::readFile(file)));
        }
    }
}

/// What the fuzzer found worth keeping, minimised: each covers something that the seeds do not.
TEST_P(Replay, TheKeptCorpusDoesNoHarm)
{
    const fs::path folder = fs::path(CORPUS_FOLDER) / GetParam();
    // Every target keeps one; a missing folder would replay nothing and pass.
    ASSERT_TRUE(is_directory(folder)) << folder << " holds no kept corpus";
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_NO_THROW(target->run(*Yx::readFile(entry.path()))) << entry.path().filename();
}

std::vector<std::string> targetNames()
{
    const auto names = std::views::keys(Target::all());
    return {names.begin(), names.end()};
}

INSTANTIATE_TEST_SUITE_P(Each, Replay, testing::ValuesIn(targetNames()), [](const auto& info) { return info.param; });

} // namespace
} // namespace Fuzz
