/*
 * Writes small OBJ and MTL texts to a temporary folder, imports them through the DataManager and
 * checks the result code, the objects made, the messages to the user and the rendered picture.
 * Import settings live on the application and stay in force for later imports of the same test, so
 * their order matters. Unless a test sets ZUp, the file's y axis becomes the model's z axis, which
 * stands flat OBJ shapes upright before the camera.
 */
#include "model/DataManager.h"
#include "model/LengthConverter.h"
#include "model/Mesh.h"
#include "storage/ModelStorage.h"
#include "support/TempFolder.h"
#include "view3d/mesh/MeshFixture.h"
#include "view3d/scene/_3Models.h"
#include "view3d/viewer/_3ObjectSelector.h"

namespace Yx3d {
namespace {

using Point = Vec3d<double>;
using Settings = Yx::MeshImportSettings;
using testing::ElementsAre;

// A square with sides of 2 in the file's xy plane, which the default orientation turns into the
// plane y = 0, facing the camera. It has four vertices and ends in a line break, so tests can
// append lines, and the next vertex they add is number 5.
const std::string Wall = "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3 4/4\n";

class ObjImport : public MeshView {
protected:
    Yx::DataManager::Import import(const std::string& text, const char* name = "model.obj")
    {
        return Yx::DataManager::the().importFile(folder.write(name, text));
    }

    // Gives the vertex as stored, in the mesh's own single precision coordinates and before any
    // placement. It expects the first child to be a mesh.
    static Vec3f firstVertexOf(const Yx::Object& imported)
    {
        const auto* node = dynamicCast<_3Mesh>(imported.getChild(0)->get3dAspect());
        return contentsOf<Vec3f>(node->getGeometry()->getVertexBuffer()).at(0);
    }
    static Point globalFirstVertexOf(const Yx::Object& imported)
    {
        // Widens the vertex to double before placing it, so that a large offset does not round it.
        return imported.calcTrafoTo(nullptr).transformPoint(Point(firstVertexOf(imported)));
    }

