// Whether the model counts as changed after what the dialogs do: every change that a save would write marks it, and
// what changes nothing leaves it as it was.

#include "model/AllocMain.h"
#include "model/DataManager.h"
#include "model/Functors.h"
#include "model/InfoOpenPropertiesDlg.h"
#include "model/MeshImportDialog.h"
#include "model/ModelContext.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "storage/ImageIO.h"
#include "storage/ModelStorage.h"
#include "support/DialogInView.h"
#include "support/TempFolder.h"
#include "ui/Widgets.h"
#include "view3d/dialogs/Dialogs.h"
#include "view3d/dialogs/_3DlgDocumentationObject.h"
#include "view3d/dialogs/_3DlgMatSettings.h"
#include "view3d/dialogs/_3DlgMeshProperties.h"
#include "view3d/dialogs/_3DlgObjectFitProperties.h"
#include "view3d/dialogs/_3DlgTextureTool.h"
#include "view3d/dialogs/_3DlgTransformProperties.h"
#include "view3d/editing/MaterialEditing.h"
#include "view3d/fitting/_3ObjectFit.h"
#include "view3d/scene/_3Transform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace Yx3d {
namespace {

/// A square of side 1 in the file's x-y plane, with coordinates of its own.
constexpr const char* VrmlSquare = "geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] }"
                                   " coordIndex [0 1 2 3 -1] texCoord TextureCoordinate { point [0 0, 1 0, 1 1, 0 1] }"
                                   " texCoordIndex [0 1 2 3 -1] }";

/// A white material that wears red.png.
constexpr const char* VrmlAppearance = "Appearance { material Material {} texture ImageTexture { url \"red.png\" } }";

/// The kinds of object that wear a texture.
enum class Textured { ObjMesh, VrmlShape, VrmlSharedAppearance, VrmlFromModelFile, ObjFromModelFile };

// Decides which file importTextured() writes; the kinds read from a model file also begin as an
// import of that format.
bool isObj(Textured kind)
{
    return kind == Textured::ObjMesh || kind == Textured::ObjFromModelFile;
}

// Used in failure messages only. The switch has no default, so a compiler can warn when a new kind
// lacks a name; the empty string after it is for values outside the enum.
const char* nameOf(Textured kind)
{
    switch (kind) {
    case Textured::ObjMesh: return "an OBJ mesh";
    case Textured::VrmlShape: return "a VRML shape";
    case Textured::VrmlSharedAppearance: return "two VRML shapes of one appearance";
    case Textured::VrmlFromModelFile: return "a VRML shape read from a model file";
    case Textured::ObjFromModelFile: return "an OBJ mesh read from a model file";
    }
    return "";
}

// Every step starts from a model that is marked unchanged and is judged by isModified() after it.
// The helpers therefore do their own setup, wait for it, and clear the mark before the step itself
// begins.
class ModelChanges : public DialogInView {
protected:
    ModelChanges()
    {
        attachDialogs();
        view.lookAt({0.5, -4, 0.5}, {0.5, 0, 0.5});
        // The two pictures differ so that a step can replace a texture: the imported objects wear
        // red.png, and the file chooser offers blue.png.
        picture("red.png", {230, 30, 30, 255});
        picture("blue.png", {30, 30, 230, 255});
        // Without this, each import would open its modal settings dialog and wait for an answer
        // that nobody gives.
        app->meshImport().set(Yx::MeshImportSettings::SuppressDialog, true);
        // Any request for a file is answered with blue.png at once, so a click on Create Texture
        // runs through without a file dialog.
        Yx::setFileChooser([this](const Yx::FileRequest&) {
            return std::optional(QString::fromStdString((temp / "blue.png").string()));
        });
    }
    // The chooser outlives the fixture and holds a pointer to it, so it is removed here, while
    // temp still exists.
    ~ModelChanges() override { Yx::setFileChooser(nullptr); }

    void picture(const char* name, Rgba8 color) const
    {
        Yx::Image image(4, 4, Yx::ImageFormat::ColorAlpha);
        image.fill(color);
        ASSERT_EQ(Yx::ImageIO::saveImage(image, temp / name), Result::Ok);
    }

