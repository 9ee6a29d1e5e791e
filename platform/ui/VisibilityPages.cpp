/*
 * Two pages that edit what a visibility manager shows: one by layer, the other by kind of object
 * and by distance. The layer page keeps its state in the check marks of its list items, while the
 * other passes its state through members and doDataExchange. Reading fills the controls from the
 * manager and writing stores them back; both do nothing until the page has been set up, and
 * nothing is written without a manager.
 */
#include "ui/VisibilityPages.h"

#include "model/AllocMain.h"
#include "model/BaseViewer.h"
#include "model/Models.h"
#include "ui/Controls.h"
#include "ui/Widgets.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace Yx {
namespace {

// Marks the items of the names list, so that setValues knows which of the two settings a row
// stands for. Qt::UserRole itself holds the layer's id.
constexpr int NamesColumnRole = Qt::UserRole + 1;

} // namespace

DlgLayer::DlgLayer() : PropBase("Layers")
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(addLabel(this, nullptr, "Visible layers:"));
    layout->addWidget(addCheckList(this, "IDC_LAYER_LIST"));
    layout->addWidget(addLabel(this, nullptr, "Layers whose object names are shown:"));
    layout->addWidget(addCheckList(this, "IDC_LAYER_NAME_LIST"));
}

bool DlgLayer::onInitDialog()
{
    getValues();
    return true;
}

void DlgLayer::getValues()
{
    if (!isWindowCreated())
        return;
    auto* visible = control<QListWidget>("IDC_LAYER_LIST");
    auto* named = control<QListWidget>("IDC_LAYER_NAME_LIST");
    // Both lists are emptied before the test below, so that a missing context or manager leaves
    // them empty rather than out of date, and a repeated read does not double the rows.
    visible->clear();
    named->clear();
    const auto context = Models::theContext();
    if (!context || !m_manager)
        return;
    const LayerManager& layers = context->getLayerManager();
    for (const int id : layers.getLayerIds()) {
        const QString name = toQt(layers.getName(id));
        // Adds one row to each list for every layer. A layer with id 3 that is visible but has its
        // names hidden gets a checked row in the first list and an unchecked one in the second,
        // both holding 3.
        for (auto [list, on] :
             {std::pair{visible, m_manager->getVisibility(id)}, std::pair{named, m_manager->getNameVisibility(id)}}) {
            // Passing the list to the constructor appends the item and gives the list its
            // ownership.
            auto* item = new QListWidgetItem(name, list);
            item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            item->setData(Qt::UserRole, id);
            item->setData(NamesColumnRole, list == named);
            item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        }
    }
}

// Writes each row, changed or not, to the layer whose id the item holds, so neither the row number
// nor the name matters.
void DlgLayer::setValues()
{
    if (!isWindowCreated() || !m_manager)
        return;
    for (const char* id : {"IDC_LAYER_LIST", "IDC_LAYER_NAME_LIST"}) {
        const auto* list = control<QListWidget>(id);
        for (int row = 0; row < list->count(); ++row) {
            const QListWidgetItem* item = list->item(row);
            const int layer = item->data(Qt::UserRole).toInt();
            const bool on = item->checkState() == Qt::Checked;
            if (item->data(NamesColumnRole).toBool())
                m_manager->setNameVisibility(layer, on);
            else
                m_manager->setVisibility(layer, on);
        }
    }
}

void DlgLayer::updateViewers()
{
    for (const auto& viewer : BaseViewer::getViewerList())
        viewer->refresh();
}

// The table that ties each check box to its getter and setter. Its index is shared: m_on has one
// entry per row, and the constructor's texts follow the same order. Index 3, for example, is
// IDC_VIS_CAMERAS, the text "Cameras" and m_on[3]. A row added or moved here needs the same change
// in the texts.
const std::vector<DlgVisualizationProperties::Switch>& DlgVisualizationProperties::switches()
{
    static const std::vector<Switch> list{
        {"IDC_VIS_MODELS", &VisibilityManager::modelsVisible, &VisibilityManager::setModelsVisible},
        {"IDC_VIS_REFERENCES", &VisibilityManager::referencesVisible, &VisibilityManager::setReferencesVisible},
        {"IDC_VIS_POSITIONS", &VisibilityManager::positionsVisible, &VisibilityManager::setPositionsVisible},
        {"IDC_VIS_CAMERAS", &VisibilityManager::renderCameras, &VisibilityManager::setCamerasVisible},
        {"IDC_VIS_SCAN_OBJECTS", &VisibilityManager::scanObjects, &VisibilityManager::setScanObjects},
        {"IDC_VIS_WHEN_LOADED", &VisibilityManager::whenLoaded, &VisibilityManager::setWhenLoaded},
        {"IDC_VIS_OCTREE_CELLS", &VisibilityManager::octreeCellBoxesVisible,
         &VisibilityManager::setOctreeCellBoxesVisible},
    };
    return list;
}

