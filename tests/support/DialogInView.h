#pragma once

#include "model/DataManager.h"
#include "support/AnsweringApp.h"
#include "support/TempFolder.h"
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

    /// What a file of that name and text brings into the model.
    SmartPtr<Yx::Object> imported(const char* name, std::string_view text)
    {
        // Z up, as the file is written, without asking.
        app->meshImport().set(Yx::MeshImportSettings::SuppressDialog, true);
        app->meshImport().set(Yx::MeshImportSettings::Orientation, int(Yx::MeshImportSettings::ZUp));
        const auto import = Yx::DataManager::the().importFile(files.write(name, text));
        Yx::SyncAll();
        EXPECT_EQ(import.result, Result::Ok) << name;
        return import.object;
    }

    /// A VRML box of 2 x 3 x 1 with a material of those fields.
    static std::string vrmlBox(std::string_view material)
    {
        return "#VRML V2.0 utf8\nShape { appearance Appearance { material Material { " + std::string(material) +
               " } } geometry Box { size 2 3 1 } }\n";
    }

    Yx::TempFolder files;
    TestView view;
};

} // namespace Yx3d
