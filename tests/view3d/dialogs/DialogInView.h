#pragma once

#include "support/AnsweringApp.h"
#include "support/ViewFixture.h"
#include "ui/DlgWindow.h"

#include <QCoreApplication>

namespace Yx3d {

/// A model with one view, in which dialogs are opened as a user would.
class DialogInView : public ModelTest {
protected:
    DialogInView() : ModelTest(make<AnsweringApp>()) { view.host->makeActive(); }
    ~DialogInView() override
    {
        // Dialogs that closed let go of themselves from the event loop.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    AnsweringApp& listening() const { return static_cast<AnsweringApp&>(*app); }

    /// A dialog of that class, bound to `object` and initialised as showing it would.
    template <class Dialog>
    SmartPtr<Dialog> open(SmartPtr<Yx::Object> object = nullptr)
    {
        auto dialog = make<Dialog>();
        if (object)
            dialog->setObject(std::move(object));
        dialog->ensureInitialised();
        return dialog;
    }

    TestView view;
};

} // namespace Yx3d
