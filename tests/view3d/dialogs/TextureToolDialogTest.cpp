// The texture tool, driven through its controls.

#include "Renderer3D/_3BufferItem.h"
#include "model/ClippingBox.h"
#include "model/ModelContext.h"
#include "model/Shapes.h"
#include "storage/ImageIO.h"
#include "storage/ModelStorage.h"
#include "support/DialogInView.h"
#include "support/Pictures.h"
#include "support/TempFolder.h"
#include "ui/Widgets.h"
#include "view3d/dialogs/_3DlgTextureTool.h"
#include "view3d/editing/TextureTooling.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3TextureDescriptor.h"
#include "view3d/mesh/GridScan.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Transform.h"
#include "view3d/shapes/KeptTexture.h"
#include "view3d/shapes/_3Box.h"
#include "view3d/shapes/_3Pipe.h"

#include <gmock/gmock.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace Yx3d {
namespace {

// The folder and its box are put straight into the view and have no object in the model. Tests of
// what is saved or marks the model as changed therefore add model objects of their own. Dialogs
// are opened on the folder rather than the box, so what they put on has to reach the box through
// its parent.
class TextureToolDialog : public DialogInView {
protected:
    TextureToolDialog()
    {
        // From here the box shows its +x, -y and +z faces. With a size of 2 around the origin it
        // spans -1 to 1 on each axis, so a test can probe the top at z = 1 and a side at y = -1.
        view.lookAt({5, -7, 6});
        box->getBoxAttrContainer()->set(_3BoxAttrContainer2::Size, {2, 2, 2});
        box->setVisible(true);
        folder->addChild(box);
        view.addNode(folder);
    }
    // The choosers that the tests set hold references to locals of the test body, which are gone
    // by now. Clearing the chooser keeps a later test from calling one of them.
    ~TextureToolDialog() override { Yx::setFileChooser(nullptr); }

    /// A picture of four coloured quarters, written as a file.
    std::filesystem::path quartersFile(const char* name) const
    {
        Yx::Image image(8, 8, Yx::ImageFormat::ColorAlpha);
        // None of the four colours is black, so a face that wears the picture passes an isBlack
        // check whichever quarter is hit.
        const Rgba8 colors[] = {{230, 30, 30, 255}, {30, 200, 30, 255}, {30, 30, 230, 255}, {240, 240, 240, 255}};
        for (int y = 0; y < 8; ++y) {
            // Integer division picks the quarter: the pixel x = 5, y = 2 gives 0 * 2 + 1 = 1, the
            // green one, and x = 1, y = 6 gives 1 * 2 + 0 = 2, the blue one.
            for (int x = 0; x < 8; ++x)
                image.row(y)[x] = colors[(y / 4) * 2 + x / 4];
        }
        const auto file = temp / name;
        // An EXPECT and not an ASSERT, since a failing ASSERT returns without a value and this
        // function has to return the path.
        EXPECT_EQ(Yx::ImageIO::saveImage(image, file), Result::Ok);
        return file;
    }

    // The texts come in row order, so a comparison with the result checks the order of the list as
    // well as what is in it.
    static QStringList entries(const _3DlgTextureTool& dialog)
    {
        QStringList texts;
        const auto* list = dialog.control<QListWidget>("IDC_TEXTURELIST");
        for (int row = 0; row < list->count(); ++row)
            texts << list->item(row)->text();
        return texts;
    }

