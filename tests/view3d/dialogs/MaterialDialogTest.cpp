// The material dialog, driven through its controls.

#include "DialogInView.h"
#include "model/Shapes.h"
#include "ui/Controls.h"
#include "ui/Widgets.h"
#include "view3d/dialogs/_3DlgMatSettings.h"
#include "view3d/material/_3Appearance.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace Yx3d {
namespace {

class MaterialDialog : public DialogInView {
protected:
    MaterialDialog() { view.lookAt({0, -20, 0}); }
    ~MaterialDialog() override { Yx::setColorChooser(nullptr); }

    SmartPtr<_3Object> sphereAt(const Vec3d<double>& centre, Yx::Object* parent = nullptr)
    {
        auto sphere = make<Yx::Sphere>();
        sphere->set(Yx::Sphere::Position, centre);
        return view.nodeOf(add(sphere, parent));
    }

    static bool isReddish(Rgba8 color) { return color.r > color.g + 60 && color.r > color.b + 60; }
};

TEST_F(MaterialDialog, OneNodeHidesTheModesAndWithAutoApplyANewBaseColourShowsAtOnce)
{
    const auto node = sphereAt({});
    const auto dialog = open<_3DlgMatSettings>(node);
    for (const char* combo : {"IDC_BASECOMBO", "IDC_SHININESSCOMBO", "IDC_AMBIENTCOMBO"})
        EXPECT_TRUE(dialog->control(combo)->isHidden()) << combo;
    EXPECT_FALSE(dialog->control("IDC_BASE")->isHidden());
    ASSERT_FALSE(isReddish(view.colorAt({})));

    QTest::mouseClick(dialog->control<QCheckBox>("IDC_AUTOAPPLY_3D"), Qt::LeftButton);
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
    auto* shininess = dialog->control<QLineEdit>("IDC_SHININESSEDIT");
    for (const auto& [typed, kept] : {std::pair{"150", 128}, {"-5", 0}, {"40", 40}}) {
        shininess->setText(typed);
        Q_EMIT shininess->editingFinished();
        EXPECT_EQ(shininess->text(), QString::number(kept)) << typed;
        EXPECT_EQ(dialog->control<QSlider>("IDC_SHININESSLIDER")->value(), kept) << typed;
    }
}

TEST_F(MaterialDialog, AddingAmbientToAGroupCapsItAtAHundredPercent)
{
    const auto folder = add(make<Yx::Transform>());
    sphereAt({-3, 0, 0}, folder.get());
    sphereAt({3, 0, 0}, folder.get());
    const auto dialog = open<_3DlgMatSettings>(view.nodeOf(folder));
    dialog->control<QComboBox>("IDC_AMBIENTCOMBO")->setCurrentIndex(int(MaterialApplyMode::Add));
    dialog->control<QSlider>("IDC_AMBIENTSLIDER")->setValue(90);
    Q_EMIT dialog->control<QSlider>("IDC_AMBIENTSLIDER")->sliderMoved(90);
    EXPECT_EQ(dialog->control<QLineEdit>("IDC_AMBIENTEDIT")->text(), "90");
    QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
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
    QCoreApplication::sendPostedEvents(dialog.get());
    EXPECT_EQ(slider->value(), 30);
    EXPECT_EQ(dialog->control<QLineEdit>("IDC_ALPHAEDIT")->text(), "30");
}

} // namespace
} // namespace Yx3d
