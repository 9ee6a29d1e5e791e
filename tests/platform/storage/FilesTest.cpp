// Files that are replaced whole: their temporary files, also beside names as long as the file system takes.

#include "storage/Files.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Yx {
namespace {

std::span<const std::byte> bytesOf(std::string_view text)
{
    return std::as_bytes(std::span(text));
}

// A link is followed to the file that the system reaches through it, named without the link's "." and "..", also
// where ".." goes up from a folder that is a link itself.
TEST(LinkFollowing, NamesTheFileThatTheLinksReachByAPathWithoutDots)
{
    const TempFolder folder;
    folder.write("t", "");
    folder.write("deep/t", "");
    std::filesystem::create_directories(folder / "deep/er");
    std::filesystem::create_directories(folder / "up");
    std::filesystem::create_symlink("deep/er", folder / "via");
    const struct {
        const char* link;
        std::string text;
        const char* reached;
    } cases[] = {
        {"up/a", "../t", "t"},           {"a", "./up/../t", "t"}, {"b", (folder / "up/.././t").string(), "t"},
        {"deep/er/a", "../t", "deep/t"}, {"up/c", "../b", "t"},
    };
    for (const auto& [link, text, reached] : cases)
        std::filesystem::create_symlink(text, folder / link);
    for (const auto& [link, text, reached] : cases)
        EXPECT_EQ(followLinks(folder / link), folder / reached) << link << " -> " << text;
    // Up from a folder that is a link is up from where it leads, which a lexical ".." would miss.
    EXPECT_EQ(followLinks(folder / "via/a"), std::filesystem::weakly_canonical(folder / "deep/t"));
}

TEST(FileReplacement, EveryNameThatTheFileSystemTakesCanBeWritten)
{
    const TempFolder folder;
    for (size_t length = 230; length <= NAME_MAX; ++length) {
        const auto file = folder / std::string(length, 'a');
        ASSERT_EQ(replaceFile(file, bytesOf("new")), Result::Ok) << length << ": " << takeWriteFailure();
        EXPECT_EQ(readFile(file), "new") << length;
        EXPECT_EQ(folder.numFiles(), 1u) << length;
        std::filesystem::remove(file);
    }
    // A name of two-byte characters whose temporary name is cut.
    std::string umlauts;
    while (umlauts.size() + 2 <= NAME_MAX)
        umlauts += "\xC3\xA4";
    EXPECT_EQ(replaceFile(folder / umlauts, bytesOf("new")), Result::Ok);
    EXPECT_EQ(readFile(folder / umlauts), "new");
}

TEST(FileReplacement, LongNamesThatDifferOnlyAtTheirEndKeepTheirTemporaryFilesApart)
{
    const TempFolder folder;
    const std::string common(NAME_MAX - 1, 'b');
    FileReplacement first(folder / (common + "1"));
    ASSERT_TRUE(first.write(bytesOf("first")));
    // The second one's clearing of abandoned temporary files leaves the first one's alone.
    FileReplacement second(folder / (common + "2"));
    ASSERT_TRUE(second.write(bytesOf("second")));
    EXPECT_EQ(first.commit(), Result::Ok) << first.failure();
    EXPECT_EQ(second.commit(), Result::Ok) << second.failure();
    EXPECT_EQ(readFile(folder / (common + "1")), "first");
    EXPECT_EQ(readFile(folder / (common + "2")), "second");
    EXPECT_EQ(folder.numFiles(), 2u);
}

TEST(FileReplacement, TheNextWriteRemovesWhatAKilledWriterOfALongNameLeft)
{
    const TempFolder folder;
    const auto file = folder / std::string(NAME_MAX, 'c');
    if (const pid_t writer = fork(); writer == 0) {
        FileReplacement abandoned(file);
        abandoned.write(bytesOf("half"));
        _exit(0);
    } else {
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
    }
    ASSERT_EQ(folder.numFiles(), 1u) << "the writer leaves its temporary file";
    ASSERT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(replaceFile(file, bytesOf("whole")), Result::Ok);
    EXPECT_EQ(readFile(file), "whole");
    EXPECT_EQ(folder.numFiles(), 1u);
}

} // namespace
} // namespace Yx
