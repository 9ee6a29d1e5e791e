#include "ObjectTree.h"

#include "QtGlue.h"
#include "model/AllocMain.h"
#include "model/Command.h"
#include "model/Functors.h"
#include "model/ObjectNames.h"
#include "model/Shapes.h"
#include "view3d/embed/ModelView.h"
#include "view3d/grid/_3DistanceGrid.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QStyle>

#include <unordered_set>

namespace Host {

/// Hears the listed objects on any thread, and brings the tree up to date once for each burst of changes.
class ObjectTree::Listener : public Yx::Observer {
public:
    explicit Listener(ObjectTree* tree) : m_tree(tree) {}

    Yx::ExecReturn changedNotify(const Yx::Notification& change) override
    {
        using enum Yx::Message;
        if (change.token == Yx::Object::NameAttr)
            m_namesChanged = true;
        else if (change.message == ChildrenAdded || change.message == ChildrenRemoved)
            m_structureChanged = true;
        else if (change.message != SelectionChanged)
            return Yx::ExecReturn::Ignored;
        if (!m_queued.exchange(true))
            Yx::postToUiThread([self = SmartPtr(this)] { self->deliver(); });
        return Yx::ExecReturn::Done;
    }

private:
    void deliver()
    {
        m_queued = false;
        if (!m_tree)
            return;
        if (m_structureChanged.exchange(false)) {
            m_namesChanged = false;
            m_tree->rebuild();
            lookAgainWhenTheViewsFollow();
        } else {
            if (m_namesChanged.exchange(false))
                m_tree->updateNames();
            m_tree->updateStates();
        }
        m_tree->onSelectionChanged();
    }

    /// Objects added under the model lock get their nodes from the model's thread, later; their check boxes come
    /// then. What is queued there now runs before this.
    void lookAgainWhenTheViewsFollow()
    {
        Yx::postToModelThread([self = SmartPtr(this)] {
            Yx::postToUiThread([self] {
                if (self->m_tree)
                    self->m_tree->updateStates();
            });
        });
    }

    QPointer<ObjectTree> m_tree;
    std::atomic<bool> m_queued = false, m_structureChanged = false, m_namesChanged = false;
};

ObjectTree::ObjectTree(QWidget* parent) : QTreeWidget(parent), m_listener(make<Listener>(this))
{
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(ExtendedSelection);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &ObjectTree::applySelection);
    connect(this, &QTreeWidget::itemChanged, this, &ObjectTree::applyCheckBox);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &ObjectTree::showContextMenu);
}

namespace {

/// A node that only a view holds; null for an object of the model.
Yx3d::_3DistanceGrid* viewNodeOf(const SmartPtr<Yx::Object>& object)
{
    return dynamicCast<Yx3d::_3DistanceGrid>(object.get());
}

} // namespace

void ObjectTree::showContextMenu(const QPoint& position)
{
    // The commands of an object that open its dialogs, and its deletion.
    static const std::vector<const char*> Entries = {"_3Object:Properties",
                                                     "_3Object:FitProperties",
                                                     "_3Object:Material",
                                                     "Object:MatchObject",
                                                     "_3Object:TextureTool",
                                                     "ClippingBox:CreateAlongAxis",
                                                     "",
                                                     "Host:DeleteObjects"};
    static const std::vector<const char*> DistanceGridEntries = {"_3DistanceGrid:Properties", "_3DistanceGrid:Remove"};
    QTreeWidgetItem* item = itemAt(position);
    if (!item)
        return;
    if (!item->isSelected()) {
        clearSelection();
        item->setSelected(true);
    }
    QMenu menu(this);
    for (const char* id : viewNodeOf(m_objects.at(item)) ? DistanceGridEntries : Entries) {
        if (!*id) {
            menu.addSeparator();
            continue;
        }
        Yx::Command* command = Yx::UIDispatcher::getCommand(id);
        if (!command)
            continue;
        const Yx::CommandState state = command->evaluate(Yx::StateContext::current());
        // What does not apply to this object is left out of its menu.
        if (state.accessibility == Yx::Accessibility::Hidden)
            continue;
        QAction* action = menu.addAction(toQt(command->getTitle()));
        action->setData(QString(id));
        action->setEnabled(state.isEnabled());
    }
    if (const QAction* chosen = menu.exec(viewport()->mapToGlobal(position)))
        onCommand(String(chosen->data().toString().toStdString()));
}

