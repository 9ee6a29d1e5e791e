/*
 * Imports a VRML 1.0 file while a shell script plays the converter, and checks what the script was
 * given, what the model holds afterwards and that no temporary file stays. The fixture redirects
 * PATH and TMPDIR before a test runs and restores both afterwards. The script leaves its arguments
 * in a file that the tests read back, and takes its exit code from CONVERTER_EXIT.
 */
#include "VRML/VrmlFixture.h"
#include "view3d/shapes/_3Box.h"

#include <cstdlib>
#include <fstream>

namespace Yx3d {
namespace {

using testing::ElementsAre;

size_t filesIn(const std::filesystem::path& folder)
{
    return size_t(std::ranges::distance(std::filesystem::directory_iterator(folder)));
}

/// Puts a stand-in for the converter first on the search path, and the temporary files into a folder of their own.
class VrmlConversion : public VrmlImport {
protected:
    VrmlConversion()
    {
        std::filesystem::create_directories(tools / "temp");
        // The script writes its output before it exits, so even with a failing code a well-formed
        // result lies at the second argument; the exit code alone marks the failure.
        const auto program = tools.write(VRMLConverterName, R"(#!/bin/sh
for argument in "$@"; do printf '%s\n' "$argument"; done > ")" + (tools / "arguments").string() +
                                                                R"("
printf '#VRML V2.0 utf8\nShape { geometry Box { size 1 2 3 } }\n' > "$2"
exit ${CONVERTER_EXIT:-0}
)");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        m_path = std::getenv("PATH");
        m_temp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        setenv("PATH", (tools.path().string() + ":" + m_path).c_str(), 1);
        setenv("TMPDIR", (tools / "temp").c_str(), 1);
    }
    ~VrmlConversion() override
    {
        setenv("PATH", m_path.c_str(), 1);
        // An unset and an empty TMPDIR are both stored as an empty string, and both end up unset
        // here.
        m_temp.empty() ? unsetenv("TMPDIR") : setenv("TMPDIR", m_temp.c_str(), 1);
        // The environment belongs to the process, so an exit code left behind would fail the
        // conversions of later tests.
        unsetenv("CONVERTER_EXIT");
    }

    std::vector<std::string> arguments() const
    {
        std::ifstream in(tools / "arguments");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    static constexpr const char* VRMLConverterName = "vrml1tovrml2.exe";
    const std::string OldFile = "#VRML V1.0 ascii\nSeparator { Cube { } }\n";
    Yx::TempFolder tools;

private:
    std::string m_path, m_temp;
};

TEST_F(VrmlConversion, AnOldFileIsConvertedFirst)
{
    model->addException(Yx::Exception(Result::Missing, "earlier"), false);
    const auto imported = import(OldFile, "a b;c'd.wrl");
    ASSERT_EQ(imported.result, Result::Ok) << imported.failure;
    const auto passed = arguments();
    ASSERT_EQ(passed.size(), 2u);
    EXPECT_EQ(passed[0], (folder / "a b;c'd.wrl").string());
    EXPECT_TRUE(passed[1].ends_with(".wrl"));
    const auto boxes = imported.object->collect<_3Box2>();
    ASSERT_EQ(boxes.size(), 1u);
    // The size comes from the script's output, not from the Cube in OldFile, so it proves that the
    // converted file was read.
    EXPECT_EQ(boxes[0]->getSize(), Vec3f(1, 2, 3));
    // The earlier exception stays and the old header adds none once the conversion succeeds.
    EXPECT_THAT(rootCodes(), ElementsAre(Result::Missing));
    EXPECT_EQ(filesIn(tools / "temp"), 0u);
}

TEST_F(VrmlConversion, AFailedConversionKeepsTheHeaderError)
{
    setenv("CONVERTER_EXIT", "3", 1);
    const auto refused = import(OldFile);
    EXPECT_EQ(refused.result, Result::WrongFormat);
    EXPECT_THAT(refused.failure.utf8(), testing::HasSubstr(VRMLConverterName));
    EXPECT_THAT(rootCodes(), ElementsAre(Result::WrongHeader));
    EXPECT_EQ(filesIn(tools / "temp"), 0u);

    std::filesystem::remove(tools / VRMLConverterName);
    // Without this the WrongHeader of the first import would still be listed beside that of the
    // second.
    model->clearExceptions();
    const auto missing = import(OldFile);
    EXPECT_EQ(missing.result, Result::WrongFormat);
    EXPECT_THAT(missing.failure.utf8(), testing::HasSubstr(VRMLConverterName));
    EXPECT_THAT(rootCodes(), ElementsAre(Result::WrongHeader));
    EXPECT_EQ(filesIn(tools / "temp"), 0u);
}

} // namespace
} // namespace Yx3d
