#pragma once

#include "Options.h"
#include "model/RootObject.h"
#include "view3d/embed/ModelView.h"

#include <QTreeWidget>

#include <unordered_map>

namespace Host {

/// The model's objects. The selection is the model's; a check box shows or hides its object in the active 3D view,
/// or, while a quick view is active, in the 3D view that was active before.
class ObjectTree : public QTreeWidget {
public:
    explicit ObjectTree(QWidget* parent = nullptr);
    ~ObjectTree() override;

    /// Null empties the tree.
    void showModel(SmartPtr<Yx::RootObject> root);
    /// Reads the selection, and what the active view shows, again.
    void updateStates();
    /// Reads the names of the rows' objects again.
    void updateNames();

    std::function<void()> onSelectionChanged = [] {};
    /// A command that the context menu of an object offers has been chosen; the object is then the selection.
    std::function<void(const Kw_1_1::String& id)> onCommand = [](const Kw_1_1::String&) {};

private:
    class Listener;

    void rebuild();
    void addItems(QTreeWidgetItem* parent, const Yx::Object& object);
    /// Rows for what a user has put into a view that the model does not hold, such as a distance grid.
    void addViewRows();
    void applySelection();
    void applyCheckBox(QTreeWidgetItem* item);
    /// The row's object and those of the rows below it; with `state`, only those of the rows that have it.
    void collectRows(QTreeWidgetItem* item, Yx::ObjectList& objects,
                     std::optional<Qt::CheckState> state = std::nullopt) const;
    void showContextMenu(const QPoint& position);
    /// As wide as a check box, for a row that has none.
    QPixmap blankForBox() const;
    /// The view whose visibility the boxes show and set; null while there is none.
    SmartPtr<Yx3d::ModelView> boxesView();

    SmartPtr<Yx::RootObject> m_root;
    SmartPtr<Listener> m_listener;
    std::unordered_map<QTreeWidgetItem*, SmartPtr<Yx::Object>> m_objects;
    /// Those of `m_objects` that only a view holds.
    std::vector<SmartPtr<Yx::Object>> m_viewNodes;
    SmartPtr<Yx3d::ModelView> m_boxesView;
    /// For a folder whose box was unchecked: the objects below it that were hidden already, which checking it again
    /// leaves hidden. Dropped once the folder is shown.
    std::unordered_map<const Yx::Object*, Yx::ObjectList> m_hiddenBeforeFolder;
};

} // namespace Host