    Yx::TempFolder folder;
};

TEST_F(ObjImport, TheSettingsTurnAndScaleIt)
{
    const char* text = "v 1 2 3\nv 5 2 3\nv 1 4 3\nf 1 2 3\n";
    const auto turned = import(text, "LOUD.OBJ");
    ASSERT_EQ(turned.result, Result::Ok);
    // Named after its file, as the tree shows it.
    EXPECT_EQ(turned.object->inqObjPath(), "/" + Yx::ObjNames::key(Yx::ObjName::Models) + "/LOUD.OBJ");
    // The turn takes (x, y, z) to (x, -z, y), so (1, 2, 3) lands at (1, -3, 2). The upper case
    // extension is accepted too.
    EXPECT_EQ(globalFirstVertexOf(*turned.object), Point(1, -3, 2));

    app->meshImport().set(Settings::Orientation, Settings::ZUp);
    app->meshImport().set(Settings::Unit, int(Yx::LengthUnit::Centimetre));
    // With z up nothing is turned, and centimetres scale (1, 2, 3) by 0.01.
    EXPECT_LT((globalFirstVertexOf(*import(text).object) - Point(0.01, 0.02, 0.03)).length(), 1e-8);
}

TEST_F(ObjImport, MapCoordinatesKeepTheirMillimetresAndAreDrawn)
{
    app->meshImport().set(Settings::Orientation, Settings::ZUp);
    const auto first =
        import("v 512000.001 5403700.002 300\nv 512002.001 5403700.002 300\nv 512001 5403700.002 302\nf 1 2 3\n");
    const auto second = import("v 515000.001 5403700 300\nv 515002 5403700 300\nv 515001 5403700 302\nf 1 2 3\n");
    // A float near 5403700 moves in steps of 0.5 and near 512000 in steps of about 0.03, too
    // coarse for millimetres. The stored vertices therefore have to be small, with the large
    // offset kept in the double precision transform.
    EXPECT_LT(firstVertexOf(*first.object).length(), 2);
    EXPECT_LT((globalFirstVertexOf(*first.object) - Point(512000.001, 5403700.002, 300)).length(), 1e-6);
    // The second model lies 3000 further along x and must be just as exact, whatever offset the
    // first one uses.
    EXPECT_LT((globalFirstVertexOf(*second.object) - Point(515000.001, 5403700, 300)).length(), 1e-6);

    Yx::SyncAll();
    // Looks from 0.3 in front of the triangle at half its height, so the middle pixel must hit it.
    // This shows that drawing, too, copes with the large offset.
    view.lookAt({512001, 5403699.7, 301}, {512001, 5403700, 301});
    const Yx::Frame shown = view.frame();
    EXPECT_FALSE(isBlack(shown.at(shown.size.x / 2, shown.size.y / 2)));
}

TEST_F(ObjImport, AFailureLeavesTheModelAsItWas)
{
    const size_t objects = model->collect().size();
    // The wall before it is sound, but the last face names vertex 9 of 4, and that fails the
    // import as a whole.
    EXPECT_EQ(import(Wall + "f 1 2 9\n").result, Result::StreamError);
    // A file with vertices but no faces holds no mesh.
    EXPECT_EQ(import("v 0 0 0\n").result, Result::WrongKind);
    EXPECT_EQ(import(Wall, "model.stl").result, Result::CannotOpen);
    // Comes last because the setting persists and would cancel the imports above as well.
    app->meshImport().set(Settings::Cancel, true);
    EXPECT_EQ(import(Wall).result, Result::Cancelled);
    // The count covers the whole model, so neither a partial mesh nor a parent made for it may
    // remain.
    EXPECT_EQ(model->collect().size(), objects);
}

TEST_F(ObjImport, FacesOnVerticesWithoutAPlaceAreLeftOutAndSaidOnce)
{
    // The added vertices are numbers 5 and 6, and one face uses each. Both faces go, the wall
    // stays, and the import still counts as Ok.
    const auto imported = import(Wall + "v nan 0 0\nv 0 inf 0\nf 1 2 5\nf 6 1 2\n");
    ASSERT_EQ(imported.result, Result::Ok) << imported.failure;
    EXPECT_EQ(imported.object->getChildren().size(), 1u);
    EXPECT_THAT(user().heard, ElementsAre((folder / "model.obj").string() +
                                          ": 2 vertices have coordinates written as no number or as "
                                          "infinite; the 2 faces that name them were left out."));
}

TEST_F(ObjImport, MissingFilesAreReportedOnceAndTheMeshShows)
{
    view.host->getVisibilityManager()->setModelsVisible(false);
    folder.write("a.mtl", "newmtl wall\nKd 0 1 0\nmap_Kd absent.png\n");
    EXPECT_EQ(import("mtllib a.mtl\nusemtl wall\n" + Wall).result, Result::TextureMissing);
    // Without its picture the material falls back to its Kd colour, here pure green.
    EXPECT_GT(view.colorAt({}).g, 150);
    EXPECT_EQ(view.colorAt({}).r, 0);

    EXPECT_EQ(import("mtllib absent.mtl\n" + Wall).result, Result::MaterialMissing);
    // One line for each import, which names each file and why it cannot be used.
    folder.write("b.mtl", "newmtl wall\nmap_Kd /dev/zero\nnewmtl door\nmap_Kd .\n");
    // Neither path can be loaded as a picture: /dev/zero exists but has no end, so reading it
    // through would never return, and the dot is the folder itself.
    EXPECT_EQ(import("mtllib b.mtl\nusemtl wall\n" + Wall + "usemtl door\nf 1 2 3\n").result, Result::TextureMissing);
    // One picture that two materials wear is told once, with both.
    folder.write("c.mtl", "newmtl brick\nmap_Kd gone.png\nnewmtl tile\nmap_Kd gone.png\n");
    // The third face returns to brick, yet the message must name that material once.
    EXPECT_EQ(import("mtllib c.mtl\nusemtl brick\n" + Wall + "usemtl tile\nf 1 2 3\nusemtl brick\nf 1 2 3\n").result,
              Result::TextureMissing);
    // One mtllib line may name several files. The message puts those not found before those that
    // cannot be used, although the folder comes first in the line.
    EXPECT_EQ(import("mtllib . absent.mtl\nusemtl wall\n" + Wall).result, Result::MaterialMissing);
    const std::string file = (folder / "model.obj").string() + ": ";
    // Five imports give exactly five messages, in the order of the imports.
    EXPECT_THAT(user().heard,
                ElementsAre(file + "some texture files were not found: absent.png (material \"wall\").",
                            file + "some material files were not found: absent.mtl.",
                            file + "some texture files cannot be used: /dev/zero (material \"wall\") is not a regular "
                                   "file; . (material \"door\") is a folder.",
                            file + "some texture files were not found: gone.png (materials \"brick\" and \"tile\").",
                            file + "some material files were not found: absent.mtl. Some material files cannot be "
                                   "used: . is a folder."));
}

TEST_F(ObjImport, ATexturedMeshIsUprightAndCanBePickedHiddenAndRemoved)
{
    Yx::Image picture(16, 16);
    picture.fill({255, 0, 0, 255});
    // Rows count from the bottom, so the last 8 of 16 are the upper half and become blue. At z =
    // 0.5 the wall reads v = 0.75, in the blue part.
    std::ranges::fill(picture.pixels().last(8 * 16), Rgba8{0, 0, 255, 255});
    ASSERT_EQ(Yx::ImageIO::saveImage(picture, folder / "wall.png"), Result::Ok);
    folder.write("a.mtl", "newmtl wall\nmap_Kd wall.png\n");
    const auto mesh = import("mtllib a.mtl\nusemtl wall\n" + Wall).object->getChild(0);
    EXPECT_EQ(view.colorAt({0, 0, 0.5f}).b, 255);
    EXPECT_EQ(view.colorAt({0, 0, -0.5f}).r, 255);

    const auto hit = _3Models::context()->get3ObjectSelector()->pick(&view.ogl(), view.pixelOf({0.5f, 0, 0.2f}));
    // The hit names the node of this view, not the model object, so it is compared through
    // `nodeOf`.
    EXPECT_EQ(hit.hitObject, view.nodeOf(mesh));
    EXPECT_LT((hit.hitPoint - Point(0.5, 0, 0.2)).length(), 0.1);
    model->setSelection({mesh});
    EXPECT_TRUE(view.nodeOf(mesh)->isHighlighted());
    model->setSelection({});

    for (const bool hidden : {true, false}) {
        ASSERT_TRUE(run("_3Object:ToggleVisible", {mesh}));
        EXPECT_EQ(isBlack(view.colorAt({})), hidden);
    }
    mesh->remove();
    EXPECT_TRUE(isBlack(view.colorAt({})));
}

TEST_F(ObjImport, WhatIsBehindAMeshShowsThroughByItsMaterialsTransparencyWithOrWithoutATexture)
{
    // A cube of sides 2 in front of a red wall, which it hides from the middle of the view.
    const std::string scene = "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\nv -1 -1 3\nv 1 -1 3\nv 1 1 3\nv -1 1 3\n"
                              "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl cube\n"
                              "f 5/1 6/2 7/3 8/4\nf 2/1 1/2 4/3 3/4\nf 1/1 5/2 8/3 4/4\n"
                              "f 6/1 2/2 3/3 7/4\nf 8/1 7/2 3/3 4/4\nf 1/1 2/2 6/3 5/4\n"
                              "v -3 -3 -2\nv 3 -3 -2\nv 3 3 -2\nv -3 3 -2\nusemtl wall\nf 9 10 11 12\n";
    // Both pictures are fully opaque, with or without an alpha channel, so any transparency must
    // come from the material's d value.
    for (const auto format : {Yx::ImageFormat::Color, Yx::ImageFormat::ColorAlpha}) {
        Yx::Image picture(4, 4, format);
        picture.fill({0, 200, 0, 255});
        ASSERT_EQ(Yx::ImageIO::saveImage(picture, folder / (format == Yx::ImageFormat::Color ? "rgb.png" : "rgba.png")),
                  Result::Ok);
    }
    // The line from the camera at y = -8 to the wall point is at x = 1.25 beside the cube's front
    // and 1.75 beside its back, so it passes the cube, which ends at 1.
    const Vec3f middle{}, wall{2.5f, 2, 0};
    for (const char* look : {"Kd 0 0.8 0", "map_Kd rgb.png", "map_Kd rgba.png"}) {
        std::map<std::string, Rgba8> seen;
        for (const char* dissolve : {"1.0", "0.5"}) {
            folder.write("a.mtl",
                         "newmtl cube\n" + std::string(look) + "\nd " + dissolve + "\nnewmtl wall\nKd 1 0 0\n");
            const auto imported = import("mtllib a.mtl\n" + scene);
            ASSERT_EQ(imported.result, Result::Ok) << imported.failure;
            seen[dissolve] = view.colorAt(middle);
            ASSERT_GT(view.colorAt(wall).r, 200) << look;
            // Has to go before the next round, or two cubes would overlap and blend.
            imported.object->remove();
        }
        const Rgba8 opaque = seen["1.0"], halfway = seen["0.5"];
        SCOPED_TRACE(testing::Message() << look << ": " << int(halfway.r) << " " << int(halfway.g) << " "
                                        << int(halfway.b) << " seen through, " << int(opaque.r) << " " << int(opaque.g)
                                        << " " << int(opaque.b) << " opaque");
        EXPECT_LT(opaque.r, 20);
        EXPECT_GT(opaque.g, 150);
        // Half of the wall's red, and half of the cube's green.
        EXPECT_NEAR(halfway.r, 128, 40);
        EXPECT_NEAR(halfway.g, opaque.g / 2, 40);
    }
}

TEST_F(ObjImport, ALoadedMeshStillHearsOfItsSelection)
{
    const auto imported = import(Wall).object;
    Yx::SyncAll();
    ASSERT_EQ(Yx::ModelStorage().save(folder / "model.Yxmod"), Result::Ok);
    // Removes the parent along with the mesh, so the mesh collected below is the loaded one.
    imported->getParent()->remove();
    ASSERT_EQ(Yx::ModelStorage().load(folder / "model.Yxmod"), Result::Ok);

    const auto mesh = model->collect<Yx::Mesh>().at(0);
    EXPECT_FALSE(isBlack(view.colorAt({})));
    // Selecting on the model must reach the view's node, which shows that loading has tied the two
    // together again.
    model->setSelection({mesh});
    EXPECT_TRUE(view.nodeOf(mesh)->isHighlighted());
}

} // namespace
} // namespace Yx3d
