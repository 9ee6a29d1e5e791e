/*
 * Fills and reads a combo of the model's layers for the pages that edit an object. fill and
 * selectActive set the selection, resolve turns the text back into a layer id, and refreshView
 * redraws after a change. resolve and refreshView are given the caller's model lock because they
 * release it for part of their work.
 */
#include "view3d/dialogs/LayerChoice.h"

#include "model/ModelContext.h"
#include "model/Models.h"
#include "model/Visibility.h"
#include "ui/Widgets.h"
#include "view3d/scene/_3Object.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

#include <QComboBox>
#include <QLineEdit>

namespace Yx3d::LayerChoice {
namespace {

const QString NoLayerName = "none";

/// The list keeps its entries in alphabetical order, whatever their case; returns where the text went.
int insertSorted(QComboBox* combo, const QString& text)
{
    // Equal texts go after those already there. With "Base" and "roof" in the list, "Door" goes to
    // index 1.
    int index = 0;
    while (index < combo->count() && QString::compare(combo->itemText(index), text, Qt::CaseInsensitive) <= 0)
        ++index;
    combo->insertItem(index, text);
    return index;
}

} // namespace

bool fill(QComboBox* combo, const Yx::Object& object)
{
    const auto context = Yx::Models::theContext();
    if (!context)
        return false;
    const Yx::LayerManager& layers = context->getLayerManager();
    combo->clear();
    const QString own = Yx::toQt(layers.getName(object.getLayer()));
    const bool lost = own.isEmpty() || layers.getID(Yx::fromQt(own)) == Yx::NoLayer;
    for (const int id : layers.getLayerIds())
        insertSorted(combo, Yx::toQt(layers.getName(id)));
    // Selected only after the other entries are in, since each insertion can shift the indices.
    combo->setCurrentIndex(lost ? insertSorted(combo, NoLayerName) : std::max(combo->findText(own), 0));
    return true;
}

std::optional<int> resolve(QComboBox* combo, Yx::AllocMain& lock)
{
    const auto context = Yx::Models::theContext();
    if (!context)
        return std::nullopt;
    Yx::LayerManager& layers = context->getLayerManager();
    const QString typed = combo->currentText();
    // findText matches the exact case by default, so "Roof" counts as a new name beside an entry
    // "roof".
    const bool isEntry = combo->findText(typed) >= 0;
    if (typed.isEmpty())
        return std::nullopt;
    if (!isEntry) {
        int id = Yx::NoLayer;
        {
            const Yx::ReleaseAllocMain released(lock);
            id = layers.addLayer(Yx::fromQt(typed));
        }
        if (id == Yx::NoLayer)
            return std::nullopt;
        combo->setCurrentIndex(insertSorted(combo, typed));
        return id;
    }
    // The entry for a lost layer ends here too: it gives no id unless a layer really has that
    // name.
    const int id = layers.getID(Yx::fromQt(typed));
    return id == Yx::NoLayer ? std::nullopt : std::optional(id);
}

void selectActive(QComboBox* combo)
{
    const Yx::AllocMain lock;
    const auto context = Yx::Models::theContext();
    if (!context)
        return;
    const Yx::LayerManager& layers = context->getLayerManager();
    const QString active = Yx::toQt(layers.getName(layers.getActiveLayer()));
    // Every text starts with an empty one, so without this test the first entry would be selected.
    if (active.isEmpty())
        return;
    for (int index = 0; index < combo->count(); ++index) {
        if (combo->itemText(index).startsWith(active)) {
            combo->setCurrentIndex(index);
            return;
        }
    }
}

void refreshView(const Yx::Object& object, Yx::AllocMain& lock)
{
    const auto* node = dynamicCast<_3Object>(&object);
    const SmartPtr<OglViewer> view = node ? node->retainViewer() : nullptr;
    if (!view)
        return;
    // The model lock is released first and taken again only inside the scene lock. On return the
    // locks are undone in reverse order, and the caller holds its own again.
    const Yx::ReleaseAllocMain released(lock);
    const AllocScene scene(view.get(), AllocScene::getReadContext());
    const Yx::AllocMain relocked;
    view->setVisibleLayerDirtyFlg(true);
    view->update(true);
}

} // namespace Yx3d::LayerChoice