    /// Takes each row's step on each of its kinds, each in a model of its own, and expects the model to be marked
    /// changed after it, or not.
    template <class Rows>
    void expectMarked(const Rows& rows, bool marked)
    {
        // A row with five kinds runs five times, each time on a newly imported object, so no step
        // sees what another has left behind.
        for (const auto& row : rows) {
            for (const Textured kind : row.kinds) {
                const auto object = importTextured(kind);
                // If the mark were already set, a row that expects it would pass without its step
                // doing anything, so the whole run ends here.
                ASSERT_FALSE(context->isModified());
                row.step.act(*this, object);
                // Waits until the changes that the step set off have arrived; reading the mark
                // earlier could miss them.
                Yx::SyncAll();
                EXPECT_EQ(context->isModified(), marked) << row.step.what << " on " << nameOf(kind);
            }
        }
    }

    /// The object, imported as a user would, that wears red.png; the model is unchanged.
    SmartPtr<Yx::Object> importTextured(Textured kind)
    {
        // Each starts from a model that holds it alone.
        if (const auto folder = model->getSpecialFolder(Yx::ObjName::Models))
            model->rmChild(folder.get());
        std::filesystem::path file;
        // The pictures lie in the same folder as the files written here, so the bare name red.png
        // in them is enough.
        if (isObj(kind)) {
            temp.write("quad.mtl", "newmtl red\nKd 1 1 1\nmap_Kd red.png\n");
            // A unit square in the x-z plane whose centre, (0.5, 0, 0.5), is the second point
            // given to lookAt() in the constructor. Its white Kd corresponds to the white material
            // of the VRML files.
            file = temp.write("quad.obj", "mtllib quad.mtl\nv 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nvt 0 0\nvt 1 0\n"
                                          "vt 1 1\nvt 0 1\nusemtl red\nf 1/1 2/2 3/3 4/4\n");
        } else if (kind == Textured::VrmlSharedAppearance) {
            // The second shape refers to the first one's appearance by USE, so a change to one may
            // concern both. It is moved by 2 along x, which keeps the squares of side 1 apart.
            file = temp.write("shared.wrl", "#VRML V2.0 utf8\nShape { appearance DEF A " + std::string(VrmlAppearance) +
                                                " " + VrmlSquare +
                                                " }\nTransform { translation 2 0 0 children Shape { appearance USE A " +
                                                VrmlSquare + " } }\n");
        } else {
            // Serves both the plain VRML shape and the one that then goes through a model file.
            file = temp.write("single.wrl", "#VRML V2.0 utf8\nShape { appearance " + std::string(VrmlAppearance) + " " +
                                                VrmlSquare + " }\n");
        }
        const auto imported = Yx::DataManager::the().importFile(file);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and this
        // function has to return an object.
        EXPECT_EQ(imported.result, Result::Ok) << imported.failure;
        SmartPtr<Yx::Object> object = imported.object;
        // These kinds replace the imported object with the one read back, which may be built
        // differently although it looks the same.
        if (kind == Textured::VrmlFromModelFile || kind == Textured::ObjFromModelFile) {
            // Saved, taken away and read back from the file, into the model that the view shows.
            const auto saved = temp / "shape.Yxmod";
            EXPECT_EQ(Yx::ModelStorage().save(saved), Result::Ok);
            // Taken out before loading, so that the single child counted below can only come from
            // the file.
            model->rmChild(model->getSpecialFolder(Yx::ObjName::Models).get());
            Yx::SyncAll();
            EXPECT_EQ(Yx::ModelStorage().load(saved), Result::Ok);
            // Held until the end of this block, while the children are read, and released before
            // the SyncAll() that follows.
            const Yx::AllocMain lock;
            const auto folder = model->getSpecialFolder(Yx::ObjName::Models);
            EXPECT_EQ(folder->getNumChildren(), 1u);
            object = folder->getChild(0);
        }
        Yx::SyncAll();
        // Importing and loading are themselves changes. The mark is cleared only after the sync,
        // as a change arriving later would set it again.
        context->setModified(false);
        return object;
    }

public:
    /// A dialog on the view's node of the object, as the host opens it.
    template <class Dialog>
    SmartPtr<Dialog> openOn(const SmartPtr<Yx::Object>& object)
    {
        // The view's node must exist by now, which is why importTextured() synchronises before it
        // returns.
        auto node = view.nodeOf(object.get());
        EXPECT_TRUE(node);
        // The transform dialog takes a _3Transform and the others take the node as it is. With if
        // constexpr, the branch not taken is not compiled for the dialog in question.
        if constexpr (std::is_same_v<Dialog, _3DlgTransformProperties>)
            return open<Dialog>(dynamicCast<_3Transform>(node));
        else
            return open<Dialog>(node);
    }

