/*
 * Checks how the memory limit of a Linux control group is found and how it holds down the point
 * loader's budget. FakeSystem writes the few files that matter into a temporary folder, and the
 * code under test takes that folder as the root of the system, so the machine's own groups play no
 * part. The first test runs through layouts of both control group versions. The second follows a
 * limit into the budget and needs a machine with enough memory for the limit to be what decides.
 */
#include "base/SystemMemory.h"
#include "points/PointLoadHandler.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace Kw_1_1 {
namespace {

constexpr uint64_t GiB = uint64_t(1) << 30;
/// What version 1 reads where no limit is set.
constexpr const char* Unlimited = "9223372036854771712";

// In these lines the fourth field is the part of the hierarchy that is mounted and the fifth is
// where. The type follows the dash.
constexpr const char* Version2Mount = "46 36 0:42 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw\n";
// Version 1 mounts each controller by itself, so the memory limit has to be looked up under the
// mount whose options name memory. The version 2 mount beside it holds no limit.
constexpr const char* Version1Mounts = "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
                                       "37 36 0:33 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
                                       "40 36 0:36 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
                                       "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";

/// The files of a system, below a folder of their own.
class FakeSystem {
public:
    // Paths are relative to the fake root, without a leading slash. The parent folders are made
    // first, as most files lie several levels down. Calls can be chained.
    FakeSystem& file(const std::filesystem::path& path, std::string_view contents)
    {
        std::filesystem::create_directories((m_root / path).parent_path());
        m_root.write(path, contents);
        return *this;
    }
    const std::filesystem::path& root() const { return m_root.path(); }

private:
    // Has to be alive while the limit is read.
    Yx::TempFolder m_root;
};

TEST(ControlGroupMemoryLimit, IsTheSmallestOnTheWayFromTheProcesssGroupToTheTop)
{
    // A limit of nullopt means that none applies, be it that the files say so, do not parse or do
    // not exist.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> files;
        std::optional<uint64_t> limit;
    };
    // The lowest limit on the way up counts, not the nearest: with max in viewer and 1073741824 in
    // app.slice the answer is 1 GiB. In version 1 the group /jobs/viewer is followed under the
    // memory mount, giving 3 GiB, and the 1 under cpu is bait. Where the mount's root is
    // /docker/abc, the group's own path, nothing remains to be appended, so the file lies right at
    // the mount point.
    const Case cases[] = {
        {"a container's own namespace",
         {{"proc/self/cgroup", "0::/\n"},
          {"proc/self/mountinfo", Version2Mount},
          {"sys/fs/cgroup/memory.max", "2147483648\n"}},
         2 * GiB},
        {"a group below one with a lower limit",
         {{"proc/self/cgroup", "0::/app.slice/viewer\n"},
          {"proc/self/mountinfo", Version2Mount},
          {"sys/fs/cgroup/app.slice/memory.max", "1073741824\n"},
          {"sys/fs/cgroup/app.slice/viewer/memory.max", "max\n"}},
         GiB},
        {"no limit on the way",
         {{"proc/self/cgroup", "0::/app.slice/viewer\n"},
          {"proc/self/mountinfo", Version2Mount},
          {"sys/fs/cgroup/app.slice/memory.max", "max\n"},
          {"sys/fs/cgroup/app.slice/viewer/memory.max", "max\n"}},
         std::nullopt},
        {"version 1 beside an empty version 2",
         {{"proc/self/cgroup", "9:name=systemd:/\n4:memory:/jobs/viewer\n1:cpu:/\n0::/\n"},
          {"proc/self/mountinfo", Version1Mounts},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", Unlimited},
          {"sys/fs/cgroup/memory/jobs/viewer/memory.limit_in_bytes", "3221225472\n"},
          {"sys/fs/cgroup/cpu/jobs/viewer/memory.limit_in_bytes", "1"}},
         3 * GiB},
        {"version 1 seen from a container without a namespace",
         {{"proc/self/cgroup", "4:memory:/docker/abc\n"},
          {"proc/self/mountinfo", "40 36 0:36 /docker/abc /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n"},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", "4294967296\n"}},
         4 * GiB},
        {"a limit that does not parse",
         {{"proc/self/cgroup", "0::/\n"},
          {"proc/self/mountinfo", Version2Mount},
          {"sys/fs/cgroup/memory.max", "lots\n"}},
         std::nullopt},
        {"no control groups", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, or files of the case before would be found too.
        FakeSystem system;
        for (const auto& [path, contents] : c.files)
            system.file(path, contents);
        EXPECT_EQ(controlGroupMemoryLimit(system.root()), c.limit);
    }
}

TEST(ControlGroupMemoryLimit, HoldsTheLoadersBudgetBelowAShareOfIt)
{
    // With less memory than the larger limit, the machine's memory and not the limit could set the
    // budget.
    if (usableMemory() < 8 * GiB)
        GTEST_SKIP() << "The machine has less memory than the limit.";
    // The fake files are gone when this returns, so the budget has to be worked out by then.
    const auto budgetUnder = [](const char* limit) {
        FakeSystem system;
        system.file("proc/self/cgroup", "0::/\n").file("proc/self/mountinfo", Version2Mount);
        system.file("sys/fs/cgroup/memory.max", limit);
        return Yx::PointLoadHandler::defaultMemoryBudget(system.root());
    };
    const size_t least = Yx::PointLoadHandler::DefaultMemoryBudget;
    // A limit of 8 GiB allows a budget of 1 GiB, an eighth. Under a limit of 1 GiB the upper bound
    // comes down to the lower one and no further.
    for (const auto& [limit, most] : {std::pair("8589934592", size_t(GiB)), {"1073741824", least}}) {
        SCOPED_TRACE(limit);
        const Yx::PointLoadHandler::MemoryBudget budget = budgetUnder(limit);
        EXPECT_EQ(budget.least, least);
        EXPECT_EQ(budget.most, most);
    }
}

} // namespace
} // namespace Kw_1_1
