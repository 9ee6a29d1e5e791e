#include "model/DataManager.h"
#include "storage/ImageIO.h"
#include "support/TempFolder.h"
#include "view3d/export/ExportFixture.h"
#include "view3d/export/_3ExportHelper.h"
#include "view3d/material/_3Material.h"

#include <cstdio>
#include <fmt/format.h>

namespace Yx3d {
namespace {

using Settings = Yx::MeshImportSettings;
using testing::ElementsAre;
using testing::IsSupersetOf;

const char* Scene = R"(#VRML V2.0 utf8
Shape {
	appearance Appearance { material Material { diffuseColor 1 0 0 shininess 0.2 } }
	geometry IndexedFaceSet {
		coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0 ] }
		color Color { color [ 1 0 0, 0 1 0, 0 0 1 ] }
		coordIndex [ 0 1 2 -1 ]
	}
}
Shape {
	appearance Appearance { texture ImageTexture { url "blue.png" } }
	geometry IndexedFaceSet {
		coord Coordinate { point [ 2 0 0, 3 0 0, 3 1 0, 2 1 0 ] }
		texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] }
		coordIndex [ 0 1 2 3 -1 ]
	}
}
Shape { geometry IndexedLineSet { coord Coordinate { point [ 0 2 0, 1 2 0, 2 2 0 ] } coordIndex [ 0 1 2 -1 ] } }
Shape { geometry PointSet { coord Coordinate { point [ 0 3 0, 1 3 0 ] } } }
)";

/// The vertices of every mesh below an object, in global coordinates, in order.
std::vector<Point> verticesBelow(Yx::Object& object)
{
    std::vector<Point> points;
    for (const auto& mesh : object.collect<_3Mesh>()) {
        const Mat4d<double> toGlobal = mesh->calcTrafoTo(nullptr);
        for (const Vec3f& vertex : BufferReader<Vec3f>(mesh->getGeometry()->getVertexBuffer()))
            points.push_back(toGlobal.transformPoint(Point(vertex)));
    }
    return points;
}

struct Exporting : Yx::AppInterface {
    int getObjectExportTarget(String& path, String& formatId) override
    {
        path = target, formatId = "vrml";
        return 0;
    }
    String target;
};

class VrmlRoundTrip : public ModelTest {
protected:
    VrmlRoundTrip() : ModelTest(make<Exporting>()) { view.lookAt({1.5, -10, 1.5}, {1.5, 0, 1.5}); }

    TestView view;
    Yx::TempFolder folder;
};

TEST_F(VrmlRoundTrip, WhatIsImportedComesBackTheSame)
{
    Yx::Image blue(2, 2);
    blue.fill({0, 0, 255, 255});
    ASSERT_EQ(Yx::ImageIO::saveImage(blue, folder / "blue.png"), Result::Ok);
    const auto first = Yx::DataManager::the().importFile(folder.write("scene.wrl", Scene));
    ASSERT_EQ(first.result, Result::Ok);
    Yx::SyncAll();
    // Imported upright: the file's y is the scene's z.
    const Rgba8 textured{0, 0, 255, 255};
    ASSERT_EQ(view.colorAt({2.5f, 0, 0.5f}), textured);

    static_cast<Exporting&>(*app).target = String::fromPath(folder / "out" / "site.wrl");
    std::filesystem::create_directory(folder / "out");
    _3ExportHelper::exportObjects(&view.scene());
    ASSERT_TRUE(std::filesystem::exists(folder / "out" / "site.wrl"));
    // The textured quad's picture goes beside the file.
    EXPECT_EQ(std::ranges::distance(std::filesystem::directory_iterator(folder / "out")), 2);

    // An independent reader sees each shape with what was written for it.
    const std::string command =
        "/usr/bin/python3 " READERS_FOLDER "/check_vrml.py '" + (folder / "out" / "site.wrl").string() + "'";
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        std::string text;
        char block[1024];
        for (size_t read; (read = std::fread(block, 1, sizeof block, pipe)) > 0;)
            text.append(block, read);
        if (const int status = pclose(pipe); WEXITSTATUS(status) != 77) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            // The quad was imported as two triangles, the line strip as two lines. The reader places the shapes
            // where the file that was imported had them, +y up.
            EXPECT_THAT(linesOf(text), IsSupersetOf({"actor 3 1", "colors 255 0 0, 0 255 0, 0 0 255", "actor 4 2",
                                                     "actor 3 2", "actor 2 2", "bounds 0 3 0 3 0 0"}))
                << text;
        }
    }

    // Read back as every VRML file is, +y up, the export comes back in its place.
    ASSERT_EQ(app->meshImport().get(Settings::Orientation), Settings::YUp);
    const auto second = Yx::DataManager::the().importFile(folder / "out" / "site.wrl");
    ASSERT_EQ(second.result, Result::Ok);
    const auto before = verticesBelow(*first.object), after = verticesBelow(*second.object);
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_LT((before[i] - after[i]).length(), 1e-5) << i;

    const auto meshes = second.object->collect<_3Mesh>();
    ASSERT_FALSE(meshes.empty());
    const auto colors = BufferReader<Rgb8>(meshes[0]->getGeometry()->getColorBuffer());
    EXPECT_THAT(colors, ElementsAre(Rgb8{255, 0, 0}, Rgb8{0, 255, 0}, Rgb8{0, 0, 255}));
    EXPECT_NEAR(meshes[0]->getAppearance()->getMaterial()->getShininess(),
                first.object->collect<_3Mesh>()[0]->getAppearance()->getMaterial()->getShininess(), 1e-6);
    first.object->remove();
    Yx::SyncAll();
    EXPECT_EQ(view.colorAt({2.5f, 0, 0.5f}), textured);
}

// The file's +y up becomes the model's +z up and back by a swap of axes: the coordinates come back as they were
// written, whatever holds the shape and however often the file goes round.
TEST_F(VrmlRoundTrip, CoordinatesComeBackExactlyRoundAfterRound)
{
    const std::string face = "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0.1 1 0.3, 1 0.7 -2.9, "
                             "-0.4 3.3 1 ] } coordIndex [ 0 1 2 ] } }\n";
    // In the shortest text that reads back, so that a failure shows the drift.
    const auto written = [](const std::vector<Point>& points) {
        std::vector<std::string> texts;
        for (const Point& p : points)
            texts.push_back(fmt::format("{} {} {}", p.x, p.y, p.z));
        return texts;
    };
    const auto upright = written({{0.1f, -0.3f, 1}, {1, 2.9f, 0.7f}, {-0.4f, -1, 3.3f}});
    const auto target = folder / "out.wrl";
    static_cast<Exporting&>(*app).target = String::fromPath(target);
    for (const std::string& body : {face, "Group { children [ " + face + " ] }"}) {
        auto imported = Yx::DataManager::the().importFile(folder.write("in.wrl", "#VRML V2.0 utf8\n" + body));
        for (int round = 0; round < 3; ++round) {
            ASSERT_EQ(imported.result, Result::Ok) << body << round;
            EXPECT_EQ(written(verticesBelow(*imported.object)), upright) << body << round;
            _3ExportHelper::exportObjects(&view.scene());
            imported.object->remove();
            imported = Yx::DataManager::the().importFile(target);
        }
        imported.object->remove();
    }
}

} // namespace
} // namespace Yx3d
