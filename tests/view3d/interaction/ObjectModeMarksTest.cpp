// A model counts as changed after a free object mode exactly when the object moved: either it follows the drag or
// the key and the model is marked, or nothing moves, nothing is marked and the prompt says why.

#include "User.h"

#include "model/DataManager.h"
#include "model/MeshImportDialog.h"
#include "model/RootObject.h"
#include "model/Transform.h"
#include "support/AnsweringApp.h"
#include "support/TempFolder.h"
#include "view3d/interaction/ObjectManipulatingInterface.h"
#include "view3d/interaction/ObjectManipulationHandler.h"

namespace Yx3d {
namespace {

constexpr const char* VrmlBox =
    "#VRML V2.0 utf8\nShape { appearance Appearance { material Material { diffuseColor 1 0 0 "
    "} } geometry Box { size 2 4 6 } }\n";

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
    ~Marks() override { ManipulatingHandlerBehaviour::objManipulator().setObject(nullptr, false); }

    /// The model's root transform of the file that is read.
    SmartPtr<Yx::Object> importedBox()
    {
        app->meshImport().set(Yx::MeshImportSettings::SuppressDialog, true);
        const auto import = Yx::DataManager::the().importFile(files.write("box.wrl", VrmlBox));
        Yx::SyncAll();
        EXPECT_EQ(import.result, Result::Ok);
        const Yx::ObjectList tops(model->getChildren());
        return tops.back();
    }
    SmartPtr<Yx::Object> firstChild(const SmartPtr<Yx::Object>& object)
    {
        const Yx::ObjectList children(object->getChildren());
        return children.front();
    }

    std::string shown() const
    {
        const auto& texts = static_cast<AnsweringApp&>(*app).shown;
        return texts.empty() ? std::string() : texts.back().utf8();
    }

    Yx::TempFolder files;
};

struct Selected {
    const char* name;
    std::function<SmartPtr<Yx::Object>(Marks&)> make;
    bool moves;
};

struct Step {
    const char* name;
    std::function<void(Marks&)> run;
};

const Selected Objects[] = {
    {"FolderOfABallBesideItsOrigin",
     [](Marks& user) -> SmartPtr<Yx::Object> {
         const auto folder = user.add(make<Yx::Transform>());
         const auto ball = make<Yx::Sphere>();
         ball->set(Yx::Sphere::Position, {1, 0, 1});
         ball->set(Yx::Sphere::Radius, 1.0);
         user.add(ball, folder.get());
         return folder;
     },
     true},
    {"VrmlModelRoot", [](Marks& user) { return user.importedBox(); }, true},
    {"VrmlShape", [](Marks& user) { return user.firstChild(user.importedBox()); }, true},
    {"WholeModel",
     [](Marks& user) -> SmartPtr<Yx::Object> {
         user.importedBox();
         return user.model;
     },
     false},
};

const Step Steps[] = {
    {"MoveDrag",
     [](Marks& user) {
         user.use<ObjectTranslatingHandler>();
         user.drag(Marks::Middle, Marks::Middle + Vec2i(100, 0));
     }},
    {"TurnDrag",
     [](Marks& user) {
         user.use<ObjectRotatingHandler>();
         user.drag(Marks::Middle, Marks::Middle + Vec2i(100, 0));
     }},
    {"MoveKey",
     [](Marks& user) {
         user.use<ObjectTranslatingHandler>();
         user.moveTo(Marks::Middle);
         user.press(Yx::Key::Right);
         user.clock.advance(0.2);
         user.release(Yx::Key::Right);
     }},
    {"RollKey",
     [](Marks& user) {
         user.use<ObjectRollingHandler>();
         user.moveTo(Marks::Middle);
         user.press(Yx::Key::Right);
         user.clock.advance(0.2);
         user.release(Yx::Key::Right);
     }},
};

struct Modes : Marks, testing::WithParamInterface<std::tuple<Selected, Step>> {};

TEST_P(Modes, MarkTheModelExactlyWhenTheObjectMoves)
{
    const auto& [selected, step] = GetParam();
    const auto object = selected.make(*this);
    view.frame();
    model->setSelection({object});
    model->setModified(false);
    const Yx::Frame before = view.frame();

    step.run(*this);

    const bool moved = countDifferences(before, view.frame()) > 0;
    EXPECT_EQ(moved, selected.moves);
    EXPECT_EQ(model->isModified(), moved) << "the model is marked exactly when the picture changed";
    if (!moved) {
        EXPECT_NE(shown().find("the whole model is selected"), std::string::npos) << shown();
    }
}

void PrintTo(const Selected& selected, std::ostream* out)
{
    *out << selected.name;
}
void PrintTo(const Step& step, std::ostream* out)
{
    *out << step.name;
}

INSTANTIATE_TEST_SUITE_P(ObjectsAndSteps, Modes, testing::Combine(testing::ValuesIn(Objects), testing::ValuesIn(Steps)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

} // namespace
} // namespace Yx3d