    // Static, so that the steps' lambdas, which capture nothing, can call it by its bare name. The
    // other helpers are reached through a ModelChanges reference, and a derived test class may
    // only do that with public members.
    static void click(const Yx::DlgWindow& dialog, const char* id)
    {
        QTest::mouseClick(dialog.control<QPushButton>(id), Qt::LeftButton);
    }

    /// The dialog of a fit of a new object, which the fit opens when asked; the model is unchanged.
    SmartPtr<_3DlgObjectFitProperties> openFitProperties()
    {
        // The fit needs an object above it, as its dialog also deals with what it was fitted to.
        const auto fitted = make<Yx::Transform>();
        fitted->setName("Pipe 1");
        const auto fit = make<_3ObjectFit>();
        fit->setName("Fit");
        {
            // The lock covers the insertion alone; the block ends it before SyncAll() waits for
            // the view.
            const Yx::AllocMain lock;
            model->addChild(fitted);
            fitted->addChild(fit);
        }
        Yx::SyncAll();
        // Adding the two objects has marked the model, so the mark is cleared for the step to be
        // judged by itself.
        context->setModified(false);
        fit->request(Yx::Message::OpenFitProperties);
        for (const auto& dialog : Yx::DlgBase::getDlgList()) {
            // The list holds every kind of open dialog, so the cast picks out the right one.
            if (auto properties = dynamicCast<_3DlgObjectFitProperties>(dialog))
                return properties;
        }
        // Records the failure and goes on, since this function has to return a pointer.
        ADD_FAILURE() << "the fit opened no dialog";
        return nullptr;
    }