DlgVisualizationProperties::DlgVisualizationProperties() : PropBase("Visualization"), m_on(switches().size(), 0)
{
    auto* layout = new QVBoxLayout(this);
    auto* shown = addGroup(this, nullptr, "Show");
    auto* shownLayout = new QVBoxLayout(shown);
    // Matched to switches() by index alone, so it must hold a text for each row of the table.
    const char* texts[] = {"Models",           "References",           "Scan positions", "Cameras",
                           "Objects of scans", "Only of loaded scans", "Octree cells"};
    for (size_t index = 0; index < switches().size(); ++index)
        shownLayout->addWidget(addCheck(shown, switches()[index].id, texts[index]));
    layout->addWidget(shown);
    auto* distances = addGroup(this, nullptr, "Distances");
    auto* form = new QFormLayout(distances);
    form->addRow("Near:", addEdit(distances, "IDC_VIS_MIN_DIST"));
    form->addRow("Far:", addEdit(distances, "IDC_VIS_MAX_DIST"));
    form->addRow("Documentation up to:", addEdit(distances, "IDC_VIS_DOC_MAX_DIST"));
    layout->addWidget(distances);
    layout->addStretch();
}

bool DlgVisualizationProperties::onInitDialog()
{
    getValues();
    return true;
}

// Serves both directions: getValues runs it to fill the controls, and setValues to read them.
void DlgVisualizationProperties::doDataExchange(DataExchange& exchange)
{
    for (size_t index = 0; index < switches().size(); ++index)
        exchange.check(control<QCheckBox>(switches()[index].id), m_on[index]);
    // A distance below 0 means nothing, and a far distance that is not beyond the near one would show nothing.
    auto* nearest = control<QLineEdit>("IDC_VIS_MIN_DIST");
    auto* farthest = control<QLineEdit>("IDC_VIS_MAX_DIST");
    auto* documentation = control<QLineEdit>("IDC_VIS_DOC_MAX_DIST");
    exchange.notBelow(nearest, 0, "Near");
    exchange.notBelow(farthest, 0, "Far");
    // Compares the typed numbers directly, as both fields use the same unit. Near 5 with Far 5 is
    // refused, while Near 5 with Far 6 passes. A field without a number skips the comparison, and
    // a negative Far is left to the notBelow check above, so that it is not refused here for a
    // second reason.
    if (const auto nearValue = DataExchange::typedNumber(nearest), farValue = DataExchange::typedNumber(farthest);
        nearValue && farValue && *farValue <= *nearValue && *farValue >= 0)
        exchange.refuse(farthest, "Far: please enter a distance beyond Near.");
    exchange.notBelow(documentation, 0, "Documentation up to");
    exchange.number(nearest, m_minDist);
    exchange.number(farthest, m_maxDist);
    exchange.number(documentation, m_docObjectMaxDist);
}

void DlgVisualizationProperties::getValues()
{
    // Without a manager the controls keep what they show, whereas DlgLayer empties its lists.
    if (!isWindowCreated() || !m_manager)
        return;
    for (size_t index = 0; index < switches().size(); ++index)
        m_on[index] = (m_manager.get()->*switches()[index].get)() ? 1 : 0;
    // The members hold the distances in the unit shown to the user, not in the manager's;
    // setValues turns them back with revert.
    m_minDist = lengthConverter().convert(m_manager->getMinDist(), 5u);
    m_maxDist = lengthConverter().convert(m_manager->getMaxDist(), 5u);
    m_docObjectMaxDist = lengthConverter().convert(m_manager->getDocObjectMaxDist(), 5u);
    exchange(false);
}

void DlgVisualizationProperties::setValues()
{
    if (!isWindowCreated() || !m_manager)
        return;
    // Reads all controls before the first setter runs, so that an exception thrown here over a bad
    // entry leaves the manager as it was, switches included.
    exchange(true);
    for (size_t index = 0; index < switches().size(); ++index)
        (m_manager.get()->*switches()[index].set)(m_on[index] != 0);
    m_manager->setMinDist(lengthConverter().revert(m_minDist));
    m_manager->setMaxDist(lengthConverter().revert(m_maxDist));
    m_manager->setDocObjectMaxDist(lengthConverter().revert(m_docObjectMaxDist));
}

} // namespace Yx
