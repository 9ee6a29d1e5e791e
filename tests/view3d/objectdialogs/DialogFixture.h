#pragma once

#include "model/AppInterface.h"
#include "support/ViewFixture.h"
#include "ui/DlgWindow.h"

#include <QCoreApplication>

namespace Yx3d {

/// Keeps what the dialogs tell the user, and answers their questions with `answer`.
class ListeningApp : public Yx::AppInterface {
public:
    void informUser(const String& text) override { told.push_back(text); }
    bool askUser(const String& question) override
    {
        asked.push_back(question);
        return answer;
    }
    std::vector<String> told, asked;
    bool answer = false;
};

/// A model with one view, in which dialogs are opened as a user would.
class DialogInView : public ModelTest {
protected:
    DialogInView() : ModelTest(make<ListeningApp>()) { view.host->makeActive(); }
    ~DialogInView() override
    {
        // Dialogs that closed let go of themselves from the event loop.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    ListeningApp& listening() const { return static_cast<ListeningApp&>(*app); }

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
