// A surface laid by one click on a flat face of a mesh lies in that face's plane, whatever tool lays it and however
// the face is seen.

#include "view3d/interaction/User.h"

#include "model/ClippingBox.h"
#include "model/DataManager.h"
#include "model/RootObject.h"
#include "support/TempFolder.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/grid/_3GridContainers.h"
#include "view3d/interaction/PickPointHandler.h"
#include "view3d/scene/_3Root.h"

#include <numbers>
#include <set>

namespace Yx3d {
namespace {

using Vec3 = Vec3d<double>;

/// The face's plane, to within what single precision holds of it.
constexpr double MostDegreesOff = 0.001;

class OneClickOnMesh : public User {
protected:
    OneClickOnMesh()
    {
        // Made, and hidden again, so that the grid tool has a grid to lay and the picks see the mesh alone.
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        _3Grid::setDefaultInstanceVisible(&view.scene(), true);
        _3Grid::setDefaultInstanceVisible(&view.scene(), false);
    }

    void import(const char* name, std::string_view text)
    {
        app->meshImport().set(Yx::MeshImportSettings::SuppressDialog, true);
        app->meshImport().set(Yx::MeshImportSettings::Orientation, int(Yx::MeshImportSettings::ZUp));
        const auto imported = Yx::DataManager::the().importFile(files.write(name, text));
        Yx::SyncAll();
        ASSERT_EQ(imported.result, Result::Ok) << name;
    }

    /// How far, in degrees, a direction lies from the line of the face's normal, either way along it.
    static double degreesOff(const Vec3& direction, const Vec3& faceNormal)
    {
        const double along = std::min(1.0, std::abs(direction.normalized().dot(faceNormal.normalized())));
        const double across = direction.normalized().cross(faceNormal.normalized()).length();
        return std::atan2(across, along) * 180 / std::numbers::pi;
    }

    /// The normal of what the tool of that mode laid on the surface at `pixel`, in global directions.
    std::optional<Vec3> laidBy(PickPointHandler::PickPtHandlerBehaviour mode, Vec2i pixel)
    {
        model->setDTrafoOut(Mat4d<double>());
        model->setLeveled(false);
        Yx::SyncAll();
        view.frame();
        const auto picking = make<PickPointHandler>(mode);
        picking->setTemporary(true);
        view.host->setEventHandler(picking);
        click(pixel);
        Yx::SyncAll();
        view.host->installDefaultHandler();
        switch (mode) {
        case PickPointHandler::LevelViewObjectOneClick: {
            // The turn that takes the face's normal onto the vertical takes the vertical back onto the normal.
            const auto trafo = model->getDTrafoOut();
            if (!trafo || !model->isLeveled())
                return std::nullopt;
            return trafo->inverted().transformDirection({0, 0, 1});
        }
        case PickPointHandler::AlignCamToPlaneOneClick: return Vec3(view.camera()->extractCamDir());
        case PickPointHandler::AttachGridToSurfaceOneClick: {
            const _3Grid* grid = _3Grid::getDefaultInstance(&view.scene(), false);
            if (!grid || grid->getAttachedTo() != _3Grid::OnSurface)
                return std::nullopt;
            return Vec3(grid->getGridAttrContainer()->get(_3GridAttrContainer::Normal));
        }
        default: {
            const auto folder = model->getSpecialFolder(Yx::ObjName::ClippingBoxes);
            if (!folder)
                return std::nullopt;
            for (const auto& box : folder->collect<Yx::ClippingBox>(1, 1)) {
                if (!boxesSeen.insert(box.get()).second)
                    continue;
                // It would cut away or cover what the next click is to see.
                box->set(Yx::ClippingBox::Enabled, false);
                box->set(Yx::ClippingBox::Visible, false);
                Yx::SyncAll();
                return Vec3(box->calcTrafoTo(nullptr).getRow(2));
            }
            return std::nullopt;
        }
        }
    }

    Yx::TempFolder files;
    std::set<const Yx::ClippingBox*> boxesSeen;
};

struct Mesh {
    const char* name;
    const char* text;
    Vec3f onFace; ///< a point of the face that faces -y, off its middle
};

class EveryTool : public OneClickOnMesh, public testing::WithParamInterface<Mesh> {};

TEST_P(EveryTool, LaysItsSurfaceInTheFacesPlane)
{
    const Mesh& mesh = GetParam();
    struct Sight {
        const char* name;
        Vec3 fromFace;
    };
    const Sight sights[] = {{"head-on", {0, -6, 0}}, {"at a slant", {3.5, -5, 2.5}}};
    const std::pair<PickPointHandler::PickPtHandlerBehaviour, const char*> tools[] = {
        {PickPointHandler::LevelViewObjectOneClick, "Level"},
        {PickPointHandler::AlignCamToPlaneOneClick, "Look"},
        {PickPointHandler::AttachGridToSurfaceOneClick, "Grid"},
        {PickPointHandler::CreateClippingBoxOneClick, "Clipping Box"},
    };
    const Vec3 faceNormal(0, -1, 0);
    import(mesh.name, mesh.text);
    for (const Sight& sight : sights) {
        for (const auto& [mode, tool] : tools) {
            view.lookAt(Vec3(mesh.onFace) + sight.fromFace, Vec3(mesh.onFace));
            view.frame();
            const auto normal = laidBy(mode, view.pixelOf(mesh.onFace));
            ASSERT_TRUE(normal) << sight.name << ' ' << tool;
            EXPECT_LT(degreesOff(*normal, faceNormal), MostDegreesOff)
                << sight.name << ' ' << tool << ": " << normal->x << ' ' << normal->y << ' ' << normal->z;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, EveryTool,
    testing::Values(Mesh{"quad.obj", "v -1 0 -0.5\nv 1 0 -0.5\nv 1 0 0.5\nv -1 0 0.5\nf 1 2 3 4\n", {0.2f, 0, 0.1f}},
                    Mesh{"box.wrl", "#VRML V2.0 utf8\nShape { geometry Box { size 2 2 2 } }\n", {0.2f, -1, 0.1f}}),
    [](const testing::TestParamInfo<Mesh>& info) { return info.index == 0 ? "ObjQuad" : "VrmlBox"; });

} // namespace
} // namespace Yx3d