ObjectTree::~ObjectTree()
{
    m_listener->stopObserving();
}

void ObjectTree::showModel(SmartPtr<Yx::RootObject> root)
{
    m_root = std::move(root);
    m_hiddenBeforeFolder.clear();
    rebuild();
    expandToDepth(0);
}

void ObjectTree::rebuild()
{
    std::unordered_set<const Yx::Object*> expanded;
    for (const auto& [item, object] : m_objects) {
        if (item->isExpanded())
            expanded.insert(object);
    }
    {
        const QSignalBlocker quiet(this);
        m_listener->stopObserving();
        clear();
        m_objects.clear();
        m_viewNodes.clear();
        if (m_root) {
            addItems(invisibleRootItem(), *m_root);
            addViewRows();
        }
        for (const auto& [item, object] : m_objects)
            item->setExpanded(expanded.contains(object));
    }
    updateStates();
}

void ObjectTree::addItems(QTreeWidgetItem* parent, const Yx::Object& object)
{
    object.attr(Yx::Object::MessageAttr).addObserver(m_listener);
    for (const auto& child : object.getChildren()) {
        if (!Yx::hasRowInTree(*child))
            continue;
        auto* item = new QTreeWidgetItem(parent, {toQt(child->getDisplayName())});
        m_objects[item] = child;
        child->attr(Yx::Object::NameAttr).addObserver(m_listener);
        addItems(item, *child);
    }
}

namespace {

/// The nodes that the views hold apart from the model, in the order of their rows.
std::vector<SmartPtr<Yx::Object>> viewNodes()
{
    std::vector<SmartPtr<Yx::Object>> nodes;
    for (const auto& viewer : Yx::BaseViewer::getViewerList()) {
        const auto view = dynamicCast<Yx3d::ModelView>(viewer);
        if (!view || view->isQuickView())
            continue;
        const Yx::AllocMain lock;
        for (const auto& grid : view->scene().collect<Yx3d::_3DistanceGrid>(1, 1))
            nodes.emplace_back(grid);
    }
    return nodes;
}

} // namespace

void ObjectTree::addViewRows()
{
    m_viewNodes = viewNodes();
    for (const auto& node : m_viewNodes) {
        auto* item = new QTreeWidgetItem(invisibleRootItem(), {toQt(node->getDisplayName())});
        m_objects[item] = node;
    }
}

void ObjectTree::updateNames()
{
    const QSignalBlocker quiet(this);
    const Yx::AllocMain lock;
    for (const auto& [item, object] : m_objects) {
        if (const QString name = toQt(object->getDisplayName()); item->text(0) != name)
            item->setText(0, name);
    }
}

QPixmap ObjectTree::blankForBox() const
{
    const int width = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
    const int height = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    QPixmap blank(std::max(width, 1), std::max(height, 1));
    blank.fill(Qt::transparent);
    return blank;
}

void ObjectTree::updateStates()
{
    // Nodes of a view tell nobody of their children, so the rows of those that a command has made or removed are
    // looked for here, where the tree looks again after every command.
    if (m_root && viewNodes() != m_viewNodes)
        return rebuild();
    const QSignalBlocker quiet(this);
    const auto view = boxesView();
    const auto selection = m_root ? m_root->getSelectionList() : Yx::SelectionList();
    const std::unordered_set<const Yx::Object*> selected(selection.begin(), selection.end());

    const Yx::AllocMain lock;
    for (const auto& [item, object] : m_objects) {
        const Yx3d::_3Object* node = viewNodeOf(object);
        if (!node)
            node = view ? view->scene().lookupMatchToObject(object) : nullptr;
        const QVariant shown = node && node->getVisibleFlg() ? Qt::Checked : Qt::Unchecked;
        if (shown == Qt::Checked)
            m_hiddenBeforeFolder.erase(object);
        item->setData(0, Qt::CheckStateRole, node ? shown : QVariant());
        // Else its text would start where the boxes of its siblings are, and they would look like its children.
        item->setData(0, Qt::DecorationRole, node ? QVariant() : QVariant(blankForBox()));
        if (const bool wanted = selected.contains(object); wanted != item->isSelected()) {
            item->setSelected(wanted);
            if (wanted)
                scrollToItem(item);
        }
    }
}