    /// As the placement of a note does: made and then asked for its dialog, which may take it back.
    SmartPtr<_3DlgDocumentationObject> placeNote()
    {
        SmartPtr<Yx::DocumentationObject> note;
        // Has to be read before the note is made, because making it marks the model. It is passed
        // on with the request, so that a Cancel can return the model to the state it had before
        // the note.
        const bool unchangedBefore = !model->isModified();
        {
            // Locals are destroyed in reverse order: the lock is released first and nodesMade ends
            // after it. Swapping the two lines would end nodesMade while the lock is still held.
            const Yx::FunctorThreadSync nodesMade;
            const Yx::AllocMain lock;
            note =
                Yx::DocumentationObject::create({1, 2, 3}, model->getSpecialFolder(Yx::ObjName::Documentation, true));
        }
        // Tells the dialog that this note is new. Without these settings, Cancel would have no
        // ground for removing the note and the mark that came with it.
        const auto how = make<Yx::InfoOpenPropertiesDlg>(true, false);
        how->setDeleteFitEnabled(true);
        how->setUnchangedBefore(unchangedBefore);
        note->request(Yx::Message::OpenProperties, {.info = how});
        // The dialog is not expected at once: both the queued work and the Qt events are run
        // before the list is searched.
        Yx::SyncAll();
        QCoreApplication::processEvents();
        for (const auto& dialog : Yx::DlgBase::getDlgList()) {
            if (const auto documentation = dynamicCast<_3DlgDocumentationObject>(dialog))
                return documentation;
        }
        ADD_FAILURE() << "the note got no dialog";
        return nullptr;
    }

protected:
    // Holds the pictures, the import files and the saved model. As a member it exists before the
    // constructor's body writes the pictures, and is destroyed only after the destructor's body
    // has removed the chooser.
    Yx::TempFolder temp;
};

/// What a user does to the object of a kind.
struct Step {
    // Appears in the failure message together with the kind, so it should say which clicks were
    // made.
    const char* what;
    // Gets the fixture as an argument, so that the rows can be plain tables of lambdas without
    // captures.
    std::function<void(ModelChanges&, const SmartPtr<Yx::Object>&)> act;
};

using Textures = std::vector<Textured>;
// For steps that touch the material or texture, where the way an object was read can matter. A new
// kind has to be added here as well as to the enum.
const Textures EveryTextured{Textured::ObjMesh, Textured::VrmlShape, Textured::VrmlSharedAppearance,
                             Textured::VrmlFromModelFile, Textured::ObjFromModelFile};

/// A step on each kind of textured object that it is tried on.
struct Row {
    // The step is repeated for each of these; an empty list would skip the row without a failure.
    Textures kinds;
    Step step;
};

// The rows end in OK or Apply after a real edit. Most have a counterpart in the next test, where
// the same dialog is cancelled or confirmed without an edit, so the two tables should be changed
// together.
TEST_F(ModelChanges, EveryChangeThatASaveWritesMarksTheModel)
{
    const Row rows[] = {
        {EveryTextured,
         {"Texture Tool, Create Texture, OK",
          [](ModelChanges& test, const SmartPtr<Yx::Object>& object) {
              const auto dialog = test.openOn<_3DlgTextureTool>(object);
              // Loads blue.png through the chooser set in the constructor, so OK keeps a texture
              // other than the imported one.
              click(*dialog, "IDC_LOADTEXTURE");
              click(*dialog, "IDOK");
          }}},
        {EveryTextured,
         {"Texture Tool, Object mapping of scale 2, OK",
          [](ModelChanges& test, const SmartPtr<Yx::Object>& object) {
              const auto dialog = test.openOn<_3DlgTextureTool>(object);
              // The mapping is switched on before its scale is typed, in the order in which a user
              // would do it.
              dialog->control<QCheckBox>("IDC_TC_OBJ")->click();
              dialog->control<QLineEdit>("IDC_SIZEX")->setText("2");
              click(*dialog, "IDOK");
          }}},
        {EveryTextured,
         {"Material, a transparency, Apply",
          [](ModelChanges& test, const SmartPtr<Yx::Object>& object) {
              const auto dialog = test.openOn<_3DlgMatSettings>(object);
              // Where several nodes are edited, each value is applied as its list says.
              dialog->control<QComboBox>("IDC_ALPHACOMBO")->setCurrentIndex(int(MaterialApplyMode::Replace));
              auto* edit = dialog->control<QLineEdit>("IDC_ALPHAEDIT");
              edit->setText("40");
              // setText() does not emit editingFinished, which a user causes by pressing Return or
              // leaving the field, so it is sent by hand for the dialog to take the value.
              Q_EMIT edit->editingFinished();
              click(*dialog, "IDC_SET_3D");
              // Apply leaves the dialog open. It is closed here so that it does not stay on an
              // object that the next round removes.
              dialog->closeWindow();
          }}},
        {{Textured::VrmlShape, Textured::ObjMesh},
         {"Transformation, a position, Apply",
          [](ModelChanges& test, const SmartPtr<Yx::Object>& object) {
              const auto dialog = test.openOn<_3DlgTransformProperties>(object);
              // The square is imported without a shift of its own, so an x of 3 is a real change
              // of position.
              dialog->control<QLineEdit>("IDC_POS_X_3D")->setText("3");
              click(*dialog, "IDC_SET_3D");
              dialog->closeWindow();
          }}},
        {{Textured::VrmlShape},
         {"a placed note, OK",
          [](ModelChanges& test, const SmartPtr<Yx::Object>&) {
              // The imported object plays no part in this step, so one kind is enough; it only
              // gives the same unchanged start.
              const auto dialog = test.placeNote();
              click(*dialog, "IDOK");
          }}},
        // What was applied is the user's: Cancel closes without taking it back, as the dialogs that edit the model do.
        {{Textured::VrmlShape},
         {"a placed note, a link, Apply, Cancel",
          [](ModelChanges& test, const SmartPtr<Yx::Object>&) {
              const auto dialog = test.placeNote();
              dialog->control<QPlainTextEdit>("IDC_DOCUMENTATION_LINKS")->setPlainText("plan.pdf");
              // Apply makes the note and its link permanent, so the Cancel after it may neither
              // remove them nor clear the mark.
              click(*dialog, "IDC_SET_3D");
              click(*dialog, "IDCANCEL");
          }}},
        {{Textured::VrmlShape},
         {"Fit Properties, a name, OK",
          [](ModelChanges& test, const SmartPtr<Yx::Object>&) {
              const auto dialog = test.openFitProperties();
              // Differs from the name "Fit" given in openFitProperties(); confirming the same name
              // counts as no change, as the next test shows.
              dialog->control<QLineEdit>("IDC_EDIT_NAME_3D")->setText("Fit of the pipe");
              click(*dialog, "IDOK");
          }}},
        {{Textured::VrmlShape, Textured::ObjMesh},
         {"Mesh Properties, a name, OK",
          [](ModelChanges& test, const SmartPtr<Yx::Object>& object) {
              const auto dialog = test.openOn<_3DlgMeshProperties>(object);
              dialog->control<QLineEdit>("IDC_EDIT_GENERAL_NAME_3D")->setText("Floor");
              click(*dialog, "IDOK");
          }}},
    };
    // One expectation serves the whole table, so a step that leaves the model unchanged belongs in
    // the other test.
    expectMarked(rows, true);
}

// Covers two different reasons for an unmarked model: nothing was edited before OK, or the edit
// was taken back. In the second case the mark itself has to be restored along with the values.
TEST_F(ModelChanges, WhatChangesNothingLeavesTheModelUnchanged)
{
    const Row rows[] = {
        {EveryTextured,
         {"Texture Tool, Create Texture, Cancel",
          [](ModelChanges& test, const SmartPtr<Yx::Object>& object) {
              const auto dialog = test.openOn<_3DlgTextureTool>(object);
              // The new texture is already applied by this click, so Cancel has something to undo:
              // the texture and the mark.
              click(*dialog, "IDC_LOADTEXTURE");
              click(*dialog, "IDCANCEL");
          }}},
        // The Texture Tool applies at every choice, so that its Cancel takes back all since it was opened.
        {EveryTextured,
         {"Texture Tool, Create Texture, Apply, Cancel",
          [](ModelChanges& test, const SmartPtr<Yx::Object>& object) {
              const auto dialog = test.openOn<_3DlgTextureTool>(object);
              click(*dialog, "IDC_LOADTEXTURE");
              // Apply does not fix the state here, unlike in the placed note's dialog, where the
              // same Apply and Cancel leave the model marked.
              click(*dialog, "IDC_SET_3D");
              click(*dialog, "IDCANCEL");
          }}},
        {EveryTextured,
         {"Texture Tool, OK",
          [](ModelChanges& test, const SmartPtr<Yx::Object>& object) {
              // The pointer returned by openOn() lives until the end of the whole statement, so
              // the dialog is held during the click.
              click(*test.openOn<_3DlgTextureTool>(object), "IDOK");
          }}},
        {EveryTextured,
         {"Material, OK",
          [](ModelChanges& test, const SmartPtr<Yx::Object>& object) {
              // OK writes the values shown even if none was touched, so writing back an equal
              // value must not count as a change.
              click(*test.openOn<_3DlgMatSettings>(object), "IDOK");
          }}},
        {{Textured::VrmlShape, Textured::ObjMesh},
         {"Transformation, OK",
          [](ModelChanges& test, const SmartPtr<Yx::Object>& object) {
              click(*test.openOn<_3DlgTransformProperties>(object), "IDOK");
          }}},
        {{Textured::VrmlShape, Textured::ObjMesh},
         {"Transformation, a position, Cancel",
          [](ModelChanges& test, const SmartPtr<Yx::Object>& object) {
              const auto dialog = test.openOn<_3DlgTransformProperties>(object);
              // Typed but never applied, so Cancel simply drops it; the same text followed by
              // Apply marks the model in the test above.
              dialog->control<QLineEdit>("IDC_POS_X_3D")->setText("3");
              click(*dialog, "IDCANCEL");
          }}},
        {{Textured::VrmlShape, Textured::ObjMesh, Textured::ObjFromModelFile},
         {"Mesh Properties, OK",
          [](ModelChanges& test, const SmartPtr<Yx::Object>& object) {
              // The object read from a model file is included too, since its name and layer come
              // from there and not from an import.
              click(*test.openOn<_3DlgMeshProperties>(object), "IDOK");
          }}},
        {{Textured::VrmlShape},
         {"Fit Properties, OK",
          [](ModelChanges& test, const SmartPtr<Yx::Object>&) { click(*test.openFitProperties(), "IDOK"); }}},
        {{Textured::VrmlShape},
         {"Fit Properties, Close",
          [](ModelChanges& test, const SmartPtr<Yx::Object>&) { test.openFitProperties()->closeWindow(); }}},
        {{Textured::VrmlShape},
         {"a placed note, Cancel",
          [](ModelChanges& test, const SmartPtr<Yx::Object>&) {
              const auto dialog = test.placeNote();
              // The link is typed but not applied. Cancel takes the whole note back, and the model
              // returns to unchanged because it was so before the note was placed.
              dialog->control<QPlainTextEdit>("IDC_DOCUMENTATION_LINKS")->setPlainText("plan.pdf");
              click(*dialog, "IDCANCEL");
          }}},
    };
    expectMarked(rows, false);
}

} // namespace
} // namespace Yx3d
