// The properties of meshes and of mesh fits, and the parameters of making a mesh.

#include "Renderer3D/_3BufferItem.h"
#include "model/ModelContext.h"
#include "model/Shapes.h"
#include "model/Visibility.h"
#include "support/DialogInView.h"
#include "ui/PropBase.h"
#include "view3d/dialogs/_3DlgMatSettings.h"
#include "view3d/dialogs/_3DlgMeshGenParams.h"
#include "view3d/dialogs/_3DlgMeshProperties.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/mesh/_3MeshFit.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Geometry.h"

#include <gmock/gmock.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <numbers>

namespace Yx3d {
namespace {

using MeshDialogs = DialogInView;

// Only the lengths of the buffers matter to the callers, which compare counts and never look at a
// coordinate. Both sizes have the same type, so swapping them compiles without a word: indices
// come first, vertices second.
SmartPtr<_3Mesh> meshOf(size_t indices, size_t vertices, MeshType type = MeshType::Triangles)
{
    const auto mesh = make<_3Mesh>();
    const auto geometry = make<_3Geometry>();
    geometry->setVertexBuffer(_3BufferItem::from(std::vector<Vec3f>(vertices)));
    geometry->setIndexBuffer(_3BufferItem::from(std::vector<uint32_t>(indices)));
    geometry->setMeshType(type);
    mesh->getGeoContainer()->setGeometry(geometry);
    return mesh;
}

// Returns a std::string so that EXPECT_EQ against a const char* compares the characters and not
// two pointers.
std::string labelText(const Yx::PropBase& page, const char* id)
{
    return page.control<QLabel>(id)->text().toStdString();
}

// The triangle count comes from the number of indices and the mesh type together, the vertex count
// from the vertex buffer alone.
TEST_F(MeshDialogs, TheMeshPageCountsTheTrianglesThatTheMeshsFacesMakeAndAPlaneShowsNone)
{
    // The last two fields are label texts, not numbers: the triangle label is expected to read as
    // triangles, the vertex label as shown.
    struct Case {
        size_t indices, vertices;
        MeshType type;
        const char *triangles, *shown;
    };
    // Whole triangles alone count: 1000 indices make 1000 / 3 = 333 and the one left over is
    // dropped. A strip or fan of n indices makes n - 2. Lines have vertices but no faces, so their
    // count is a real "0".
    const Case cases[] = {
        {1000, 500, MeshType::Triangles, "333", "500"},
        {900, 152, MeshType::Triangles, "300", "152"},
        // A box: six quads of two triangles each.
        {24, 8, MeshType::Quads, "12", "8"},
        // Six indices make four triangles, as a strip and as a fan.
        {6, 6, MeshType::TriangleStrip, "4", "6"},
        {6, 6, MeshType::TriangleFan, "4", "6"},
        {10, 10, MeshType::Lines, "0", "10"},
    };
    for (const Case& c : cases) {
        // Each case gets a dialog of its own, so no label can still hold the text of the case
        // before.
        const auto dialog = open<_3DlgMeshProperties>(meshOf(c.indices, c.vertices, c.type));
        EXPECT_EQ(labelText(*dialog->page<DlgLOD_3Mesh>(), "IDC_TRIANGE_COUNT"), c.triangles) << int(c.type);
        EXPECT_EQ(labelText(*dialog->page<DlgLOD_3Mesh>(), "IDC_VERTEX_COUNT"), c.shown) << int(c.type);
    }
    // A plane has neither count, and its labels stay empty. That differs from the line mesh above,
    // which shows "0".
    const auto dialog = open<_3DlgMeshProperties>(view.nodeOf(add(make<Yx::Plane>())));
    EXPECT_EQ(labelText(*dialog->page<DlgLOD_3Mesh>(), "IDC_TRIANGE_COUNT"), "");
    EXPECT_EQ(labelText(*dialog->page<DlgLOD_3Mesh>(), "IDC_VERTEX_COUNT"), "");
}

// One click on Set has to do several things: make the layer that was only typed, give it to the
// object, write the name and put the new entry in its sorted place in the list.
TEST_F(MeshDialogs, ATypedLayerIsMadeAndGivenAndTheLayersStaySorted)
{
    // Added in reverse alphabetical order, so a list that merely kept the order of insertion would
    // fail the checks below.
    context->getLayerManager().addLayer("zeta");
    context->getLayerManager().addLayer("Alpha");
    const auto plane = add(make<Yx::Plane>());
    const auto node = view.nodeOf(plane);
    // Clears whatever the setup marked, so that the later isModified() can only be due to what
    // happens in the dialog.
    context->setModified(false);
    const auto dialog = open<_3DlgMeshProperties>(node);
    auto* layer = dialog->page<_3DlgMeshProps>()->control<QComboBox>("IDC_LAYER3COMBO");
    EXPECT_EQ(layer->currentText(), "none");
    // Reads the combo box anew at each call instead of keeping a copy, and in the order in which
    // the user sees the entries.
    const auto entries = [&] {
        QStringList texts;
        for (int index = 0; index < layer->count(); ++index)
            texts << layer->itemText(index);
        return texts;
    };
    QStringList sorted = entries();
    // The list is compared with a sorted copy of itself, so the check holds for whatever other
    // entries it has, such as "none". Case is ignored, as it is in the order expected of the
    // dialog.
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(entries(), sorted);
    EXPECT_LT(layer->findText("Alpha"), layer->findText("zeta"));
    // This only types into the edit field; no entry is selected, because no layer of that name has
    // been added.
    layer->setEditText("Walls");
    dialog->control<QLineEdit>("IDC_EDIT_GENERAL_NAME_3D")->setText("Front");
    QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
    // The ID is asked for by name after the click; NoLayer here would mean that the click made no
    // such layer.
    const int walls = context->getLayerManager().getID("Walls");
    EXPECT_NE(walls, Yx::NoLayer);
    // Both reach the model, which keeps and saves them; the view's node follows.
    EXPECT_EQ(plane->getLayer(), walls);
    EXPECT_EQ(plane->getName(), "Front");
    EXPECT_TRUE(context->isModified());
    // Nothing is synchronised between the click and this line, so the node has to be up to date
    // once the click returns.
    EXPECT_EQ(node->getLayer(), walls);
    EXPECT_EQ(node->getDisplayName(), "Front");
    EXPECT_EQ(layer->currentText(), "Walls");
    // findText() gives -1 for a missing entry, which would also satisfy the comparison that
    // follows; this line rules that out.
    EXPECT_GE(layer->findText("Walls"), 0);
    EXPECT_LT(layer->findText("Walls"), layer->findText("zeta"));
}

// The fields are checked in three stages on one dialog: the defaults it opens with, the input it
// refuses, and the values that it hands over once accepted.
TEST_F(MeshDialogs, GenerationStartsOnTheDefaultsInTheDisplayUnitsWithBothBoxesSet)
{
    const auto dialog = open<_3DlgMeshGenParams>();
    // The texts are in display units, so the angle is in degrees here, while getAngle() below
    // gives radians.
    EXPECT_EQ(dialog->control<QLineEdit>("IDC_NOISE")->text(), "0.01");
    EXPECT_EQ(dialog->control<QLineEdit>("IDC_ANGLE_3D")->text(), "10");
    EXPECT_EQ(dialog->control<QLineEdit>("IDC_EDIT_4112")->text(), "0.2");
    EXPECT_TRUE(dialog->control<QCheckBox>("IDC_SIMPACTIVE")->isChecked());
    EXPECT_TRUE(dialog->control<QCheckBox>("IDC_TRIANGLEACTIVE")->isChecked());

    // What is no number, too large a whole number, or a negative measure is refused: the dialog stays, nothing
    // becomes 0, and the user is told which field it was.
    QLineEdit* distance = dialog->control<QLineEdit>("IDC_NOISE");
    QLineEdit* angle = dialog->control<QLineEdit>("IDC_ANGLE_3D");
    QLineEdit* edge = dialog->control<QLineEdit>("IDC_EDIT_4112");
    QLineEdit* border = dialog->control<QLineEdit>("IDC_DEPTH");
    // One bad entry: the field it is typed into, the text, and the whole message expected, which
    // names the field by its label.
    struct Refused {
        QLineEdit* edit;
        const char *typed, *told;
    };
    // The first three rows fail as numbers: "10 deg" is not cut down to 10, and 99999999999
    // exceeds a 32-bit integer, whose largest value is 2147483647. The last three are numbers, but
    // outside the field's range, and their message states that range.
    const Refused refused[] = {
        {distance, "abc", "Distance threshold: please enter a number."},
        {angle, "10 deg", "Angle below: please enter a number."},
        {border, "99999999999", "Minimal border size: please enter a number."},
        {distance, "-5", "Distance threshold: please enter a number from 0 to 1000000000000000000."},
        {angle, "-1", "Angle below: please enter a number from 0 to 180."},
        {edge, "-0.2", "Edge length above: please enter a number from 0 to 1000000000000000000."},
    };
    for (const Refused& r : refused) {
        // The good text is put back at the end of each round, so that only one field is wrong at a
        // time and the message can only be about that one.
        const QString before = r.edit->text();
        r.edit->setText(r.typed);
        // Emptied before each OK, since ElementsAre with one element demands exactly one message
        // and would fail on any left from the last round.
        listening().told.clear();
        dialog->onOK();
        // Rejected is also the value that a QDialog's result starts with, so this says that OK has
        // not accepted the dialog.
        EXPECT_EQ(dialog->result(), QDialog::Rejected) << r.typed;
        EXPECT_THAT(listening().told, testing::ElementsAre(String(r.told))) << r.typed;
        r.edit->setText(before);
    }

    // Only these two inputs differ from the defaults; the other values read below must have come
    // through the refusals unharmed.
    distance->setText("0.02");
    dialog->control<QCheckBox>("IDC_SIMPACTIVE")->setChecked(false);
    dialog->onOK();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The dialog is itself the parameter object: callers read the accepted values through this
    // interface and not from the controls.
    const MeshGenParamsInput& input = *dialog;
    EXPECT_DOUBLE_EQ(input.getDistanceThreshold(), 0.02);
    // The 10 degrees shown in the field arrive as 10 * pi / 180, about 0.1745 radians.
    EXPECT_DOUBLE_EQ(input.getAngle(), 10 * std::numbers::pi / 180);
    EXPECT_DOUBLE_EQ(input.getEdgeLength(), 0.2);
    // No good value was ever typed here, so 3 is the default, restored after "99999999999" was
    // refused.
    EXPECT_EQ(input.getMinBorderSize(), 3);
    EXPECT_FALSE(input.isSimplificationActive());
    EXPECT_TRUE(input.isTriangleRemovalActive());
}

// The mesh name in this dialog belongs to the fit's parent. Without a parent there is nothing to
// read it from or write it to; with one, OK renames the parent.
TEST_F(MeshDialogs, AFitWithoutParentShowsQuestionMarksAndOkWritesOnlyItsOwnName)
{
    const auto fit = make<_3MeshFit>();
    fit->setName("Fit");
    // Seven points and nine indices differ on purpose from the 9 / 3 = 3 triangles shown, so that
    // no count can pass for another.
    fit->getGeometry()->setVertexBuffer(_3BufferItem::from(std::vector<Vec3f>(7)));
    fit->getGeometry()->setIndexBuffer(_3BufferItem::from(std::vector<uint32_t>(9)));
    const auto dialog = open<_3DlgMeshFitProperties>(fit);
    EXPECT_EQ(dialog->control<QLineEdit>("IDC_EDIT_MESHNAME")->text(), "???");
    EXPECT_EQ(dialog->control<QLineEdit>("IDC_EDIT_POINTS")->text(), "7");
    EXPECT_EQ(dialog->control<QLineEdit>("IDC_EDIT_TRIANGLES")->text(), "3");
    // Typed although there is no parent to take it: OK must still go through and write the fit's
    // own name.
    dialog->control<QLineEdit>("IDC_EDIT_MESHNAME")->setText("Mesh");
    dialog->control<QLineEdit>("IDC_EDIT_NAME_3D")->setText("Better fit");
    dialog->onOK();
    EXPECT_EQ(fit->getName(), "Better fit");

    // A plain Transform will do as the parent, since only its name is used.
    const auto mesh = make<Yx::Transform>();
    mesh->setName("Old");
    mesh->addChild(fit);
    // A second dialog is opened because the first was filled while the fit had no parent.
    const auto again = open<_3DlgMeshFitProperties>(fit);
    EXPECT_EQ(again->control<QLineEdit>("IDC_EDIT_MESHNAME")->text(), "Old");
    again->control<QLineEdit>("IDC_EDIT_MESHNAME")->setText("New");
    again->onOK();
    EXPECT_EQ(mesh->getName(), "New");
}

} // namespace
} // namespace Yx3d

