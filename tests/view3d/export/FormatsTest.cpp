/*
 * Checks the table of export formats and the rules that turn a typed file name into a format and a
 * file. exportTargetOf is given a name, a kind and the format chosen in advance, and answers with
 * either a format and file or a refusal. The last test walks the whole table for both kinds and
 * checks that looking up an id or an extension leads back to the same entry. Expected sentences
 * are built from the table, so a new format does not break them.
 */
#include "export/ExportFormats.h"

#include <gmock/gmock.h>

#include <regex>

namespace Yx {
namespace {

using testing::HasSubstr;

/// An extension is a dot and lower-case letters or digits, as the table's test holds, so no format can ever take this.
const char* const NoFormatsName = "notes.no-format";

/// The extensions of a kind as a sentence lists them: "a", "a or b", "a, b or c".
std::string listedExtensions(ExportKind kind)
{
    const std::vector<std::string> extensions = exportExtensions(kind);
    std::string text;
    // Three extensions are joined by "", ", " and " or " in turn, since only the last has no
    // successor. With two, the second is already the last and gets " or ".
    for (size_t i = 0; i < extensions.size(); ++i)
        text += (i == 0 ? "" : i + 1 < extensions.size() ? ", " : " or ") + extensions[i];
    return text;
}

// Hands out the table's own entry and no copy, so that a test can compare addresses.
const ExportFormat& format(const char* id, ExportKind kind)
{
    const ExportFormat* found = findExportFormat(id, kind);
    EXPECT_TRUE(found) << id;
    return *found;
}

TEST(ExportFormats, TheNameThatTheUserTypesDecidesTheFormat)
{
    const auto objects = ExportKind::Objects, scans = ExportKind::Scans;
    struct Case {
        const char* name;
        ExportKind kind;
        const char* chosen;
        const char* file;
        const char* written;
    };
    // An extension in the name beats the chosen type and is matched without regard to case, while
    // the file keeps its spelling: "x.DXF" stays so. A name without one gets the chosen format's
    // first extension. The dot in "a.b/s" belongs to the folder and does not count.
    const Case cases[] = {
        {"x.dxf", objects, "vrml", "x.dxf", "dxf"},        {"x.DXF", objects, "vrml", "x.DXF", "dxf"},
        {"x.iges", objects, "dxf", "x.iges", "iges"},      {"x", objects, "vrml", "x.wrl", "vrml"},
        {"site/x", objects, "iges", "site/x.igs", "iges"}, {"s.ptx", scans, "xyz_ascii", "s.ptx", "ptx"},
        {"s", scans, "xyz_ascii", "s.xyz", "xyz_ascii"},   {"a.b/s", scans, "ptx", "a.b/s.ptx", "ptx"},
    };
    for (const Case& c : cases) {
        const ExportTarget target = exportTargetOf(c.name, c.kind, format(c.chosen, c.kind));
        // The lines below dereference the format, so a refusal has to end the test here and show
        // its text.
        ASSERT_TRUE(target.format) << c.name << ": " << target.refusal;
        EXPECT_EQ(target.format->id, std::string_view(c.written)) << c.name;
        EXPECT_EQ(target.file, c.file);
        EXPECT_TRUE(target.refusal.empty());
    }
}

TEST(ExportFormats, ANameOfAnotherKindIsRefusedSayingWhatItTakes)
{
    // The chosen VRML type does not rescue the name: an extension that no format has is refused,
    // not replaced or extended.
    const ExportTarget unknown =
        exportTargetOf(NoFormatsName, ExportKind::Objects, format("vrml", ExportKind::Objects));
    EXPECT_FALSE(unknown.format);
    EXPECT_EQ(unknown.refusal, std::string(NoFormatsName) +
                                   " ends in .no-format, which names no format of objects: give it " +
                                   listedExtensions(ExportKind::Objects) + ", or no extension for the chosen type's.");

    // Here the extension is known, but to the other kind, so the refusal says what it stands for.
    const ExportTarget objects = exportTargetOf("s.dxf", ExportKind::Scans, format("xyz_ascii", ExportKind::Scans));
    EXPECT_FALSE(objects.format);
    EXPECT_THAT(objects.refusal, HasSubstr("s.dxf is a name for objects (DXF File), not for scans: give it " +
                                           listedExtensions(ExportKind::Scans) + ","));
}

TEST(ExportFormats, EachIsDeclaredOnceWithItsWriterAndEachExtensionNamesOneFormat)
{
    // regex_match has to cover the whole string, so ".ptx" passes while "ptx", ".PTX" and
    // ".tar.gz" do not.
    const std::regex extension(R"(\.[a-z0-9]+)");
    size_t ofEitherKind = 0;
    for (const ExportKind kind : {ExportKind::Objects, ExportKind::Scans}) {
        const std::vector<const ExportFormat*> formats = exportFormats(kind);
        ASSERT_FALSE(formats.empty());
        ofEitherKind += formats.size();
        std::vector<std::string> firsts;
        for (const ExportFormat* each : formats) {
            // The lookup gives one entry for an id, so of two entries that shared it at least one
            // would fail here. The extensions below are checked in the same way.
            EXPECT_EQ(findExportFormat(each->id, kind), each) << each->id << " is declared twice";
            ASSERT_FALSE(each->extensions.empty()) << each->id;
            firsts.push_back(each->extensions.front());
            for (const std::string& name : each->extensions) {
                EXPECT_TRUE(std::regex_match(name, extension)) << each->id << ": " << name;
                EXPECT_EQ(exportFormatOfFile("x" + name, kind), each) << name << " names another format too";
            }
            // An object format needs both its writer and its library extension. The comparison
            // works both ways, so a scan format must not have the pair.
            const bool writesObjects = each->objectWriter && each->libraryExtension;
            EXPECT_EQ(writesObjects, kind == ExportKind::Objects) << each->id;
            EXPECT_EQ(bool(each->scanWriter), kind == ExportKind::Scans) << each->id;
        }
        // The list offered to users has the first extension of each format, in alphabetical order,
        // not in the order of the table.
        std::ranges::sort(firsts);
        EXPECT_EQ(exportExtensions(kind), firsts);
        EXPECT_FALSE(exportFormatOfFile(NoFormatsName, kind));
    }
    // The two kinds together make up the whole table, so no entry is left out of both or counted
    // in both.
    EXPECT_EQ(ofEitherKind, exportFormats().size());
    EXPECT_EQ(format("iges", ExportKind::Objects).filter(), "IGES File (*.igs *.iges)");
    EXPECT_FALSE(findExportFormat("ptx", ExportKind::Objects));
    EXPECT_EQ(exportFormatOfFile("a.WRL", ExportKind::Objects), &format("vrml", ExportKind::Objects));
}

} // namespace
} // namespace Yx
