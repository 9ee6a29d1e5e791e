// A model counts as changed after a free object mode exactly when the object moved: either it follows the drag or
// the key and the model is marked, or nothing moves, nothing is marked and the prompt says why.

#include "User.h"

#include "model/ClippingBox.h"
#include "model/DataManager.h"
#include "model/MeshImportDialog.h"
#include "model/RootObject.h"
#include "model/Transform.h"
#include "points/ScanPointOctDataBase.h"
#include "points/scan/ScanImport.h"
#include "support/AnsweringApp.h"
#include "support/MemoryCloud.h"
#include "support/SavedModel.h"
#include "support/TempFolder.h"
#include "view3d/camera/Camera.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/interaction/ObjectManipulatingInterface.h"
#include "view3d/interaction/ObjectManipulationHandler.h"

namespace Yx3d {
namespace {

// The Shape node has no name of its own, so the expected prompt below calls it "Shape".
constexpr const char* VrmlBox =
    "#VRML V2.0 utf8\nShape { appearance Appearance { material Material { diffuseColor 1 0 0 "
    "} } geometry Box { size 2 4 6 } }\n";
/// A file of two meshes, a panel and a post beside it.
constexpr const char* TwoMeshes = "o Panel\nv -2 0 -1\nv 0 0 -1\nv 0 0 1\nv -2 0 1\nf 1 2 3 4\n"
                                  "o Post\nv 1 0 -1\nv 1.5 0 -1\nv 1.5 0 1\nv 1 0 1\nf 5 6 7 8\n";

// The lambdas in the tables below are not members, so the using declarations make these parts of
// User public for them. The application is an AnsweringApp, which shown() and told() rely on for
// their casts.
struct Marks : User {
    Marks() : User(Yx::ViewerRole::Main, make<AnsweringApp>()) {}
    using User::add;
    using User::clock;
    using User::drag;
    using User::Middle;
    using User::model;
    using User::moveTo;
    using User::press;
    using User::release;
    using User::use;
    // The manipulator is one shared object that outlives a test. It must let go of its object
    // while the model of this test still exists, and this destructor runs before that of User.
    ~Marks() override { ManipulatingHandlerBehaviour::objManipulator().setObject(nullptr, false); }

