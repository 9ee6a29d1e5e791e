#include "QtGlue.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace Host {
namespace {

// A file dialog gives back a name whose bytes are not UTF-8 with U+FFFD in their place.
QString asADialogGivesIt(const std::filesystem::path& path)
{
    return QFile::decodeName(path.c_str());
}

TEST(Names, ANameThatIsNotUtf8ComesBackFromADialogWithTheBytesThatTheFileSystemHolds)
{
    const Yx::TempFolder folder;
    std::filesystem::create_directory(folder / "caf\xe9");
    const auto file = folder.write("caf\xe9/lat\xe4.ply", "ply\n");
    folder.write("caf\xe9/plain.ply", "ply\n");

    EXPECT_TRUE(asADialogGivesIt(file).contains(QChar::ReplacementCharacter));
    EXPECT_EQ(toPath(asADialogGivesIt(file)), file);
    EXPECT_EQ(toPath(asADialogGivesIt(folder / "caf\xe9/plain.ply")), folder / "caf\xe9/plain.ply");
    // A new file that is to be written keeps its name; the folder it goes to is the real one.
    EXPECT_EQ(toPath(asADialogGivesIt(folder / "caf\xe9/new.ply")), folder / "caf\xe9/new.ply");
    EXPECT_EQ(toPath(QString::fromUtf8("/tmp/lat\xc3\xa4.ply")), std::filesystem::path("/tmp/lat\xc3\xa4.ply"));
}

} // namespace
} // namespace Host
