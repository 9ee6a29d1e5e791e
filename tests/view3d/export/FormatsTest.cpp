#include "export/ExportFormats.h"

#include <gmock/gmock.h>

namespace Yx {
namespace {

using testing::HasSubstr;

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
    const Case cases[] = {
        {"x.dxf", objects, "vrml", "x.dxf", "dxf"},        {"x.DXF", objects, "vrml", "x.DXF", "dxf"},
        {"x.iges", objects, "dxf", "x.iges", "iges"},      {"x", objects, "vrml", "x.wrl", "vrml"},
        {"site/x", objects, "iges", "site/x.igs", "iges"}, {"s.ptx", scans, "xyz_ascii", "s.ptx", "ptx"},
        {"s", scans, "xyz_ascii", "s.xyz", "xyz_ascii"},   {"a.b/s", scans, "ptx", "a.b/s.ptx", "ptx"},
    };
    for (const Case& c : cases) {
        const ExportTarget target = exportTargetOf(c.name, c.kind, format(c.chosen, c.kind));
        ASSERT_TRUE(target.format) << c.name << ": " << target.refusal;
        EXPECT_EQ(target.format->id, std::string_view(c.written)) << c.name;
        EXPECT_EQ(target.file, c.file);
        EXPECT_TRUE(target.refusal.empty());
    }
}

TEST(ExportFormats, ANameOfAnotherKindIsRefusedSayingWhatItTakes)
{
    const ExportTarget text = exportTargetOf("notes.txt", ExportKind::Objects, format("vrml", ExportKind::Objects));
    EXPECT_FALSE(text.format);
    EXPECT_EQ(text.refusal, "notes.txt ends in .txt, which names no format of objects: give it .dxf, .igs or .wrl, "
                            "or no extension for the chosen type's.");

    const ExportTarget objects = exportTargetOf("s.dxf", ExportKind::Scans, format("xyz_ascii", ExportKind::Scans));
    EXPECT_FALSE(objects.format);
    EXPECT_THAT(objects.refusal,
                HasSubstr("s.dxf is a name for objects (DXF File), not for scans: give it .ptx or .xyz"));
}

TEST(ExportFormats, EachIsDeclaredOnceWithItsWriter)
{
    EXPECT_EQ(exportFormats(ExportKind::Objects).size(), 3);
    EXPECT_EQ(exportFormats(ExportKind::Scans).size(), 2);
    for (const ExportFormat& each : exportFormats()) {
        EXPECT_FALSE(each.extensions.empty()) << each.id;
        const bool writesObjects = each.objectWriter && each.libraryExtension;
        EXPECT_EQ(writesObjects, each.kind == ExportKind::Objects) << each.id;
        EXPECT_EQ(bool(each.scanWriter), each.kind == ExportKind::Scans) << each.id;
    }
    EXPECT_EQ(format("iges", ExportKind::Objects).filter(), "IGES File (*.igs *.iges)");
    EXPECT_FALSE(findExportFormat("ptx", ExportKind::Objects));
    EXPECT_EQ(exportFormatOfFile("a.WRL", ExportKind::Objects), &format("vrml", ExportKind::Objects));
}

} // namespace
} // namespace Yx
