#pragma once

#include "model/DlgBase.h"
#include "support/AnsweringApp.h"
#include "support/ViewFixture.h"
#include "ui/Widgets.h"
#include "view3d/dialogs/Dialogs.h"

#include <QCoreApplication>

namespace Yx3d {

/// One off-screen view, which is the host's current one, with the dialogs attached. Dialogs still open at the end
/// are closed, and let go of.
class DialogTest : public ModelTest {
protected:
    DialogTest() : ModelTest(make<AnsweringApp>()), user(static_cast<AnsweringApp&>(*app))
    {
        attachDialogs();
        view.host->makeActive();
    }
    ~DialogTest() override
    {
        for (const auto& dialog : Yx::DlgBase::getDlgList())
            dialog->closeWindow();
        Yx::setColorChooser(nullptr);
        Yx::setFileChooser(nullptr);
        QCoreApplication::sendPostedEvents();
    }

    /// The dialog of that class, not yet shown.
    template <class Dialog>
    SmartPtr<Dialog> create(const char* className)
    {
        auto dialog = dynamicCast<Dialog>(Yx::DlgBase::create(className));
        EXPECT_TRUE(dialog) << className;
        return dialog;
    }

    AnsweringApp& user;
    TestView view;
};

} // namespace Yx3d