    /// The model's root transform of the file that is read.
    SmartPtr<Yx::Object> importedBox() { return imported("box.wrl", VrmlBox); }
    SmartPtr<Yx::Object> imported(const char* name, const char* contents)
    {
        // The import must not stop at a dialog in a test. SyncAll lets the work that it queued
        // finish before the children are read, and the newest top-level object is taken to be the
        // last child of the model.
        app->meshImport().set(Yx::MeshImportSettings::SuppressDialog, true);
        const auto import = Yx::DataManager::the().importFile(files.write(name, contents));
        Yx::SyncAll();
        EXPECT_EQ(import.result, Result::Ok);
        const Yx::ObjectList tops(model->getChildren());
        return tops.back();
    }
    template <class Shape>
    SmartPtr<Yx::Object> shape(const Vec3d<double>& position)
    {
        const auto made = add(make<Shape>());
        made->set(Yx::Object2d::Position, position);
        return made;
    }
    SmartPtr<Yx::Object> scan()
    {
        const auto scan = make<Yx::PtSetObject>();
        // 201 points at steps of 0.02 cover 4 units, from -2 to 2 in x and z, at y = 1.
        const Yx::MemoryCloud cloud =
            Yx::MemoryCloud().addWall({-2, 1, -2}, {0.02, 0, 0}, {0, 0, 0.02}, 201, {180, 180, 180});
        scan->setOwnDataBase(make<Yx::ScanPointOctDataBase>(Yx::ScanPointOctDataBase::Kind::Scan, cloud.octree()));
        add(scan);
        Yx::SyncAll();
        return scan;
    }
    SmartPtr<Yx::PtSetFolder> site(bool projectCloud)
    {
        return Yx::importSampleSite(*context, {.points = 3'000, .stations = 2}, {.projectCloud = projectCloud});
    }
    SmartPtr<Yx::Object> firstChild(const SmartPtr<Yx::Object>& object)
    {
        const Yx::ObjectList children(object->getChildren());
        return children.front();
    }
    /// The object of the tree's row of that name, below `in`.
    static SmartPtr<Yx::Object> named(const String& name, const SmartPtr<Yx::Object>& in)
    {
        // Looks depth first: a child's own name is compared before the rows below it, and the
        // first match wins. A name that is not found gives null.
        for (const auto& child : Yx::ObjectList(in->getChildren())) {
            if (child->getDisplayName() == name)
                return child;
            if (const auto found = named(name, child))
                return found;
        }
        return nullptr;
    }
    /// The file of that name read, and the first part of it.
    SmartPtr<Yx::Object> file(const char* name, const char* contents) { return named(name, imported(name, contents)); }
    SmartPtr<Yx::Object> partOf(const char* name, const char* contents) { return firstChild(file(name, contents)); }

    std::string shown() const
    {
        const auto& texts = static_cast<AnsweringApp&>(*app).shown;
        return texts.empty() ? std::string() : texts.back().utf8();
    }
    std::string told() const
    {
        const auto& texts = static_cast<AnsweringApp&>(*app).told;
        return texts.empty() ? std::string() : texts.back().utf8();
    }

    Yx::TempFolder files;
};

/// A kind of object that can be selected, and what the prompt or a message says where it stays: where it is
/// neither moved nor turned, or where it is only not turned.
struct Selected {
    const char* name;
    std::function<SmartPtr<Yx::Object>(Marks&)> make;
    // Null means that the object follows a move; otherwise this text is expected for turns as well
    // as moves.
    const char* whyItStays = nullptr;
    // Consulted for steps that turn, and there only if whyItStays is null.
    const char* whyItIsNotTurned = nullptr;
};

constexpr const char* WholeModel = "the whole model is selected, which does not move here";
constexpr const char* NoDirection = "has a place but no direction, so a turn leaves it as it is; Move Object moves it";

const Selected Objects[] = {
    {"Scan", [](Marks& user) { return user.scan(); }},
    {"StationOfAProjectCloud",
     [](Marks& user) -> SmartPtr<Yx::Object> { return user.site(true)->collect<Yx::PtSetObject>().at(0); },
     "a station of a project cloud shares its points with the other stations"},
    {"StationWithItsOwnPoints",
     [](Marks& user) -> SmartPtr<Yx::Object> { return user.site(false)->collect<Yx::PtSetObject>().at(0); }},
    {"ScanFolder", [](Marks& user) -> SmartPtr<Yx::Object> { return user.site(true); }},
    {"ObjFile", [](Marks& user) { return user.file("two.obj", TwoMeshes); }},
    {"MeshInsideAnObjFile", [](Marks& user) { return user.partOf("two.obj", TwoMeshes); },
     "\"Panel\" has no place of its own: \"two.obj\" places it; select \"two.obj\" to move it"},
    {"VrmlFile", [](Marks& user) { return user.file("box.wrl", VrmlBox); }},
    {"VrmlShape", [](Marks& user) { return user.partOf("box.wrl", VrmlBox); },
     "\"Shape\" has no place of its own: \"box.wrl\" places it; select \"box.wrl\" to move it"},
    {"FolderOfAFileRead", [](Marks& user) { return user.importedBox(); }},
    {"Plane",
     [](Marks& user) {
         return user.shape<Yx::Plane>({0, 0, 0});
     }},
    {"Sphere",
     [](Marks& user) {
         return user.shape<Yx::Sphere>({0, 0, 0});
     },
     nullptr, NoDirection},
    {"Pipe",
     [](Marks& user) {
         return user.shape<Yx::Pipe>({0, 0, 0});
     }},
    {"Slab",
     [](Marks& user) {
         return user.shape<Yx::Slab>({0, 0, 0});
     }},
    {"IdentifiedPoint",
     [](Marks& user) {
         return user.shape<Yx::Point3d>({0, 0, 0});
     },
     nullptr, NoDirection},
    {"Measurement",
     [](Marks&) -> SmartPtr<Yx::Object> {
         const auto measurement = make<Yx::MeasureObject>();
         // A line from (-2, 0, 0) to (2, 0, 1). The measurement enters the model by its own
         // attachToModel and not by the fixture's add, so this lambda leaves its argument unnamed.
         measurement->setSimplePolygon3d({{-2, 0, 0}, {2, 0, 1}});
         measurement->setFinished(true);
         EXPECT_TRUE(measurement->attachToModel());
         return measurement;
     },
     "stays between the points or objects that it measures and follows them; select one of those objects to move it"},
    {"Note",
     [](Marks& user) -> SmartPtr<Yx::Object> {
         const auto note = user.add(make<Yx::DocumentationObject>());
         note->set(Yx::DocumentationObject::Position, Vec3d<double>(0, 0, 0));
         return note;
     },
     nullptr, NoDirection},
    {"Grid",
     [](Marks& user) -> SmartPtr<Yx::Object> {
         auto grid = make<_3Grid>();
         grid->init(CreateType::New, nullptr);
         grid->setVisible(true);
         return user.add(grid, user.add(make<Yx::Transform>()).get());
     }},
    {"ClippingBox",
     [](Marks& user) -> SmartPtr<Yx::Object> {
         const auto box = user.add(make<Yx::ClippingBox>());
         // The box itself must be drawn for the picture to change, while its clipping is off so
         // that it cuts nothing away.
         box->setBoxVisible(true);
         box->enableClippingBox(false);
         return box;
     }},
    {"FolderOfABallBesideItsOrigin",
     [](Marks& user) -> SmartPtr<Yx::Object> {
         const auto folder = user.add(make<Yx::Transform>());
         const auto ball = make<Yx::Sphere>();
         // Beside the folder's origin, because a ball centred on it would look the same after a
         // turn, and the picture could not show the movement.
         ball->set(Yx::Sphere::Position, {1, 0, 1});
         ball->set(Yx::Sphere::Radius, 1.0);
         user.add(ball, folder.get());
         return folder;
     }},
    {"WholeModel",
     [](Marks& user) -> SmartPtr<Yx::Object> {
         // The imported box gives the picture something to show; what gets selected is the model
         // itself.
         user.importedBox();
         return user.model;
     },
     WholeModel},
};

struct Step {
    const char* name;
    std::function<void(Marks&)> run;
    // Decides whether whyItIsNotTurned applies to the step.
    bool turns;
};

const Step Steps[] = {
    {"MoveDrag",
     [](Marks& user) {
         user.use<ObjectTranslatingHandler>();
         user.drag(Marks::Middle, Marks::Middle + Vec2i(100, 0));
     },
     false},
    {"TurnDrag",
     [](Marks& user) {
         user.use<ObjectRotatingHandler>();
         // Across both of the view's axes, so that a turn about either moves what has a direction.
         user.drag(Marks::Middle, Marks::Middle + Vec2i(100, 60));
     },
     true},
    {"MoveKey",
     [](Marks& user) {
         user.use<ObjectTranslatingHandler>();
         user.moveTo(Marks::Middle);
         user.press(Yx::Key::Right);
         // Held for 0.2 s, the key takes a step at the press and four more at the timer's ticks of
         // 0.05 s.
         user.clock.advance(0.2);
         user.release(Yx::Key::Right);
     },
     false},
    {"RollKey",
     [](Marks& user) {
         user.use<ObjectRollingHandler>();
         user.moveTo(Marks::Middle);
         user.press(Yx::Key::Right);
         user.clock.advance(0.2);
         user.release(Yx::Key::Right);
     },
     true},
};

struct Modes : Marks, testing::WithParamInterface<std::tuple<Selected, Step>> {};

TEST_P(Modes, MoveTheObjectAndMarkAndSaveItOrSayWhyNot)
{
    const auto& [selected, step] = GetParam();
    const auto object = selected.make(*this);
    Yx::SyncAll();
    view.camera()->viewAll(false);
    view.frame();
    // The selection comes before the first save and the reference picture, so that its
    // highlighting is in both pictures and is not taken for movement.
    model->setSelection({object});
    const auto savedBefore = Yx::savedEntries(files.path() / "before.Yxmod");
    // Cleared after the setup and the first save, so that a mark found later comes from the step.
    model->setModified(false);
    const Yx::Frame before = view.frame();

    step.run(*this);
    Yx::SyncAll();

    // A text in whyItStays applies to both kinds of step, one in whyItIsNotTurned to turns alone.
    // For the sphere, TurnDrag expects NoDirection, while MoveDrag gives null, which means that
    // the sphere must move.
    const char* why = selected.whyItStays ? selected.whyItStays : step.turns ? selected.whyItIsNotTurned : nullptr;
    // The picture is the measure of movement, and any difference counts. The mark and the saved
    // entries are then compared with it, so the three must agree.
    const bool moved = countDifferences(before, view.frame()) > 0;
    EXPECT_EQ(moved, !why) << object->getClassType()->getName() << " \"" << object->getDisplayName().utf8()
                           << "\": " << shown();
    EXPECT_EQ(model->isModified(), moved) << "the model is marked exactly when the picture changed";
    const bool savedMoved = Yx::savedEntries(files.path() / "after.Yxmod") != savedBefore;
    EXPECT_EQ(savedMoved, moved) << "the save carries the new place";
    // The reason may come as a prompt or as a message, so either one is enough.
    if (why) {
        EXPECT_TRUE(shown().find(why) != std::string::npos || told().find(why) != std::string::npos)
            << "the prompt: " << shown() << "\nthe message: " << told();
    }
}

// GoogleTest finds PrintTo by argument-dependent lookup and prints the name instead of the bytes
// of the struct.
void PrintTo(const Selected& selected, std::ostream* out)
{
    *out << selected.name;
}
void PrintTo(const Step& step, std::ostream* out)
{
    *out << step.name;
}

// Each of the 20 objects meets each of the 4 steps, which makes 80 tests with names such as
// ScanMoveDrag. GoogleTest needs these names to be unique, so no two objects and no two steps may
// share a name.
INSTANTIATE_TEST_SUITE_P(ObjectsAndSteps, Modes, testing::Combine(testing::ValuesIn(Objects), testing::ValuesIn(Steps)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

} // namespace
} // namespace Yx3d