    Yx::TempFolder temp;
    SmartPtr<_3Transform> folder = make<_3Transform>();
    SmartPtr<_3Box2> box = make<_3Box2>();
};

// The green texture goes on the box directly and is not registered with addTexture. The dialog can
// therefore neither list it nor select it, and opens on "none". Applying that entry still has to
// act on the box and clear what it wears.
TEST_F(TextureToolDialog, WithoutTexturesOnlyNoneIsListedAndApplyingItTakesTexturesAway)
{
    // The appearance has to be there first, since the next line sets the texture on it.
    box->getGeoContainer()->setAppearance(make<_3Appearance>());
    box->getAppearance()->setTexture(textureOf(*plainImage({0, 255, 0, 255})));
    const auto dialog = open<_3DlgTextureTool>(folder);
    EXPECT_EQ(entries(*dialog), QStringList{"none"});
    EXPECT_FALSE(dialog->getSelectedTexture());
    QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
    EXPECT_FALSE(box->getAppearance()->getTexture());
}

// The box of the fixture is given no texture coordinates here, so the original mode has nothing to
// keep. The counterpart is a box that got addDefaultTextureCoordinates first: on that one the
// dialog opens with the original mode checked.
TEST_F(TextureToolDialog, WithoutCoordinatesToKeepItOpensInObjectModeWithOriginalDisabled)
{
    const auto dialog = open<_3DlgTextureTool>(folder);
    EXPECT_FALSE(dialog->control("IDC_TC_ORIGINAL")->isEnabled());
    EXPECT_TRUE(dialog->control<QCheckBox>("IDC_TC_OBJ")->isChecked());
    // Object mode works its coordinates out from the scale, so the size fields have to take input
    // as soon as the dialog opens in it.
    EXPECT_TRUE(dialog->control("IDC_SIZEX")->isEnabled());
}

TEST_F(TextureToolDialog, ALoadedImageIsNamedAfterItsFileAndGoesOnEveryFaceOfABoxInCubeMode)
{
    const auto file = quartersFile("wood.png");
    // The chooser answers in place of a file dialog, which would wait for a user. It is called
    // during the click on the load button, and it reads the file through a reference, so the path
    // has to outlive that click.
    Yx::setFileChooser([&](const Yx::FileRequest&) { return std::optional(QString::fromStdString(file.string())); });
    const auto dialog = open<_3DlgTextureTool>(folder);
    // The mode is set before the picture is loaded, because loading puts the texture on at once
    // with the mode then chosen. No Apply is pressed in this test.
    dialog->control<QCheckBox>("IDC_TC_CUBE")->click();
    QTest::mouseClick(dialog->control<QPushButton>("IDC_LOADTEXTURE"), Qt::LeftButton);
    // A loaded picture is listed ahead of "none", which stays the last entry. Other tests rely on
    // that when they pick row 0 to get a texture.
    EXPECT_EQ(entries(*dialog), (QStringList{"wood.png", "none"}));
    ASSERT_TRUE(dialog->getSelectedTexture());
    EXPECT_EQ(dialog->getSelectedTexture()->getName(), "wood.png");
    // Both links are asserted before the next line follows them, so a box left bare fails the test
    // instead of crashing it.
    ASSERT_TRUE(box->getAppearance() && box->getAppearance()->getTexture());
    // The pointers are compared: the box has to wear the very texture that the list entry holds,
    // not a second one made from the same file.
    EXPECT_EQ(box->getAppearance()->getTexture(), dialog->getSelectedTexture()->getTexture());
    // Each face shows the four quarters once, whichever way it faces.
    const Rgba8 top = view.colorAt({0.5f, 0.5f, 1}), side = view.colorAt({0.5f, -1, 0.5f});
    EXPECT_FALSE(isBlack(top) || isBlack(side));

    // The preview shows the image at its own size, as it fits the frame.
    EXPECT_EQ(_3DlgTextureTool::previewSize({8, 8}, {160, 160}), QSize(8, 8));
    // A larger picture shrinks by the one factor that fits both sides, which keeps its
    // proportions. For 800 by 400 that is the smaller of 160/800 and 160/400, 0.2, giving 160 by
    // 80. For 300 by 600 the height decides, and 160/600 takes the width of 300 to 80.
    EXPECT_EQ(_3DlgTextureTool::previewSize({800, 400}, {160, 160}), QSize(160, 80));
    EXPECT_EQ(_3DlgTextureTool::previewSize({300, 600}, {160, 160}), QSize(80, 160));
}

// The whole way of a texture through a model file: put on by the dialog, saved, loaded into a
// fresh context and worn by the pipe in a new view. The picture, its name and the scale each have
// to survive, and the loading must not count as a change.
TEST_F(TextureToolDialog, ATextureOnAnObjectOfTheModelIsAChangeThatIsSavedAndComesBackWithTheModel)
{
    const auto pipe = add(make<Yx::Pipe>());
    Yx::SyncAll();
    // Cleared after the pipe is in the model and synchronised, so that a modified model further
    // down can only be the work of the dialog.
    context->setModified(false);
    const auto file = quartersFile("wood.png");
    Yx::setFileChooser([&](const Yx::FileRequest&) { return std::optional(QString::fromStdString(file.string())); });
    const auto dialog = open<_3DlgTextureTool>(view.nodeOf(pipe));
    QTest::mouseClick(dialog->control<QPushButton>("IDC_LOADTEXTURE"), Qt::LeftButton);
    // Loading has already put the texture on with the opening scale. The new scale is just text in
    // a field until the button below applies it.
    dialog->control<QLineEdit>("IDC_SIZEX")->setText("2");
    QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
    EXPECT_TRUE(context->isModified());
    const auto model = temp / "textured.Yxmod";
    ASSERT_EQ(Yx::ModelStorage().save(model), Result::Ok);

    Yx::SyncAll();
    // The old context goes before the file is read, and the new one is made current for
    // ModelStorage to load into. The single pipe found afterwards can then only come from the
    // file.
    Yx::Models::the()->rmContext(context->getId());
    context = Yx::Models::the()->newContext();
    context->makeCurrent();
    ASSERT_EQ(Yx::ModelStorage().load(model), Result::Ok);
    const auto pipes = context->root()->collect<Yx::Pipe>();
    ASSERT_EQ(pipes.size(), 1u);
    TestView reopened;
    const auto node = reopened.nodeOf(pipes[0]);
    ASSERT_TRUE(node);
    const auto shapes = node->collect<_3Pipe>();
    ASSERT_EQ(shapes.size(), 1u);
    // The appearance may be missing if the texture was not restored, so it is tested before its
    // texture is read, and the assertion below reports either case.
    const _3Texture* texture = shapes[0]->getAppearance() ? shapes[0]->getAppearance()->getTexture() : nullptr;
    ASSERT_TRUE(texture);
    // The lookup goes from the texture on the shape back to its entry in the new context. It fails
    // if the shape wears a texture that the loaded model does not list.
    EXPECT_EQ(_3Models::context()->findTextureDescriptor(texture)->getName(), "wood.png");
    // The loading and the new view's own setting up of the texture leave the model unmodified, or
    // the user would be asked to save a file just opened.
    EXPECT_FALSE(context->isModified());
    // The view's copy of the pipe makes its coordinates with the kept scale: a scale of 2 spans half the texture.
    reopened.lookAt({0, -6, 0});
    // The colour itself is dropped. The call is made for the drawing behind it, after which the
    // coordinates can be read from the shape's geometry.
    reopened.colorAt({0, 0, 0});
    const BufferReader<Vec2f> coordinates(shapes[0]->getGeometry()->getTexCoordBuffer(0));
    ASSERT_FALSE(coordinates.empty());
    // The search starts with the ends swapped, so the first coordinate between 0 and 1 already
    // replaces both.
    float lowest = 1, highest = 0;
    for (const Vec2f& uv : coordinates)
        lowest = std::min(lowest, uv.x), highest = std::max(highest, uv.x);
    // The coordinates lie around the middle of the picture: 0.5 - 0.5 / 2 = 0.25 and 0.5 + 0.5 / 2
    // = 0.75. Had the scale been lost on the way, they would run from 0 to 1.
    EXPECT_NEAR(lowest, 0.25f, 1e-4);
    EXPECT_NEAR(highest, 0.75f, 1e-4);
}

// Two answers have to agree for each kind of object: whether the tool is offered, and whether
// using it changes the model. A folder goes by what it holds, so one with a sphere counts and one
// with a scan does not.
TEST_F(TextureToolDialog, ItIsOfferedOnWhatCanWearATextureAndThereANewTextureIsAChangeToSave)
{
    // A rectangle of 2 by 3 that brings its own texture coordinates. Each corner of the face names
    // a point and a coordinate, as in 2/2.
    const std::string quad = "v 0 0 0\nv 2 0 0\nv 2 3 0\nv 0 3 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3 4/4\n";
    // The folder joins the model first and the content goes beneath it, so the folder is what the
    // dialog gets and the content is reached through it.
    const auto inFolder = [&](SmartPtr<Yx::Object> content) {
        const auto holder = add(make<Yx::Transform>());
        holder->addChild(content);
        return SmartPtr<Yx::Object>(holder);
    };
    struct Row {
        const char* kind;
        // A function and not a finished object, so that each object joins the model in its own
        // round of the loop.
        std::function<SmartPtr<Yx::Object>()> make;
        bool offered;
    };
    const Row rows[] = {
        {"scan", [&] { return SmartPtr<Yx::Object>(add(loadedGridScan(4, 3, flatWall(0.1)))); }, false},
        {"OBJ mesh", [&] { return imported("quad.obj", quad); }, true},
        {"VRML shape", [&] { return imported("box.wrl", vrmlBox("diffuseColor 0.8 0.2 0.2")); }, true},
        {"sphere", [&] { return SmartPtr<Yx::Object>(add(make<Yx::Sphere>())); }, true},
        {"plane", [&] { return SmartPtr<Yx::Object>(add(make<Yx::Plane>())); }, true},
        {"pipe", [&] { return SmartPtr<Yx::Object>(add(make<Yx::Pipe>())); }, true},
        {"clipping box", [&] { return SmartPtr<Yx::Object>(add(make<Yx::ClippingBox>())); }, true},
        {"grid", [&] { return SmartPtr<Yx::Object>(add(make<_3Grid>())); }, true},
        {"folder of a sphere", [&] { return inFolder(make<Yx::Sphere>()); }, true},
        {"folder of a scan", [&] { return inFolder(loadedGridScan(4, 3, flatWall(0.1))); }, false},
    };
    const auto file = quartersFile("wood.png");
    Yx::setFileChooser([&](const Yx::FileRequest&) { return std::optional(QString::fromStdString(file.string())); });
    for (const Row& row : rows) {
        const auto object = row.make();
        Yx::SyncAll();
        const auto node = dynamicCast<_3Object>(view.nodeOf(object.get()));
        ASSERT_TRUE(node) << row.kind;
        // Making the object is a change of its own. It is cleared after the synchronising, which
        // leaves the dialog as the cause of what is checked below.
        context->setModified(false);
        // Even where it is not offered, it changes nothing when it is opened all the same.
        const auto dialog = open<_3DlgTextureTool>(node);
        // The same picture is loaded in each round, also for the scans. For those, neither the
        // loading nor the OK may mark the model as changed.
        QTest::mouseClick(dialog->control<QPushButton>("IDC_LOADTEXTURE"), Qt::LeftButton);
        QTest::mouseClick(dialog->control<QPushButton>("IDOK"), Qt::LeftButton);
        Yx::SyncAll();
        EXPECT_EQ(TextureTooling::texturesSomething(*node), row.offered) << row.kind;
        EXPECT_EQ(context->isModified(), row.offered) << row.kind << ": where it is offered, it changes the model";
    }
}

// The first round loads the picture and cancels, the second loads the same file and keeps it. If
// the cancelled entry stayed behind, the list of textures would hold two entries at the end, or
// the second would have had to take another name.
TEST_F(TextureToolDialog, APictureLoadedAgainAfterACancelKeepsItsOwnName)
{
    const auto pipe = add(make<Yx::Pipe>());
    Yx::SyncAll();
    const auto file = quartersFile("G.png");
    Yx::setFileChooser([&](const Yx::FileRequest&) { return std::optional(QString::fromStdString(file.string())); });
    for (const char* closing : {"IDCANCEL", "IDOK"}) {
        const auto dialog = open<_3DlgTextureTool>(view.nodeOf(pipe));
        QTest::mouseClick(dialog->control<QPushButton>("IDC_LOADTEXTURE"), Qt::LeftButton);
        QTest::mouseClick(dialog->control<QPushButton>(closing), Qt::LeftButton);
        // A closed dialog goes from the event loop.
        QCoreApplication::sendPostedEvents();
    }
    std::vector<std::string> names;
    for (const auto& descriptor : _3Models::context()->getTextureDescriptors()->getChildren())
        names.push_back(descriptor->getName().utf8());
    // ElementsAre asks for exactly this one entry, so a leftover fails the test just as a changed
    // name does.
    EXPECT_THAT(names, testing::ElementsAre("G.png"));
}

TEST_F(TextureToolDialog, ItOpensOnWhatTheNodesWearAndCancelPutsThatBack)
{
    // The model knows two textures; the box wears the second, with coordinates of its own.
    const auto registered = [&](const char* name, Rgba8 color) {
        const auto image = plainImage(color);
        const auto texture = textureOf(*image);
        _3Models::context()->addTexture(name, texture, image);
        return texture;
    };
    // The order of registering counts: the list's row 0, picked further down, has to be a texture
    // other than the one the box wears.
    const auto other = registered("other.png", {0, 0, 255, 255});
    const auto own = registered("own.png", {0, 255, 0, 255});
    box->getGeoContainer()->setAppearance(make<_3Appearance>());
    box->getAppearance()->setTexture(own);
    // This gives the box coordinates to keep, which is why the dialog opens with the original mode
    // checked.
    box->addDefaultTextureCoordinates(nullptr);
    // Holding the buffer keeps its address from being used again, so an equal pointer later on
    // really means the same buffer.
    const SmartPtr<_3BufferItem> ownCoordinates = box->getGeometry()->getTexCoordBuffer(0);
    // Both comparisons are by identity. Coordinates worked out anew with equal values would not
    // count as the box's own.
    const auto wears = [&](const _3Texture* texture) {
        return box->getAppearance()->getTexture() == texture &&
               box->getGeometry()->getTexCoordBuffer(0) == ownCoordinates;
    };

    // OK with nothing changed changes nothing.
    auto dialog = open<_3DlgTextureTool>(folder);
    ASSERT_TRUE(dialog->getSelectedTexture());
    EXPECT_EQ(dialog->getSelectedTexture()->getTexture(), own.get());
    EXPECT_TRUE(dialog->control<QCheckBox>("IDC_TC_ORIGINAL")->isChecked());
    QTest::mouseClick(dialog->control<QPushButton>("IDOK"), Qt::LeftButton);
    EXPECT_TRUE(wears(own));

    // Another texture from the list, in cube mode, then a new one from a file: Cancel gives back the box's own.
    const auto file = quartersFile("new.png");
    Yx::setFileChooser([&](const Yx::FileRequest&) { return std::optional(QString::fromStdString(file.string())); });
    for (const bool fromFile : {false, true}) {
        // A new dialog in each round takes what the box wears at that moment as the state to go
        // back to, so the second round also depends on the first having been undone.
        dialog = open<_3DlgTextureTool>(folder);
        dialog->control<QCheckBox>("IDC_TC_CUBE")->click();
        if (fromFile)
            QTest::mouseClick(dialog->control<QPushButton>("IDC_LOADTEXTURE"), Qt::LeftButton);
        else
            dialog->control<QListWidget>("IDC_TEXTURELIST")->setCurrentRow(0);
        // The change shows on the box before any button is pressed. Without these two checks the
        // test would pass even if the list and the mode did nothing, as Cancel would then have
        // nothing to undo.
        ASSERT_NE(box->getAppearance()->getTexture(), own.get()) << fromFile;
        ASSERT_NE(box->getGeometry()->getTexCoordBuffer(0), ownCoordinates) << fromFile;
        QTest::mouseClick(dialog->control<QPushButton>("IDCANCEL"), Qt::LeftButton);
        EXPECT_TRUE(wears(own)) << fromFile;
        // Another dialog, opened just to be read, finds the box's own texture selected again. The
        // undoing therefore holds for later dialogs too and not just for the pointers on the box.
        EXPECT_EQ(open<_3DlgTextureTool>(folder)->getSelectedTexture()->getTexture(), own.get()) << fromFile;
    }
    // Cancelling must not take away the two textures that the model knew before.
    EXPECT_EQ(_3Models::context()->findTextureDescriptor(own)->getName(), "own.png");
    EXPECT_TRUE(_3Models::context()->findTextureDescriptor(other));
}

TEST_F(TextureToolDialog, AnObjectThatKeepsAMappingOpensOnItAndOkWithoutAChangeWritesNothing)
{
    // As a model file brings it: the aspect puts on what the pipe keeps.
    const auto image = plainImage({0, 255, 0, 255});
    const auto texture = textureOf(*image);
    _3Models::context()->addTexture("wood.png", texture, image);
    const auto pipe = make<Yx::Pipe>();
    // The use is written to the pipe before the pipe joins the model, so it is already there when
    // the node is made. The vertical offset is not named and keeps its default.
    keepTextureUse(*pipe, "wood.png", TextureCoordinateMode::Object, {.scaleX = 2, .scaleY = 1, .offsetX = 0.25});
    add(pipe);
    Yx::SyncAll();
    context->setModified(false);
    const auto node = view.nodeOf(pipe);
    ASSERT_TRUE(node);
    const auto dialog = open<_3DlgTextureTool>(node);
    ASSERT_TRUE(dialog->getSelectedTexture());
    EXPECT_EQ(dialog->getSelectedTexture()->getTexture(), texture.get());
    EXPECT_TRUE(dialog->control<QCheckBox>("IDC_TC_OBJ")->isChecked());
    // The fields have to show what is kept. If they opened on defaults, the plain OK below would
    // write those over the kept scale and offset.
    EXPECT_EQ(dialog->control<QLineEdit>("IDC_SIZEX")->text(), "2");
    EXPECT_EQ(dialog->control<QLineEdit>("IDC_OFSX")->text(), "0.25");
    QTest::mouseClick(dialog->control<QPushButton>("IDOK"), Qt::LeftButton);
    EXPECT_FALSE(context->isModified());
}

TEST_F(TextureToolDialog, ItReopensOnTheMappingThatWasPutOnWhateverKindOfObjectWearsIt)
{
    const auto image = plainImage({0, 255, 0, 255});
    _3Models::context()->addTexture("wood.png", textureOf(*image), image);
    const std::string quad = "v 0 0 0\nv 2 0 0\nv 2 3 0\nv 0 3 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3 4/4\n";
    struct Row {
        const char* kind;
        SmartPtr<_3Object> node;
    };
    // The first three nodes belong to objects of the model, while the last is the fixture's
    // folder, which lives in the view alone. Reading a mapping back must therefore work without a
    // model object as well.
    const Row rows[] = {
        {"OBJ mesh", view.nodeOf(imported("quad.obj", quad))},
        {"VRML shape", view.nodeOf(imported("box.wrl", vrmlBox("diffuseColor 0.8 0.2 0.2")))},
        {"pipe", view.nodeOf(add(make<Yx::Pipe>()))},
        {"box of a view", folder},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(row.node) << row.kind;
        auto dialog = open<_3DlgTextureTool>(row.node);
        // Row 0 is the registered picture, since "none" comes last.
        dialog->control<QListWidget>("IDC_TEXTURELIST")->setCurrentRow(0);
        dialog->control<QCheckBox>("IDC_TC_OBJ")->click();
        dialog->control<QLineEdit>("IDC_SIZEX")->setText("2");
        QTest::mouseClick(dialog->control<QPushButton>("IDOK"), Qt::LeftButton);

        // The first dialog was closed with OK, so a new one has to find the mapping on the node.
        // The OBJ mesh brings coordinates of its own and still has to reopen in object mode, not
        // in the original one.
        dialog = open<_3DlgTextureTool>(row.node);
        ASSERT_TRUE(dialog->getSelectedTexture()) << row.kind;
        EXPECT_EQ(dialog->getSelectedTexture()->getName(), "wood.png") << row.kind;
        EXPECT_TRUE(dialog->control<QCheckBox>("IDC_TC_OBJ")->isChecked()) << row.kind;
        EXPECT_EQ(dialog->control<QLineEdit>("IDC_SIZEX")->text(), "2") << row.kind;
        EXPECT_TRUE(dialog->control("IDC_SIZEX")->isEnabled()) << row.kind;
    }
}

// Like the pipe's way through a model file, but for a shape that came from VRML. It is read back
// through a dialog instead of through the coordinates, so mode, scale and picture are checked as
// the user would see them.
TEST_F(TextureToolDialog, AShapeThatAFileBroughtInKeepsItsMappingWithTheModel)
{
    const auto file = quartersFile("wood.png");
    Yx::setFileChooser([&](const Yx::FileRequest&) { return std::optional(QString::fromStdString(file.string())); });
    const auto shape = imported("box.wrl", vrmlBox("diffuseColor 0.8 0.2 0.2"));
    auto dialog = open<_3DlgTextureTool>(view.nodeOf(shape));
    QTest::mouseClick(dialog->control<QPushButton>("IDC_LOADTEXTURE"), Qt::LeftButton);
    dialog->control<QCheckBox>("IDC_TC_OBJ")->click();
    dialog->control<QLineEdit>("IDC_SIZEX")->setText("2");
    QTest::mouseClick(dialog->control<QPushButton>("IDOK"), Qt::LeftButton);
    const auto model = temp / "textured.Yxmod";
    ASSERT_EQ(Yx::ModelStorage().save(model), Result::Ok);

    Yx::SyncAll();
    Yx::Models::the()->rmContext(context->getId());
    context = Yx::Models::the()->newContext();
    context->makeCurrent();
    ASSERT_EQ(Yx::ModelStorage().load(model), Result::Ok);
    Yx::SyncAll();
    TestView reopened;
    // The shape is looked for as a _3Object, since an imported one is no model shape such as a
    // pipe that could be collected by its own class.
    const auto meshes = context->root()->collect<_3Object>();
    ASSERT_FALSE(meshes.empty());
    dialog = open<_3DlgTextureTool>(reopened.nodeOf(meshes.front()));
    ASSERT_TRUE(dialog->getSelectedTexture());
    EXPECT_EQ(dialog->getSelectedTexture()->getName(), "wood.png");
    EXPECT_TRUE(dialog->control<QCheckBox>("IDC_TC_OBJ")->isChecked());
    EXPECT_EQ(dialog->control<QLineEdit>("IDC_SIZEX")->text(), "2");
}

TEST_F(TextureToolDialog, AScaleOrOffsetThatWouldNotBeDrawnIsRefusedByItsNameAndChangesNothing)
{
    const auto image = plainImage({0, 255, 0, 255});
    const auto texture = textureOf(*image);
    _3Models::context()->addTexture("own.png", texture, image);
    box->getGeoContainer()->setAppearance(make<_3Appearance>());
    box->getAppearance()->setTexture(texture);
    box->addDefaultTextureCoordinates(nullptr);
    const SmartPtr<_3BufferItem> coordinates = box->getGeometry()->getTexCoordBuffer(0);
    const auto dialog = open<_3DlgTextureTool>(folder);
    // Cube mode would make new coordinates on an accepted Apply. In the original mode the buffer
    // could stay the same anyway, and an unchanged one would prove nothing about the refusal.
    dialog->control<QCheckBox>("IDC_TC_CUBE")->click();
    struct Case {
        const char* id;
        const char* typed;
        const char* told;
    };
    // A scale of 0 makes no coordinates, one below 0 turns the picture over, and an offset by whole pictures shows
    // none: repeated, the picture looks as it does without it.
    for (const Case& c : {Case{"IDC_SIZEX", "0", "scaleX: please enter a number above 0."},
                          Case{"IDC_SIZEY", "-2", "scaleY: please enter a number above 0."},
                          Case{"IDC_OFSX", "-5", "ofsX: please enter a number between -1 and 1."},
                          Case{"IDC_OFSY", "1", "ofsY: please enter a number between -1 and 1."},
                          Case{"IDC_OFSY", "abc", "ofsY: please enter a number."}}) {
        dialog->control<QLineEdit>(c.id)->setText(c.typed);
        listening().told.clear();
        QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
        EXPECT_THAT(listening().told, testing::ElementsAre(String(c.told))) << c.id;
        // The same buffer is still on the box: a refused value stops the whole Apply before any
        // coordinates are made.
        EXPECT_EQ(box->getGeometry()->getTexCoordBuffer(0), coordinates) << c.id;
        // A valid value goes back in, so the next case has a single wrong field and gets a single
        // message. The field's id decides which: 2 for a scale, -0.5 for an offset, which lies
        // within the bounds. The offset of 1 refused above shows that the bounds themselves are
        // excluded.
        dialog->control<QLineEdit>(c.id)->setText(QString(c.id).contains("SIZE") ? "2" : "-0.5");
    }
    listening().told.clear();
    // The fields now hold the valid values, so the same button goes through. This shows that the
    // refusals came from the values and not from the state of the dialog.
    QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
    EXPECT_TRUE(listening().told.empty());
    EXPECT_NE(box->getGeometry()->getTexCoordBuffer(0), coordinates);
}

TEST_F(TextureToolDialog, AtTheLargestAndSmallestScaleTakenTheCoordinatesStillSpreadThePictureOverTheObject)
{
    const auto image = plainImage({0, 255, 0, 255});
    const auto texture = textureOf(*image);
    _3Models::context()->addTexture("own.png", texture, image);
    box->getGeoContainer()->setAppearance(make<_3Appearance>());
    box->getAppearance()->setTexture(texture);
    box->addDefaultTextureCoordinates(nullptr);
    const auto dialog = open<_3DlgTextureTool>(folder);
    dialog->control<QCheckBox>("IDC_TC_CUBE")->click();
    // The spread of the coordinates goes with the inverse of the scale. At 1e7 it is about 1e-7,
    // little more than the step of about 6e-8 between floats just above 0.5, so a much larger
    // scale could merge all corners into one value. At 1e-7 it is about 1e7, which a float holds
    // easily.
    for (const char* scale : {"1e7", "1e-7"}) {
        dialog->control<QLineEdit>("IDC_SIZEX")->setText(scale);
        listening().told.clear();
        QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
        EXPECT_TRUE(listening().told.empty()) << scale;
        const BufferReader<Vec2f> coordinates(box->getGeometry()->getTexCoordBuffer(0));
        ASSERT_FALSE(coordinates.empty()) << scale;
        // The minimum and maximum of an empty range are undefined, hence the assertion just
        // before. The pairs are compared by their x alone.
        const auto [lowest, highest] = std::ranges::minmax(coordinates, {}, &Vec2f::x);
        EXPECT_LT(lowest.x, highest.x) << scale << ": every corner has one coordinate";
        // The check above would accept infinite ends, as minus infinity is less than infinity, so
        // they are ruled out here.
        EXPECT_TRUE(std::isfinite(lowest.x) && std::isfinite(highest.x)) << scale;
    }
}

TEST_F(TextureToolDialog, AFileThatIsNoImageIsReportedByNameAndChangesNothing)
{
    Yx::Image picture(64, 64);
    picture.fill({255, 0, 0, 255});
    const Yx::MemBlock png = Yx::ImageIO::encodeImage(picture);
    // A folder with a picture's extension shows that the name alone does not decide what can be
    // loaded.
    create_directory(temp / "folder.png");
    // Half of a real PNG keeps its signature and the start of its data, so it is recognised as a
    // PNG and fails later than the plain text does. The expected byte is the length of the cut
    // file, worked out from the encoded size instead of written down.
    const std::pair<std::filesystem::path, std::string> cases[] = {
        {temp.write("broken.png", "no picture"), "broken.png is no picture in a known format."},
        {temp / "folder.png", "folder.png is a folder."},
        {temp.write("cut.png", std::string(reinterpret_cast<const char*>(png.data()), png.size() / 2)),
         "cut.png is a PNG picture that breaks off at byte " + std::to_string(png.size() / 2) +
             ", within its chunk \"IDAT\"."},
    };
    Yx::FileRequest asked;
    std::filesystem::path file;
    // One chooser serves all cases: it reads the path that the loop sets before each click, and it
    // keeps the last request for the checks at the end.
    Yx::setFileChooser([&](const Yx::FileRequest& request) {
        asked = request;
        return std::optional(QString::fromStdString(file.string()));
    });
    const auto dialog = open<_3DlgTextureTool>(folder);
    for (const auto& [chosen, why] : cases) {
        file = chosen;
        listening().told.clear();
        QTest::mouseClick(dialog->control<QPushButton>("IDC_LOADTEXTURE"), Qt::LeftButton);
        EXPECT_EQ(entries(*dialog), QStringList{"none"});
        // The count is asserted before the first message is read, and it also rules out a second
        // message for the same file.
        ASSERT_EQ(listening().told.size(), 1u);
        EXPECT_EQ(listening().told[0], "Couldn't load image! " + why);
    }

    // The types offered are those that can be read, and so kept in the model: no GIF. They are named as they
    // filter, with Qt's patterns after them, which the dialog hides.
    EXPECT_TRUE(asked.open);
    EXPECT_TRUE(asked.hidePatterns);
    // Two semicolons separate the entries of a Qt filter. The last one shows *.* but filters by a
    // bare *, which also lets through names without a dot.
    EXPECT_EQ(
        asked.filter.split(";;"),
        QStringList({"Image Files (*.bmp;*.jpg;*.jpeg;*.png;*.tif;*.tiff) (*.bmp *.jpg *.jpeg *.png *.tif *.tiff)",
                     "All Files (*.*) (*)"}));
}

} // namespace
} // namespace Yx3d
