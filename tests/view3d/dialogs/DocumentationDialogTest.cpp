// The dialog in which a documentation object gets its name and links.

#include "model/AllocMain.h"
#include "model/Functors.h"
#include "model/InfoOpenPropertiesDlg.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "support/DialogInView.h"
#include "view3d/dialogs/Dialogs.h"
#include "view3d/dialogs/_3DlgDocumentationObject.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace Yx3d {
namespace {

class DocumentationDialog : public DialogInView {
protected:
    DocumentationDialog() { attachDialogs(); }

    /// As the placement does: made under the model lock, and asked for its dialog once the views show it; with
    /// `mayTakeBack`, the dialog may remove it again.
    SmartPtr<Yx::DocumentationObject> place(bool mayTakeBack = false)
    {
        // Declared outside the block so that it outlives the locks: the dialog is requested only
        // after both have been released.
        SmartPtr<Yx::DocumentationObject> document;
        {
            // Locals are destroyed in reverse order, so standing before the lock makes this one
            // end after it: the model is already unlocked when the sync's destructor runs.
            const Yx::FunctorThreadSync nodesMade;
            const Yx::AllocMain lock;
            // The true makes the folder if there is none yet; without it the lookup gives null in
            // that case, which the folder test below relies on.
            document =
                Yx::DocumentationObject::create({1, 2, 3}, model->getSpecialFolder(Yx::ObjName::Documentation, true));
            document->setName("Heating");
            document->set(Yx::DocumentationObject::Hyperlinks, {"https://example.org/heating", "manual.pdf"});
        }
        const auto how = make<Yx::InfoOpenPropertiesDlg>(true, false);
        how->setDeleteFitEnabled(mayTakeBack);
        document->request(Yx::Message::OpenProperties, {.info = how});
        return document;
    }

    // Picks the documentation dialogs out of the program-wide list, which holds dialogs of other
    // types too. Callers run SyncAll first, and this then handles the queued Qt events, so that a
    // dialog whose opening is still pending on this thread is counted.
    static std::vector<SmartPtr<_3DlgDocumentationObject>> openDialogs()
    {
        QCoreApplication::processEvents();
        std::vector<SmartPtr<_3DlgDocumentationObject>> open;
        for (const auto& dialog : Yx::DlgBase::getDlgList()) {
            if (const auto documentation = dynamicCast<_3DlgDocumentationObject>(dialog))
                open.push_back(documentation);
        }
        return open;
    }
};

TEST_F(DocumentationDialog, APlacedObjectGetsOneDialogThatWritesItsNameAndLinks)
{
    // A second view of the same model, so that two views show the object and could each bring up a
    // dialog for it.
    TestView second;
    const auto document = place();
    Yx::SyncAll();
    auto open = openDialogs();
    ASSERT_EQ(open.size(), 1u) << "one dialog, though two views show the object";
    const auto dialog = open.front();
    EXPECT_EQ(dialog->getDocument(), document);
    EXPECT_EQ(dialog->windowTitle(), "Heating");
    auto* name = dialog->control<QLineEdit>("IDC_DOCUMENTATION_NAME");
    auto* links = dialog->control<QPlainTextEdit>("IDC_DOCUMENTATION_LINKS");
    EXPECT_EQ(name->text(), "Heating");
    EXPECT_EQ(links->toPlainText(), "https://example.org/heating\nmanual.pdf");

    // Another request while it is open brings no second one.
    document->request(Yx::Message::OpenProperties);
    Yx::SyncAll();
    EXPECT_EQ(openDialogs().size(), 1u);

    name->setText("Boiler room");
    // The text splits at its line breaks into four pieces: "  plan.pdf ", an empty one, the
    // address and another empty one. The empty pieces are dropped and the blanks around the first
    // are trimmed, which leaves the two links expected below.
    links->setPlainText("  plan.pdf \n\nhttps://example.org/boiler\n");
    QTest::mouseClick(dialog->control<QPushButton>("IDOK"), Qt::LeftButton);
    EXPECT_EQ(document->getName(), "Boiler room");
    EXPECT_EQ(document->get(Yx::DocumentationObject::Hyperlinks),
              std::vector<String>({"plan.pdf", "https://example.org/boiler"}));
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(DocumentationDialog, CancelLeavesTheObjectAsItWas)
{
    const auto document = place();
    Yx::SyncAll();
    const auto open = openDialogs();
    ASSERT_EQ(open.size(), 1u);
    open.front()->control<QPlainTextEdit>("IDC_DOCUMENTATION_LINKS")->setPlainText("other.pdf");
    QTest::mouseClick(open.front()->control<QPushButton>("IDCANCEL"), Qt::LeftButton);
    EXPECT_EQ(document->get(Yx::DocumentationObject::Hyperlinks),
              std::vector<String>({"https://example.org/heating", "manual.pdf"}));
    // This placement was made without mayTakeBack, so Cancel drops the typed link but leaves the
    // object in the model.
    EXPECT_TRUE(document->getParent());

    // A placement's dialog takes its object back, unless something was applied.
    for (const bool applied : {false, true}) {
        const auto placed = place(true);
        Yx::SyncAll();
        // at throws on an empty list, so a dialog that never opened ends the test here instead of
        // at a bad access further down.
        const auto dialog = openDialogs().at(0);
        if (applied)
            QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
        QTest::mouseClick(dialog->control<QPushButton>("IDCANCEL"), Qt::LeftButton);
        // Without an Apply, Cancel detaches the object and its parent is null; after one, the same
        // button only closes the dialog and the object stays.
        EXPECT_EQ(placed->getParent() != nullptr, applied);
    }
}

TEST_F(DocumentationDialog, ACancelledPlacementTakesBackTheFolderThatWasMadeForIt)
{
    // The folder has to be absent at the start, or its absence after Cancel would not show that
    // the placement's own folder was removed.
    ASSERT_FALSE(model->getSpecialFolder(Yx::ObjName::Documentation));
    place(true);
    Yx::SyncAll();
    QTest::mouseClick(openDialogs().at(0)->control<QPushButton>("IDCANCEL"), Qt::LeftButton);
    EXPECT_FALSE(model->getSpecialFolder(Yx::ObjName::Documentation)) << "nothing is left in it";

    // Beside a note that stays, the folder stays too.
    const auto kept = place();
    Yx::SyncAll();
    QTest::mouseClick(openDialogs().at(0)->control<QPushButton>("IDOK"), Qt::LeftButton);
    // The folder now exists and holds the kept note, so this placement joins it instead of making
    // one. Cancelling must take away just the second note, which leaves one child.
    place(true);
    Yx::SyncAll();
    QTest::mouseClick(openDialogs().at(0)->control<QPushButton>("IDCANCEL"), Qt::LeftButton);
    const auto folder = model->getSpecialFolder(Yx::ObjName::Documentation);
    ASSERT_TRUE(folder);
    EXPECT_EQ(kept->getParent(), folder.get());
    EXPECT_EQ(folder->getNumChildren(), 1u);
}

} // namespace
} // namespace Yx3d
