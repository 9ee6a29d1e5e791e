/*
 * Tests that a thread's current folder holds for that thread alone and comes back when its scope
 * ends, and that a temporary file, open to its owner only, goes with its scope.
 */
#include "storage/Paths.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

namespace Yx {
namespace {

TEST(Paths, EachThreadResolvesAgainstItsOwnFolder)
{
    const TempFolder folder;
    folder.write("here.txt", "x");
    const auto before = getCurrentDirectoryPath();
    EXPECT_TRUE(getShortPathName("here.txt").isEmpty());
    try {
        const CurrentDirectoryScope inFolder(folder.path());
        EXPECT_EQ(getShortPathName("./here.txt").path(), folder / "here.txt");
        std::thread([] { EXPECT_TRUE(getShortPathName("here.txt").isEmpty()); }).join();
        // The exception leaves the scope by unwinding, so the check after the catch shows that the
        // folder comes back on that path too.
        throw std::runtime_error("leaving");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(getCurrentDirectoryPath(), before);
    EXPECT_FALSE(setCurrentDirectoryPath(folder / "here.txt"));
}

TEST(Paths, ATemporaryFileIsPrivateAndGoesAtTheEndOfItsScope)
{
    std::filesystem::path made;
    {
        const TemporaryFile file(getTempFileName("a b;c'd", ".wrl"));
        made = file.path();
        ASSERT_FALSE(made.empty());
        EXPECT_TRUE(made.filename().string().starts_with("a b;c'd"));
        EXPECT_EQ(made.extension(), ".wrl");
        struct stat status {};
        ASSERT_EQ(stat(made.c_str(), &status), 0);
        // The mask drops the file type: 0100600 & 0777 is 0600.
        EXPECT_EQ(status.st_mode & 0777, 0600u);
    }
    EXPECT_FALSE(std::filesystem::exists(made));
}

} // namespace
} // namespace Yx
