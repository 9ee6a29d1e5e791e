// The settings dialog of a mesh import, as the import handlers run it.

#include "model/MeshImportDialog.h"
#include "support/DialogInView.h"
#include "ui/DlgMeshImport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

namespace Yx3d {
namespace {

using Settings = Yx::MeshImportSettings;

// The function that asks for the settings returns only when its dialog is closed, so a test has to
// arrange its answer with answerWith() before calling it.
class MeshImportDialog : public DialogInView {
protected:
    /// Once the dialog is up, `answer` fills it in and closes it; the title it had is kept.
    void answerWith(std::function<void(Yx::DlgMeshImport&)> answer)
    {
        // The timer fires inside the dialog's own event loop. The answer is captured by value
        // because answerWith() has returned by then.
        QTimer::singleShot(0, [this, answer] {
            auto* dialog = dynamic_cast<Yx::DlgMeshImport*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            title = dialog->windowTitle();
            // isHidden() tells whether the control itself was hidden, whatever the state of its
            // parents.
            mergeShown = !dialog->control("IDC_MERGE_MESHES")->isHidden();
            answer(*dialog);
        });
    }

    Settings& settings() const { return app->meshImport(); }

    QString title;
    bool mergeShown = false;
};

TEST_F(MeshImportDialog, OkWritesTheUpAxisAndTheUnit)
{
    // Starts on the other axis, so that YUp afterwards proves that OK wrote it.
    settings().set(Settings::Orientation, int(Settings::ZUp));
    answerWith([](Yx::DlgMeshImport& dialog) {
        // The entries stand in the order of the enum, so its value serves as the index.
        dialog.control<QComboBox>("IDC_ORIENTATION")->setCurrentIndex(Settings::YUp);
        dialog.control<QComboBox>("IDC_UNIT")->setCurrentIndex(int(Yx::LengthUnit::Millimetre));
        dialog.control<QPushButton>("IDOK")->click();
    });
    EXPECT_EQ(Yx::askMeshImportSettings("OBJ Import (/data/part.obj)", false), Result::Ok);
    EXPECT_EQ(title, "OBJ Import (/data/part.obj)");
    EXPECT_FALSE(mergeShown);
    EXPECT_EQ(settings().get(Settings::Orientation), int(Settings::YUp));
    EXPECT_EQ(settings().get(Settings::Unit), int(Yx::LengthUnit::Millimetre));
    EXPECT_FALSE(settings().get(Settings::Cancel));
}

TEST_F(MeshImportDialog, CancelCallsOffTheImportAndTheSettingsMaySuppressTheDialog)
{
    answerWith([](Yx::DlgMeshImport& dialog) { dialog.control<QPushButton>("IDCANCEL")->click(); });
    EXPECT_EQ(Yx::askMeshImportSettings("VRML Import", true), Result::Cancelled);
    EXPECT_TRUE(mergeShown);
    EXPECT_TRUE(settings().get(Settings::Cancel));

    // The cancellation stays in the settings until it is cleared.
    settings().set(Settings::Cancel, false);
    settings().set(Settings::SuppressDialog, true);
    // No answer is arranged here: Ok has to come back without a dialog.
    EXPECT_EQ(Yx::askMeshImportSettings("VRML Import", true), Result::Ok);
}

} // namespace
} // namespace Yx3d
