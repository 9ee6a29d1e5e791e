// The Object menu's commands that open dialogs, over every kind of object that the tree holds: each is enabled for
// exactly the objects it works on, opens on that object, shows its figures, and OK with nothing changed leaves the
// saved model as it was.

#include "fits/ObjectFits.h"
#include "model/ClippingBox.h"
#include "model/Command.h"
#include "model/DlgBase.h"
#include "model/Shapes.h"
#include "points/scan/ScanImport.h"
#include "support/DialogInView.h"
#include "support/SavedModel.h"
#include "ui/DlgWindow.h"
#include "ui/FitPropertiesWindow.h"
#include "view3d/fitting/_3ObjectFit.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/mesh/_3MeshFit.h"

#include <gmock/gmock.h>

#include <QCoreApplication>

namespace Yx3d {
namespace {

/// The figures that every fit of the table was left with, as a fit leaves them.
constexpr int UsedPoints = 1234;

class ObjectMenu : public DialogInView {
protected:
    Yx::CommandState stateOf(const char* id, const SmartPtr<Yx::Object>& object) const
    {
        return Yx::UIDispatcher::getCommand(id)->evaluate({view.host, {object}});
    }

    /// The dialog that the command opened on the object.
    SmartPtr<Yx::DlgWindow> run(const char* id, const SmartPtr<Yx::Object>& object)
    {
        const auto before = Yx::DlgBase::getDlgList();
        Yx::UIDispatcher::getCommand(id)->execute({view.host, {object}});
        QCoreApplication::processEvents();
        for (const auto& opened : Yx::DlgBase::getDlgList()) {
            if (!std::ranges::count(before, opened))
                return dynamicCast<Yx::DlgWindow>(opened);
        }
        return nullptr;
    }

    /// The shape below the model's root, fitted to points by a fit of that kind with figures of its own.
    template <class Shape>
    SmartPtr<Shape> fitted(SmartPtr<Yx::ObjectFit> fit)
    {
        const auto shape = add(make<Shape>());
        fit->set(Yx::ObjectFit::UsedPoints, UsedPoints);
        fit->set(Yx::ObjectFit::MeanDistance, 0.002);
        fit->set(Yx::ObjectFit::RmsDistance, 0.003);
        fit->set(Yx::ObjectFit::State, Yx::FitState::Active | Yx::FitState::Fitted | Yx::FitState::Good);
        shape->addChild(fit);
        return shape;
    }

