// The material dialog, driven through its controls.

#include "mesh/Trigon.h"
#include "model/Mesh.h"
#include "model/ModelContext.h"
#include "model/Shapes.h"
#include "storage/ModelStorage.h"
#include "support/DialogInView.h"
#include "support/Pictures.h"
#include "support/TempFolder.h"
#include "ui/Controls.h"
#include "ui/Widgets.h"
#include "view3d/dialogs/_3DlgMatSettings.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3Material.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/scene/MeshArrays.h"
#include "view3d/scene/ShapeParts.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/shapes/_3Box.h"
#include "view3d/shapes/_3Pipe.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace Yx3d {
namespace {

// Drives the material dialog by finding its controls by id, setting them as a user would and
// applying them, then checks what came of it. Depending on the test, the result is read from the
// pixels of a view, from the appearance and material of a node, or from the messages that
// listening() gathers. Tests of what is kept save the model and open it again in a new context,
// and then take the objects from that context. The colour chooser is a shared hook that some tests
// replace, and the fixture resets it at the end.
class MaterialDialog : public DialogInView {
protected:
    // Looks along y from the negative side, so a larger y is farther away and the origin lies in
    // the middle of the picture.
    MaterialDialog() { view.lookAt({0, -20, 0}); }
    // The chooser is set through a free function and outlives the fixture, so a test that forces
    // red would otherwise pass it on to the next one.
    ~MaterialDialog() override { Yx::setColorChooser(nullptr); }

    // Returns the view's node and not the model's sphere, because the dialog is opened on nodes.
    SmartPtr<_3Object> sphereAt(const Vec3d<double>& centre, Yx::Object* parent = nullptr)
    {
        auto sphere = make<Yx::Sphere>();
        sphere->set(Yx::Sphere::Position, centre);
        return view.nodeOf(add(sphere, parent));
    }

    // Red has to lead both other channels by more than 60, so greys and white don't count: (255,
    // 0, 0) passes, (200, 200, 200) doesn't, nor does (150, 100, 80), as 150 is below 100 + 60.
    static bool isReddish(Rgba8 color) { return color.r > color.g + 60 && color.r > color.b + 60; }

