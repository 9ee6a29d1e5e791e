// The runtime folder that Qt asks of every program, named before Qt looks for it.

#include "ui/QtRuntime.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace Yx {
namespace {

namespace fs = std::filesystem;

/// Runs with no runtime folder named and temporary files in a folder of its own; the environment comes back after.
class QtRuntime : public testing::Test {
protected:
    // The members declared below are initialised before this body runs, so both variables are
    // already saved, and the temporary folder made, when the environment changes.
    QtRuntime()
    {
        unsetenv("XDG_RUNTIME_DIR");
        setenv("TMPDIR", temporary.path().c_str(), 1);
    }

    ~QtRuntime() override
    {
        restore("XDG_RUNTIME_DIR", runtime);
        restore("TMPDIR", temporaryFiles);
    }

    static std::optional<std::string> saved(const char* name)
    {
        const char* value = std::getenv(name);
        // An unset variable and an empty one stay apart, so that restore can unset the first and
        // set the second to empty again.
        return value ? std::optional<std::string>(value) : std::nullopt;
    }

    static void restore(const char* name, const std::optional<std::string>& value)
    {
        value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }

    static std::optional<fs::path> named()
    {
        const char* value = std::getenv("XDG_RUNTIME_DIR");
        return value ? std::optional<fs::path>(value) : std::nullopt;
    }

    const std::optional<std::string> runtime = saved("XDG_RUNTIME_DIR"), temporaryFiles = saved("TMPDIR");
    TempFolder temporary;
};

TEST_F(QtRuntime, AMissingFolderIsMadeForTheUserAlone)
{
    prepareQtRuntime();
    const auto folder = named();
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->parent_path(), temporary.path());
    EXPECT_TRUE(folder->filename().string().starts_with("runtime-")) << *folder;
    // symlink_status looks at the entry itself and not at what a link leads to. owner_all is mode
    // 0700, with no bit for group or others.
    EXPECT_EQ(fs::symlink_status(*folder).permissions(), fs::perms::owner_all);
}

TEST_F(QtRuntime, AFolderOfTheUserAloneIsNamedAgainAndNoOtherIs)
{
    prepareQtRuntime();
    const fs::path folder = named().value_or("");
    ASSERT_FALSE(folder.empty());
    // With the variable still set, the next call would leave it as it is and prove nothing about
    // finding the folder again.
    unsetenv("XDG_RUNTIME_DIR");
    prepareQtRuntime();
    EXPECT_EQ(named(), folder) << "the folder of an earlier start";

    unsetenv("XDG_RUNTIME_DIR");
    // Mode 0750 in place of 0700. Name and owner stay the same, so the permissions alone decide.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    prepareQtRuntime();
    EXPECT_FALSE(named()) << "a folder that others may enter";

    // A link there could lead anywhere.
    fs::remove(folder);
    fs::create_directory(temporary / "elsewhere");
    // The target has the permissions that are accepted for a real folder, which leaves the link as
    // the only ground for refusal.
    fs::permissions(temporary / "elsewhere", fs::perms::owner_all);
    fs::create_directory_symlink(temporary / "elsewhere", folder);
    prepareQtRuntime();
    EXPECT_FALSE(named()) << "a link to a folder";
}

TEST_F(QtRuntime, TheSessionsFolderStays)
{
    setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    prepareQtRuntime();
    EXPECT_EQ(named(), fs::path("/run/user/1000"));
    // With a folder already named, none is made as a spare among the temporary files either.
    EXPECT_TRUE(fs::is_empty(temporary.path()));
}

} // namespace
} // namespace Yx