void ObjectTree::applySelection()
{
    Yx::SelectionList selection;
    for (QTreeWidgetItem* item : selectedItems())
        selection.push_back(m_objects.at(item));
    if (m_root)
        m_root->setSelection(std::move(selection));
}

SmartPtr<Yx3d::ModelView> ObjectTree::boxesView()
{
    // A quick view shows one scan from its station, and has no say in what the 3D views show.
    const auto isSpatial = [](const SmartPtr<Yx3d::ModelView>& view) { return view && !view->isQuickView(); };
    if (auto active = dynamicCast<Yx3d::ModelView>(Yx::BaseViewer::getActiveViewer()); isSpatial(active))
        m_boxesView = std::move(active);
    if (m_boxesView && Yx::BaseViewer::isKnownViewer(m_boxesView.get()))
        return m_boxesView;
    m_boxesView = nullptr;
    for (const auto& viewer : Yx::BaseViewer::getViewerList()) {
        if (auto view = dynamicCast<Yx3d::ModelView>(viewer); isSpatial(view))
            return m_boxesView = std::move(view);
    }
    return nullptr;
}

void ObjectTree::applyCheckBox(QTreeWidgetItem* item)
{
    const bool shown = item->checkState(0) == Qt::Checked;
    if (Yx3d::_3DistanceGrid* node = viewNodeOf(m_objects.at(item))) {
        Yx3d::OglViewer* view = node->find3Root() ? node->find3Root()->getViewer() : nullptr;
        {
            const Yx3d::AllocScene lock(view, Yx3d::AllocScene::getWriteContext());
            node->setVisible(shown);
        }
        if (view)
            view->update(true);
        return updateStates();
    }
    const auto view = boxesView();
    if (!view)
        return;
    // A folder's rows go with it, but for those that were hidden before it, which stay so when it comes back.
    Yx::ObjectList objects;
    collectRows(item, objects);
    const SmartPtr<Yx::Object> object = m_objects.at(item);
    if (!shown) {
        Yx::ObjectList hidden;
        collectRows(item, hidden, Qt::Unchecked);
        std::erase(hidden, object);
        m_hiddenBeforeFolder[object] = std::move(hidden);
        view->setObjectsVisible(objects, false);
    } else {
        if (const auto before = m_hiddenBeforeFolder.find(object); before != m_hiddenBeforeFolder.end()) {
            std::erase_if(objects, [&](const auto& row) { return std::ranges::count(before->second, row) > 0; });
            m_hiddenBeforeFolder.erase(before);
        }
        // A row that is shown shows the folders above it, where it could not be seen else. Showing a folder shows
        // the scans below it too, so the rows there that were unchecked are hidden again.
        QTreeWidgetItem* top = item;
        for (QTreeWidgetItem* folder = item->parent(); folder; folder = folder->parent()) {
            objects.push_back(m_objects.at(folder));
            top = folder;
        }
        Yx::ObjectList unchecked;
        collectRows(top, unchecked, Qt::Unchecked);
        std::erase_if(unchecked, [&](const auto& object) { return std::ranges::count(objects, object) > 0; });
        view->setObjectsVisible(objects, true);
        if (!unchecked.empty())
            view->setObjectsVisible(unchecked, false);
    }
    updateStates();
    onSelectionChanged();
}

void ObjectTree::collectRows(QTreeWidgetItem* item, Yx::ObjectList& objects, std::optional<Qt::CheckState> state) const
{
    if (!state || (item->data(0, Qt::CheckStateRole).isValid() && item->checkState(0) == *state))
        objects.push_back(m_objects.at(item));
    for (int index = 0; index < item->childCount(); ++index)
        collectRows(item->child(index), objects, state);
}

} // namespace Host
