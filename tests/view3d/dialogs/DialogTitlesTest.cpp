// The titles of the properties dialogs: what the user calls the thing, never a class's name.

#include "model/AllocMain.h"
#include "model/ClippingBox.h"
#include "model/Shapes.h"
#include "support/DialogInView.h"
#include "view3d/dialogs/Dialogs.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/viewer/AllocScene.h"

#include <QCoreApplication>

#include <functional>

namespace Yx3d {
namespace {

class DialogTitles : public DialogInView {
protected:
    DialogTitles() { attachDialogs(); }

    /// The titles of the dialogs that are open, after the object asked for its own.
    static std::vector<QString> titlesAfter(const std::function<void()>& ask)
    {
        // Closes what earlier rows opened, so the titles returned belong to this request alone.
        for (const auto& dialog : Yx::DlgBase::getDlgList())
            dialog->destroyWindow();
        ask();
        // Lets the work that the request set off finish first, then handles the Qt events it left
        // behind; only after both is the list read.
        Yx::SyncAll();
        QCoreApplication::processEvents();
        std::vector<QString> titles;
        for (const auto& dialog : Yx::DlgBase::getDlgList())
            titles.push_back(dynamic_cast<const QWidget&>(*dialog).windowTitle());
        return titles;
    }

    /// Asks the view's node of the model's object for its dialog, as the Properties command does.
    std::function<void()> askNode(const SmartPtr<Yx::Object>& object)
    {
        // The node is looked up when the row runs, not when the table is built. The lambda holds
        // the object by value and so keeps it alive until then. A failed ASSERT_TRUE leaves only
        // this lambda.
        return [this, object] {
            const auto node = view.nodeOf(object.get());
            ASSERT_TRUE(node);
            node->request(Yx::Message::OpenProperties);
        };
    }

    template <class T>
    SmartPtr<Yx::Object> named(const char* name)
    {
        auto object = make<T>();
        object->setName(name);
        return add(object);
    }
};

TEST_F(DialogTitles, EachPropertiesDialogIsTitledInTheUsersWords)
{
    const auto station = named<Yx::Transform>("Station 2");
    struct Row {
        const char* kind;
        std::function<void()> ask;
        const char* title;
    };
    // Building the table already adds the objects named in its askNode calls, so they are all in
    // the model before the first dialog is asked for. The two grids are made only when their rows
    // run.
    const Row rows[] = {
        {"the view's grid",
         [&] {
             _3Grid* grid = nullptr;
             {
                 // The inner block gives the scene lock back before the dialog is requested.
                 const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
                 grid = _3Grid::getDefaultInstance(&view.scene(), true);
             }
             grid->request(Yx::Message::OpenProperties);
         },
         "Grid"},
        {"a station's grid",
         [&] {
             SmartPtr<Yx::Object> grid;
             {
                 const Yx::AllocMain lock;
                 grid = _3Grid::createGridTo(station.get(), false);
             }
             ASSERT_TRUE(grid);
             // The grid was only just added to the model, and the view needs a node for it before
             // askNode can find one.
             Yx::SyncAll();
             askNode(grid)();
         },
         // The name that the grid is stored under, which the tree shows.
         "Station 2Grid"},
        {"a new note", askNode(add(make<Yx::DocumentationObject>())), "Documentation"},
        {"a named note", askNode(named<Yx::DocumentationObject>("Heating")), "Heating"},
        {"a measurement", askNode(add(make<Yx::MeasureObject>())), "Measurement"},
        {"a fitted plane", askNode(add(make<Yx::Plane>())), "Plane"},
        {"a fitted pipe", askNode(add(make<Yx::Pipe>())), "Pipe"},
        {"a fitted sphere", askNode(named<Yx::Sphere>("Tank")), "Tank"},
        {"a VRML shape", askNode(imported("box.wrl", vrmlBox("diffuseColor 1 0 0"))), "box.wrl"},
        {"a folder", askNode(add(make<Yx::Transform>())), "Folder"},
        {"a named folder", askNode(station), "Station 2"},
    };
    for (const Row& row : rows) {
        const auto titles = titlesAfter(row.ask);
        // Without a dialog the loop below would check nothing and pass. This also catches a row
        // whose own assertion ended its lambda early.
        ASSERT_FALSE(titles.empty()) << row.kind;
        for (const QString& title : titles)
            EXPECT_EQ(title.toStdString(), row.title) << row.kind;
    }
}

} // namespace
} // namespace Yx3d