namespace Yx3d {
namespace {

// Finds the first open dialog of the given type, or null if there is none. Pending events are
// handled first, since a dialog that was asked for may only appear while they run.
template <class Dialog>
SmartPtr<Dialog> openedDialog()
{
    QCoreApplication::processEvents();
    for (const auto& open : Yx::DlgBase::getDlgList()) {
        if (const auto dialog = dynamicCast<Dialog>(open))
            return dialog;
    }
    return nullptr;
}

// These names have a class record with a parent but no way to make an object: looking them up
// succeeds, while creating gives null, both through the record and through DlgBase.
TEST_F(MeshDialogs, TheLayoutsWithoutADialogAreKnownByNameAndMakeNothing)
{
    const std::pair<const char*, const YxClass*> records[] = {{"_3DlgCreateTexture", Yx::DlgBase::Class()},
                                                              {"_3DlgMaterial", Yx::PropBase::Class()}};
    for (const auto& [name, parent] : records) {
        const YxClass* record = YxClass::find(name);
        // Stops here on a missing record, because the next lines dereference it.
        ASSERT_TRUE(record) << name;
        EXPECT_EQ(record->getParent(), parent) << name;
        EXPECT_EQ(record->create(), nullptr) << name;
        EXPECT_FALSE(Yx::DlgBase::create(name)) << name;
    }
}

TEST_F(MeshDialogs, EveryDialogAndPageOfTheLibraryIsKnownByNameAndCanBeMade)
{
    // Nodes and the host open these by name alone: each must be registered without being listed anywhere. The page
    // of a layer's name is left out: its dialog makes it with the names that it edits.
    const char* const names[] = {
        "DlgCreateSlicesAlongAxis", "DlgLOD_3Mesh",        "_3Dlg3DProperties",        "_3Dlg3DViewProperties",
        "_3DlgAdjustObject",        "_3DlgColoring",       "_3DlgDistanceGrid",        "_3DlgDistanceGridProps",
        "_3DlgDocumentationObject", "_3DlgGrid",           "_3DlgGridDisplayOptions",  "_3DlgGridProperties",
        "_3DlgGridTransformation",  "_3DlgMatSettings",    "_3DlgMeshFitProperties",   "_3DlgMeshGenParams",
        "_3DlgMeshProperties",      "_3DlgMeshProps",      "_3DlgObjectFitProperties", "_3DlgScanPointsSettings",
        "_3DlgScanPointsSize",      "_3DlgShading",        "_3DlgTextureTool",         "_3DlgTransform",
        "_3DlgTransformProperties", "_3DlgTransformProps",
    };
    for (const char* name : names) {
        const YxClass* record = YxClass::find(name);
        ASSERT_TRUE(record) << name;
        // Dialogs and property pages have separate base classes, so a name may belong to either.
        EXPECT_TRUE(record->isDerivedFrom(Yx::DlgBase::Class()) || record->isDerivedFrom(Yx::PropBase::Class()))
            << name;
        // The SmartPtr takes hold of the new object, so each one is let go at the end of its round
        // and is never shown.
        const SmartPtr<BaseNode> made(record->create());
        EXPECT_TRUE(made) << name;
    }
}

// The sender only requests something of the node and never names a dialog class; which dialog
// appears depends on the message.
TEST_F(MeshDialogs, ObjectsOpenTheirDialogsByNameWhenAsked)
{
    const auto plane = add(make<Yx::Plane>());
    plane->setName("Floor");
    const auto node = view.nodeOf(plane);
    node->request(Yx::Message::OpenProperties);
    // The request may be carried out later, so it is waited for before the list of open dialogs is
    // searched.
    Yx::SyncAll();
    const auto properties = openedDialog<_3DlgMeshProperties>();
    ASSERT_TRUE(properties);
    EXPECT_EQ(properties->getObject(), node);
    EXPECT_EQ(properties->windowTitle(), "Floor") << "the object's name, not its node's path";
    // Closed before the next request, so that the material dialog is opened with no properties
    // dialog beside it.
    properties->closeWindow();

    node->request(Yx::Message::EditMaterial);
    Yx::SyncAll();
    const auto material = openedDialog<_3DlgMatSettings>();
    ASSERT_TRUE(material);
    EXPECT_EQ(material->getObject(), node);
    material->closeWindow();
}

} // namespace
} // namespace Yx3d