    /// Types a transparency and applies it.
    static void applyTransparency(_3DlgMatSettings& dialog, int percent)
    {
        auto* edit = dialog.control<QLineEdit>("IDC_ALPHAEDIT");
        edit->setText(QString::number(percent));
        // setText doesn't send this signal, which Qt gives when a user leaves the field or presses
        // Enter, so it is sent by hand before Apply.
        Q_EMIT edit->editingFinished();
        QTest::mouseClick(dialog.control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
    }

    /// Saves the model, and opens it again as the current one.
    void saveAndReopen()
    {
        // A failed ASSERT in here leaves only this helper, not the test that called it. The file
        // name is the same each time, so a later save in one test replaces the earlier file.
        const auto file = temp / "model.Yxmod";
        ASSERT_EQ(Yx::ModelStorage().save(file), Result::Ok);
        Yx::SyncAll();
        Yx::Models::the()->rmContext(context->getId());
        context = Yx::Models::the()->newContext();
        // load is given a file and no context, so the new context has to be current before it
        // runs. Pointers to objects of the old context don't lead to the loaded ones; callers
        // start again from context->root().
        context->makeCurrent();
        ASSERT_EQ(Yx::ModelStorage().load(file), Result::Ok);
        Yx::SyncAll();
    }

    Yx::TempFolder temp;
};

TEST_F(MaterialDialog, OneNodeHidesTheModesAndWithAutoApplyANewBaseColourShowsAtOnce)
{
    const auto node = sphereAt({});
    const auto dialog = open<_3DlgMatSettings>(node);
    for (const char* combo : {"IDC_BASECOMBO", "IDC_SHININESSCOMBO", "IDC_AMBIENTCOMBO"})
        EXPECT_TRUE(dialog->control(combo)->isHidden()) << combo;
    EXPECT_FALSE(dialog->control("IDC_BASE")->isHidden());
    // Makes sure that the sphere isn't red beforehand, or the last check would prove nothing.
    ASSERT_FALSE(isReddish(view.colorAt({})));

    // Ticked before the colour is chosen; Apply is not clicked in this test, so the red in the
    // view can only come from applying by itself.
    QTest::mouseClick(dialog->control<QCheckBox>("IDC_AUTOAPPLY_3D"), Qt::LeftButton);
    // Answers in place of a colour dialog, which would wait for a user.
    Yx::setColorChooser([](const QColor&) { return QColor(255, 0, 0); });
    QTest::mouseClick(dialog->control<QPushButton>("IDC_BSSEBUTTON"), Qt::LeftButton);
    EXPECT_EQ(Yx::swatchColor(dialog->control("IDC_BASE")), QColor(255, 0, 0));
    EXPECT_TRUE(isReddish(view.colorAt({})));
}

TEST_F(MaterialDialog, AGroupStartsOnDontApplyAndTypedValuesAreHeldInTheirRanges)
{
    const auto folder = add(make<Yx::Transform>());
    sphereAt({-3, 0, 0}, folder.get());
    sphereAt({3, 0, 0}, folder.get());
    const auto dialog = open<_3DlgMatSettings>(view.nodeOf(folder));
    for (const char* combo : {"IDC_BASECOMBO", "IDC_EMISSIVECOMBO", "IDC_SPECULARCOMBO", "IDC_SHININESSCOMBO",
                              "IDC_ALPHACOMBO", "IDC_AMBIENTCOMBO"}) {
        EXPECT_FALSE(dialog->control(combo)->isHidden()) << combo;
        EXPECT_EQ(dialog->control<QComboBox>(combo)->currentText(), "Don't apply") << combo;
    }
    // A value that the range leaves out is refused by the field's name, and the field keeps what was typed; its
    // slider stands at the nearer end of the range, and keeps its place for what is no whole number.
    auto* shininess = dialog->control<QLineEdit>("IDC_SHININESSEDIT");
    // The order of the rows matters: 12.5 is no whole number, so the slider is expected to stay at
    // the 40 that the row before it set. 150 and -5 are whole numbers out of range, and move it to
    // 128 and 0.
    const struct {
        const char* typed;
        int slid;
        bool refused;
    } rows[] = {{"150", 128, true}, {"200000", 128, true}, {"-5", 0, true}, {"40", 40, false}, {"12.5", 40, true}};
    for (const auto& [typed, slid, refused] : rows) {
        // Emptied for each row, so that a message from an earlier value can't pass for one about
        // this value.
        listening().told.clear();
        shininess->setText(typed);
        Q_EMIT shininess->editingFinished();
        EXPECT_EQ(shininess->text(), typed);
        EXPECT_EQ(dialog->control<QSlider>("IDC_SHININESSLIDER")->value(), slid) << typed;
        if (refused)
            EXPECT_THAT(listening().told,
                        testing::ElementsAre(String("Shininess: please enter a whole number from 0 to 128.")))
                << typed;
        else
            EXPECT_TRUE(listening().told.empty());
    }
}

TEST_F(MaterialDialog, AValueBeyondTheRangeThatTheFileGaveIsKeptWhileAnotherChangesAndATypedOneIsRefused)
{
    struct Case {
        const char* material;
        const char* edit;
        const char* shown;
        // A pointer to the getter, so the same steps can check either property.
        double (_3Material::*value)() const;
        const char* refused;
    };
    // The fields show the file's fractions on their own scales: 1.5 * 100 = 150 for the ambient
    // intensity and -0.5 * 128 = -64 for the shininess. Both lie outside what a user may type.
    const Case cases[] = {
        {"ambientIntensity 1.5", "IDC_AMBIENTEDIT", "150", &_3Material::getAmbientIntensity,
         "Ambient Intensity: please enter a whole number from 0 to 100."},
        {"shininess -0.5", "IDC_SHININESSEDIT", "-64", &_3Material::getShininess,
         "Shininess: please enter a whole number from 0 to 128."},
    };
    Yx::setColorChooser([](const QColor&) { return QColor(255, 0, 0); });
    for (const Case& c : cases) {
        const auto shape = imported("shape.wrl", vrmlBox(c.material));
        // The appearance may sit on a node below the one for the imported shape, so the first node
        // that has one is taken.
        SmartPtr<_3Object> node;
        for (const auto& below : view.nodeOf(shape)->collect<_3Object>())
            node = node ? node : (below->getAppearance() ? below : nullptr);
        ASSERT_TRUE(node && node->getAppearance() && node->getAppearance()->getMaterial()) << c.material;
        // Noted before anything is applied, for the exact comparisons below; a value pulled into
        // its range would differ from it.
        const double own = (node->getAppearance()->getMaterial()->*c.value)();
        const auto dialog = open<_3DlgMatSettings>(node);
        auto* edit = dialog->control<QLineEdit>(c.edit);
        EXPECT_EQ(edit->text(), c.shown) << c.material;
        listening().told.clear();
        QTest::mouseClick(dialog->control<QPushButton>("IDC_BSSEBUTTON"), Qt::LeftButton);
        // Leaves the field without changing it. Its text is still the one that the file's value
        // gave, so neither this nor Apply may complain about it.
        Q_EMIT edit->editingFinished();
        QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
        EXPECT_THAT(listening().told, testing::IsEmpty()) << c.material;
        const _3Material& material = *node->getAppearance()->getMaterial();
        EXPECT_EQ(material.getDiffuseColor(), Vec3f(1, 0, 0)) << c.material;
        EXPECT_EQ((material.*c.value)(), own) << c.material;

        // Another value out of the range is the user's, and refused.
        edit->setText(QString(c.shown) + "1");
        // The digit added makes 150 into 1501 and -64 into -641. The field no longer shows the
        // file's value, so the exception for it doesn't hold any more.
        QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
        EXPECT_THAT(listening().told, testing::ElementsAre(String(c.refused))) << c.material;
        EXPECT_EQ((material.*c.value)(), own) << c.material;
        // Dialog and shape go before the next case, which brings its own.
        dialog->closeWindow();
        shape->remove();
    }
}

TEST_F(MaterialDialog, ATransparencyBeyondAHundredIsRefusedAndCancelIsReachedWhateverAFieldHolds)
{
    const auto node = sphereAt({});
    const auto dialog = open<_3DlgMatSettings>(node);
    dialog->showWindow();
    // The mix mode follows the transparency, so finding it unchanged shows that the refused value
    // didn't reach the node.
    const uint32_t opaque = node->getAppearance()->getMixMode();
    auto* alpha = dialog->control<QLineEdit>("IDC_ALPHAEDIT");
    alpha->setText("1000");
    QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
    EXPECT_THAT(listening().told,
                testing::ElementsAre(String("Transparency: please enter a whole number from 0 to 100.")));
    EXPECT_EQ(node->getAppearance()->getMixMode(), opaque);

    // The press on Cancel takes the focus from the field, which says nothing then, and the release cancels.
    QApplication::setActiveWindow(dialog.get());
    // The window was shown and made active first, because a widget can hold the keyboard focus
    // only in an active window.
    alpha->setFocus();
    ASSERT_TRUE(alpha->hasFocus());
    // With all of the text selected, the typed letters replace the refused 1000 and aren't added
    // to it.
    alpha->selectAll();
    QTest::keyClicks(alpha, "abc");
    // Drops the message about 1000, so that the check below sees only what Cancel brings.
    listening().told.clear();
    auto* cancel = dialog->control<QPushButton>("IDCANCEL");
    // Stands for the press of the mouse: it moves the focus with the reason that a click has,
    // apart from the click that follows, so the state between the two can be checked.
    cancel->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(cancel->hasFocus());
    cancel->click();
    EXPECT_TRUE(listening().told.empty());
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(MaterialDialog, AddingAmbientToAGroupCapsItAtAHundredPercent)
{
    const auto folder = add(make<Yx::Transform>());
    sphereAt({-3, 0, 0}, folder.get());
    sphereAt({3, 0, 0}, folder.get());
    const auto dialog = open<_3DlgMatSettings>(view.nodeOf(folder));
    // The mode is used as an index, so the entries of the combo box have to stand in the order of
    // MaterialApplyMode.
    dialog->control<QComboBox>("IDC_AMBIENTCOMBO")->setCurrentIndex(int(MaterialApplyMode::Add));
    dialog->control<QSlider>("IDC_AMBIENTSLIDER")->setValue(90);
    // setValue moves the slider but doesn't send sliderMoved, which Qt keeps for dragging, so the
    // signal is sent by hand.
    Q_EMIT dialog->control<QSlider>("IDC_AMBIENTSLIDER")->sliderMoved(90);
    EXPECT_EQ(dialog->control<QLineEdit>("IDC_AMBIENTEDIT")->text(), "90");
    QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
    // The 90 percent is added to what each sphere has, and a sum above 1 has to end at exactly
    // 1.0.
    for (const auto& copy : dialog->getEditing()->getCopies())
        EXPECT_EQ(copy->getMaterial()->getAmbientIntensity(), 1.0);
}

TEST_F(MaterialDialog, APageStepOfASliderShowsInItsFieldOnceTheSliderHasMoved)
{
    const auto dialog = open<_3DlgMatSettings>(sphereAt({}));
    auto* slider = dialog->control<QSlider>("IDC_ALPHASLIDER");
    slider->setValue(20);
    Q_EMIT slider->sliderMoved(20);
    // The slider tells of the step before it takes it, so the field follows from the event loop.
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // Delivers just the events that wait for the dialog, without running the whole loop. The
    // slider then stands at 20 plus a page step of 10, and the field shows the same 30.
    QCoreApplication::sendPostedEvents(dialog.get());
    EXPECT_EQ(slider->value(), 30);
    EXPECT_EQ(dialog->control<QLineEdit>("IDC_ALPHAEDIT")->text(), "30");
}

TEST_F(MaterialDialog, ATexturedSurfaceLetsWhatIsBehindItShowThroughByItsTransparency)
{
    view.lookAt({0, -8, 0});
    // A grey ball behind a green box.
    sphereAt({0, 3, 0});
    const auto box = make<_3Box2>();
    box->getBoxAttrContainer()->set(_3BoxAttrContainer2::Size, {2, 2, 2});
    box->getGeoContainer()->setAppearance(_3Appearance::withColor({1, 1, 1}));
    box->getAppearance()->setTexture(textureOf(*plainImage({0, 200, 0, 255})));
    // The texture needs coordinates on the faces of the box to be laid over them.
    box->addDefaultTextureCoordinates(nullptr);
    view.addNode(box);
    // The opaque box hides the ball at first. Its texture has no red, so the red that appears
    // after Apply has to come from the grey ball.
    ASSERT_LT(view.colorAt({}).r, 20);

    const auto dialog = open<_3DlgMatSettings>(box);
    applyTransparency(*dialog, 50);
    EXPECT_GT(view.colorAt({}).r, 50) << "the ball";
    EXPECT_GT(view.colorAt({}).g, 120) << "the box";
}

TEST_F(MaterialDialog, ATexturedMeshLetsWhatIsBehindItShowThroughByItsTransparencyAlsoWhenOpenedAgain)
{
    // A red wall behind the mesh, drawn after all that the model holds.
    const auto showWall = [](TestView& shown) {
        // A square of 6 by 6 at y = 3, behind the mesh at y = 0, with its normals towards the
        // viewer.
        const MeshArrays wall{.vertices = {{-3, 3, -3}, {3, 3, -3}, {3, 3, 3}, {-3, 3, 3}},
                              .normals = std::vector<Vec3f>(4, {0, -1, 0}),
                              .texCoords = {},
                              .indices = {0, 1, 2, 0, 2, 3}};
        shown.lookAt({0, -8, 0});
        // The wall goes into the view and not into the model, so it isn't saved, and the view
        // opened later needs one of its own.
        shown.addNode(makeShape<_3Mesh>(nullptr, wall.toGeometry(), _3Appearance::withColor({1, 0, 0})));
        return shown.colorAt({});
    };
    // Measured while there is no mesh yet, so this is the pure colour of the wall, with which the
    // mixed colour is compared later.
    const Rgba8 wall = showWall(view);
    ASSERT_GT(wall.r, 200);
    // As a mesh file with a texture is imported.
    Trigon::Mesh square{.vertices = {{{-1, 0, -1}}, {{1, 0, -1}}, {{1, 0, 1}}, {{-1, 0, 1}}},
                        .faces = {{0, 1, 2}, {0, 2, 3}},
                        .faceTexCoords = {{{{0, 0}, {1, 0}, {1, 1}}}, {{{0, 0}, {1, 1}, {0, 1}}}},
                        .textureSize = {1, 1},
                        .texturePixels = {{0, 200, 0, 255}},
                        .material = std::make_shared<Trigon::Material>()};
    const auto folder = add(make<Yx::Transform>());
    add(Yx::Mesh::createFromTrigonMesh(square), folder.get());
    const auto mesh = folder->collect<Yx::Mesh>()[0];
    ASSERT_LT(view.colorAt({}).r, 20);

    // Selected, as it is when a user opens the dialog for it.
    model->setSelection({mesh});
    const auto dialog = open<_3DlgMatSettings>(view.nodeOf(mesh));
    applyTransparency(*dialog, 50);
    const auto expectHalfOfEach = [&](const TestView& shown) {
        // Beside the axes of the selection box.
        const Rgba8 color = shown.colorAt({0.4f, 0, 0.3f});
        // At 50 percent each surface gives half of its colour. A wall with a red of 240 would be
        // expected at 120, give or take 30; the mesh's green of 200 at 100.
        EXPECT_NEAR(color.r, wall.r / 2, 30) << "the wall";
        EXPECT_NEAR(color.g, 100, 30) << "the mesh";
        EXPECT_LT(color.b, 30);
    };
    expectHalfOfEach(view);
    // Its selection box still shows, a tenth wider than the mesh.
    const Yx::Frame shown = view.frame();
    // The mesh ends at x = 1 and the box a tenth further out, at 1.1. The pixels from 1.05 to 1.15
    // therefore cross the line of the box without touching the mesh.
    const Vec2i from = view.pixelOf({1.05f, 0, 0}), to = view.pixelOf({1.15f, 0, 0});
    int white = 0;
    for (int x = from.x; x <= to.x; ++x)
        white += shown.at(x, from.y) == Rgba8{255, 255, 255, 255};
    EXPECT_GT(white, 0);
    dialog->closeWindow();

    saveAndReopen();
    TestView reopened;
    showWall(reopened);
    expectHalfOfEach(reopened);
}

TEST_F(MaterialDialog, AMeshThatTheModelKeepsMarksItChangedAtEachApplyAndComesBackAsLastApplied)
{
    // As a mesh file is imported: the model's mesh keeps its node, with the node's material.
    Trigon::Mesh square{.vertices = {{{-1, 0, -1}}, {{1, 0, -1}}, {{1, 0, 1}}, {{-1, 0, 1}}},
                        .faces = {{0, 1, 2}, {0, 2, 3}},
                        .material = std::make_shared<Trigon::Material>()};
    const auto folder = add(make<Yx::Transform>());
    add(Yx::Mesh::createFromTrigonMesh(square), folder.get());
    const auto mesh = folder->collect<Yx::Mesh>()[0];
    Yx::SyncAll();
    // Importing is a change as well, so the mark is cleared before the first Apply, and again
    // between the two, to test each by itself.
    context->setModified(false);

    const auto dialog = open<_3DlgMatSettings>(view.nodeOf(mesh));
    applyTransparency(*dialog, 50);
    EXPECT_TRUE(context->isModified());
    context->setModified(false);
    applyTransparency(*dialog, 20);
    EXPECT_TRUE(context->isModified());
    dialog->closeWindow();

    saveAndReopen();
    const auto meshes = context->root()->collect<Yx::Mesh>();
    ASSERT_EQ(meshes.size(), 1u);
    // The node comes from the mesh itself, with no view opened on the new context, so it has to
    // have been loaded with the model.
    const auto* node = dynamicCast<_3Mesh>(meshes[0]->get3dAspect());
    ASSERT_TRUE(node && node->getAppearance());
    // 0.2 is the second value applied; 0.5 here would mean that only the first one was kept.
    EXPECT_EQ(node->getAppearance()->getMixMode(), _3Appearance::getMixMode(0.2));
    EXPECT_NEAR(node->getAppearance()->getMaterial()->getTransparency(), 0.2, 0.01);
    // Opening the model and reading its material doesn't count as a change.
    EXPECT_FALSE(context->isModified());
}

TEST_F(MaterialDialog, AFittedShapeKeepsItsMaterialInTheModelAndShowsItAgainWhenTheModelIsOpened)
{
    const auto pipe = add(make<Yx::Pipe>());
    Yx::SyncAll();
    context->setModified(false);
    const auto dialog = open<_3DlgMatSettings>(view.nodeOf(pipe));
    Yx::setColorChooser([](const QColor&) { return QColor(255, 0, 0); });
    QTest::mouseClick(dialog->control<QPushButton>("IDC_BSSEBUTTON"), Qt::LeftButton);
    // Also carries the red chosen just before: automatic applying isn't ticked here, so one click
    // on Apply takes both the colour and the transparency.
    applyTransparency(*dialog, 60);
    EXPECT_TRUE(context->isModified());
    dialog->closeWindow();

    saveAndReopen();
    const auto pipes = context->root()->collect<Yx::Pipe>();
    ASSERT_EQ(pipes.size(), 1u);
    TestView reopened;
    // The appearance belongs to the shape below the pipe's node, so the shape is collected first.
    const auto shapes = reopened.nodeOf(pipes[0])->collect<_3Pipe>();
    ASSERT_EQ(shapes.size(), 1u);
    const _3Appearance* appearance = shapes[0]->getAppearance();
    ASSERT_TRUE(appearance && appearance->getMaterial());
    EXPECT_EQ(appearance->getMixMode(), _3Appearance::getMixMode(0.6));
    EXPECT_EQ(appearance->getMaterial()->getDiffuseColor(), Vec3f(1, 0, 0));
    EXPECT_FALSE(context->isModified());
}

TEST_F(MaterialDialog, TypedValuesAreSavedAsTypedOnEveryKindOfObjectThatKeepsAMaterial)
{
    struct Typed {
        int transparency, ambient, shininess;
        double savedTransparency, savedAmbient;
    };
    // The colours are chosen in bytes, and kept so; the percentages are kept as the fractions that they read as.
    const Typed values[] = {{10, 30, 7, 0.1, 0.3}, {33, 70, 100, 0.33, 0.7}, {99, 1, 0, 0.99, 0.01}};
    for (const Typed& typed : values) {
        for (const bool imported : {false, true}) {
            const std::string where = std::string(imported ? "VRML box " : "pipe ") +
                                      std::to_string(typed.transparency) + "/" + std::to_string(typed.ambient);
            // Each of the six rounds starts with a context of its own, so objects of an earlier
            // round can't add to the materials counted below.
            Yx::Models::the()->rmContext(context->getId());
            context = Yx::Models::the()->newContext();
            context->makeCurrent();
            // The fixture's pointer is moved along, as it would otherwise still name the root of
            // the context just removed.
            model = context->root();
            TestView editing;
            // The loop variable hides the fixture's function of the same name, hence the this.
            const SmartPtr<Yx::Object> object =
                imported ? this->imported("box.wrl", vrmlBox("diffuseColor 0.8 0.2 0.2")) : add(make<Yx::Pipe>());
            Yx::SyncAll();
            const auto dialog = open<_3DlgMatSettings>(editing.nodeOf(object));
            for (const auto& [edit, value] :
                 {std::pair{"IDC_AMBIENTEDIT", typed.ambient}, std::pair{"IDC_SHININESSEDIT", typed.shininess}}) {
                auto* field = dialog->control<QLineEdit>(edit);
                ASSERT_TRUE(field) << edit;
                field->setText(QString::number(value));
                Q_EMIT field->editingFinished();
            }
            applyTransparency(*dialog, typed.transparency);
            dialog->closeWindow();

            saveAndReopen();
            TestView reopened;
            std::vector<const _3Material*> materials;
            for (const auto& object : Yx::ObjectList(context->root()->getChildren()))
                if (const auto node = reopened.nodeOf(object))
                    for (const auto& shape : node->collect<_3Object>())
                        if (const _3GeoContainer* container = shape->getGeoContainer();
                            container && container->getAppearance() && container->getAppearance()->getMaterial())
                            materials.push_back(container->getAppearance()->getMaterial());
            ASSERT_EQ(materials.size(), 1u) << where;
            const _3Material* material = materials.front();
            ASSERT_TRUE(material) << where;
            // Compared exactly and not within a tolerance: 33 has to come back as the double 0.33.
            // Had it gone through a float, it would read as about 0.33000001 and fail.
            EXPECT_EQ(material->getTransparency(), typed.savedTransparency) << where;
            EXPECT_EQ(material->getAmbientIntensity(), typed.savedAmbient) << where;
            // Shininess is read on the scale of the field, 0 to 128, so it is compared with the
            // typed number itself and needs no fraction of its own.
            EXPECT_EQ(material->getShininess(), typed.shininess) << where;
        }
    }
}

} // namespace
} // namespace Yx3d
