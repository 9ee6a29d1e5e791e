#include "export/ExportObjects.h"
#include "support/TempFolder.h"
#include "view3d/export/ExportFixture.h"

#include <cstring>
#include <fstream>

namespace Yx3d {
namespace {

/// A line of this process's status, in KiB; 0 when there is none.
double statusValue(const char* key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(key))
            return std::stod(line.substr(std::strlen(key)));
    }
    return 0;
}

/// Starts the peak of the resident memory over from where it stands now. False where the system cannot.
bool resetPeakMemory()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5" << std::flush;
    return bool(clear);
}

/// A terrain of rows x columns cells, two triangles each.
SmartPtr<_3Mesh> terrain(int rows, int columns)
{
    std::vector<Vec3f> vertices;
    for (int row = 0; row <= rows; ++row) {
        for (int column = 0; column <= columns; ++column)
            vertices.emplace_back(column * 0.1f, row * 0.1f, std::sin(column * 0.05f) * std::cos(row * 0.03f));
    }
    std::vector<uint32_t> indices;
    indices.reserve(size_t(rows) * size_t(columns) * 6);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const auto near = uint32_t(row * (columns + 1) + column), far = near + uint32_t(columns + 1);
            indices.insert(indices.end(), {near, near + 1, far, near + 1, far + 1, far});
        }
    }
    return meshOf(std::move(vertices), std::move(indices), MeshType::Triangles, "terrain");
}

class ExportStreams : public ModelTest {};

TEST_F(ExportStreams, AMillionTrianglesGoOutWithoutTheFileInMemory)
{
    const Yx::SelectionList meshes{terrain(500, 1000)};
    const Yx::TempFolder folder;
    for (const char* format : {"dxf", "vrml"}) {
        if (!resetPeakMemory())
            GTEST_SKIP() << "the peak of the resident memory cannot be reset here";
        const double before = statusValue("VmRSS:");
        // As a file, 120 MB of DXF or 58 MB of VRML.
        ASSERT_TRUE(Yx::ExportObjects({}).exportData(meshes, String::fromPath(folder / "terrain"), format));
        const double growthMiB = (statusValue("VmHWM:") - before) / 1024;
        EXPECT_LT(growthMiB, 16) << format;
    }
}

} // namespace
} // namespace Yx3d