    std::map<std::string, std::string> saved() const { return Yx::savedEntries(files / "model.Yxmod"); }
};

/// A dialog that the table expects, by class name; null where the command is not for the kind.
using Dialog = const char*;
constexpr Dialog None = nullptr;

struct Row {
    const char* kind;
    SmartPtr<Yx::Object> object;
    Dialog properties, fitProperties;
    bool material, texture;
};

TEST_F(ObjectMenu, EachCommandOpensOnTheKindsItWorksOnAndOkChangesNothing)
{
    const Dialog Transform = "_3DlgTransformProperties", Shape = "_3DlgMeshProperties";
    std::vector<Row> rows{
        {"OBJ mesh", imported("quad.obj", "v 0 0 0\nv 2 0 0\nv 2 3 0\nv 0 3 0\nf 1 2 3 4\n"), Transform, None, true,
         true},
        {"VRML shape", imported("box.wrl", vrmlBox("diffuseColor 0.8 0.2 0.2")), Transform, None, true, true},
        // Nothing of it has a material to edit.
        {"VRML shape without a material",
         imported("plain.wrl", "#VRML V2.0 utf8\nShape { geometry Box { size 2 3 1 } }\n"), Transform, None, false,
         true},
        // As an identification in a 3D view or a quick view leaves them.
        {"identified plane", fitted<Yx::Plane>(make<Yx::PlaneFit>()), Shape, "DlgPlaneFitProperties", true, true},
        {"identified sphere", fitted<Yx::Sphere>(make<Yx::SphereFit>()), Shape, "DlgSphereFitProperties", true, true},
        {"identified slab", fitted<Yx::Slab>(make<Yx::SlabFit>()), Shape, "DlgSlabFitProperties", true, true},
        {"fitted pipe", fitted<Yx::Pipe>(make<Yx::PipeFitSVD>()), Transform, "DlgPipeFitProperties", true, true},
        {"intersection point", fitted<Yx::Point3d>(make<Yx::PointFit>()), Transform, "DlgPointFitProperties", false,
         true},
        // As a model file brings them back.
        {"matched sphere", fitted<Yx::Sphere>(make<_3ObjectFit>()), Shape, "_3DlgObjectFitProperties", true, true},
        {"matched pipe", fitted<Yx::Pipe>(make<_3ObjectFit>()), Transform, "_3DlgObjectFitProperties", true, true},
        // A folder that a mesh fit hangs below; the mesh that shows the fit is a node of its own.
        {"mesh fit", fitted<Yx::Transform>(make<_3MeshFit>()), Transform, "_3DlgMeshFitProperties", false, false},
    };
    const auto site = Yx::importSampleSite(*context, {.points = 3'000, .stations = 1});
    rows.push_back({"scan", site->collect<Yx::PtSetObject>().at(0), Transform, None, false, false});
    rows.push_back({"scan folder", site, Transform, None, false, false});
    auto grid = make<_3Grid>();
    grid->init(CreateType::New, nullptr);
    grid->setVisible(true);
    rows.push_back({"grid", add(grid, add(make<Yx::Transform>()).get()), "_3DlgGridProperties", None, false, true});
    rows.push_back({"clipping box", add(make<Yx::ClippingBox>()), None, None, true, true});
    const auto measurement = make<Yx::MeasureObject>();
    measurement->setSimplePolygon3d({{0, 0, 0}, {3, 4, 0}});
    measurement->setFinished(true);
    EXPECT_TRUE(measurement->attachToModel());
    rows.push_back({"measurement", measurement, Shape, None, false, true});
    rows.push_back({"note", add(make<Yx::DocumentationObject>()), "_3DlgDocumentationObject", None, false, false});
    rows.push_back({"layout plan", add(make<Yx::LayoutPlan>()), None, None, true, true});
    rows.push_back({"folder", add(make<Yx::Transform>()), Transform, None, false, false});
    Yx::SyncAll();

    for (const Row& row : rows) {
        ASSERT_TRUE(row.object) << row.kind;
        const auto node = view.nodeOf(row.object);
        ASSERT_TRUE(node) << row.kind;
        const auto fit = Yx::ObjectFit::getActiveIn(row.object.get());
        struct Column {
            const char* command;
            bool enabled;
            Dialog dialog;
            SmartPtr<Yx::Object> boundTo;
        } columns[] = {{"_3Object:Properties", row.properties != None, row.properties, node},
                       {"_3Object:FitProperties", row.fitProperties != None, row.fitProperties, fit},
                       {"_3Object:Material", row.material, "_3DlgMatSettings", node},
                       {"_3Object:TextureTool", row.texture, "_3DlgTextureTool", node}};
        for (const Column& column : columns) {
            const std::string cell = std::string(row.kind) + ", " + column.command;
            EXPECT_EQ(stateOf(column.command, row.object).isEnabled(), column.enabled) << cell;
            if (!column.enabled || !stateOf(column.command, row.object).isEnabled())
                continue;
            const auto before = saved();
            listening().told.clear();
            const auto dialog = run(column.command, row.object);
            ASSERT_TRUE(dialog) << cell;
            EXPECT_EQ(dialog->getClassType()->getName(), std::string_view(column.dialog)) << cell;
            EXPECT_EQ(dialog->getObject(), column.boundTo) << cell;
            if (const auto window = dynamicCast<Yx::FitPropertiesWindow>(dialog)) {
                EXPECT_THAT(window->getText().toStdString(), testing::HasSubstr(std::to_string(UsedPoints))) << cell;
            }
            dialog->onOK();
            EXPECT_FALSE(dialog->isVisible()) << cell;
            EXPECT_THAT(listening().told, testing::IsEmpty()) << cell;
            EXPECT_TRUE(saved() == before) << cell;
        }
    }
}

} // namespace
} // namespace Yx3d
