// The host's command that deletes the selected objects of the model, and the distance grids of its views.

#include "Options.h"
#include "fits/ObjectMarker.h"
#include "model/AppInterface.h"
#include "model/Command.h"
#include "model/DlgBase.h"
#include "model/Models.h"
#include "model/ObjectNames.h"
#include "model/RootObject.h"
#include "points/scan/PtSetObject.h"
#include "view3d/grid/_3DistanceGrid.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

#include <stdexcept>

namespace Host {
namespace {

using Yx3d::_3DistanceGrid;

/// What the selection holds, sorted by what becomes of it.
struct Sorted {
    /// Of the model; none lies below another.
    Yx::ObjectList objects;
    /// Of the objects that go; they go too, unasked.
    std::vector<SmartPtr<Yx::ObjectMarker>> markers;
    std::vector<SmartPtr<_3DistanceGrid>> distanceGrids;
    size_t scansKept = 0, othersKept = 0;

    bool isEmpty() const { return objects.empty() && distanceGrids.empty(); }
    size_t count() const { return objects.size() + distanceGrids.size(); }
};

/// A scan stays, and so does a folder that holds one: its points have their own deletion, which can be undone, and
/// other objects refer to them.
bool holdsScan(Yx::Object& object)
{
    return !object.collect<Yx::PtSetObject>().empty();
}

/// The markers that identification in a scan's view left for an object: they lie beside it below the scan. Without
/// the object they would name what is no longer there.
std::vector<SmartPtr<Yx::ObjectMarker>> markersOf(const Yx::Object& object)
{
    std::vector<SmartPtr<Yx::ObjectMarker>> markers;
    const auto* scan = dynamicCast<Yx::PtSetObject>(object.getParent());
    if (!scan)
        return markers;
    for (const auto& child : scan->getChildren()) {
        auto* marker = dynamicCast<Yx::ObjectMarker>(child.get());
        if (marker && marker->marks(object))
            markers.emplace_back(marker);
    }
    return markers;
}

Sorted sort(const Yx::SelectionList& selection)
{
    const Yx::AllocMain lock;
    Sorted sorted;
    Yx::ObjectList deleted;
    for (const auto& object : selection) {
        if (!object)
            continue;
        if (auto* grid = dynamicCast<_3DistanceGrid>(object.get()); grid && grid->find3Root())
            sorted.distanceGrids.emplace_back(grid);
        else if (!object->isPartOfMainTree() || !object->getParent() || !object->isDeletableByUser() ||
                 object->findUpwards<Yx::Views>())
            ++sorted.othersKept;
        else if (holdsScan(*object))
            ++sorted.scansKept;
        else
            deleted.push_back(object);
    }
    // What lies below another that goes, goes with it.
    for (const auto& object : deleted) {
        const auto goesWith = [&](const auto& other) { return object->isDescendandOf(other); };
        if (std::ranges::none_of(deleted, goesWith))
            sorted.objects.push_back(object);
    }
    for (const auto& object : sorted.objects) {
        for (auto& marker : markersOf(*object)) {
            if (!std::ranges::count(sorted.markers, marker))
                sorted.markers.push_back(std::move(marker));
        }
    }
    // A marker that is selected beside what it marks, as a path that names both selects them, goes with it unasked.
    std::erase_if(sorted.objects, [&](const auto& object) {
        return std::ranges::any_of(sorted.markers, [&](const auto& marker) { return marker.get() == object.get(); });
    });
    return sorted;
}

/// Why the objects that stay are not deleted; empty when none stays.
String whatStays(const Sorted& sorted)
{
    String text;
    if (sorted.scansKept > 0)
        text += " A scan is not deleted, nor a folder that holds one: its points are, with Delete Selected Points.";
    if (sorted.othersKept > 0)
        text += " A grid is not deleted, nor what belongs to a view; a grid can be hidden instead.";
    return text;
}

/// Its fit, which the tree does not show, is part of it.
bool holdsOthers(const Yx::Object& object)
{
    return std::ranges::any_of(object.getChildren(), [](const auto& child) { return !isA<Yx::ObjectFit>(child); });
}

String question(const Sorted& sorted)
{
    const bool holdOthers =
        std::ranges::any_of(sorted.objects, [](const auto& object) { return holdsOthers(*object); });
    String text;
    if (sorted.count() == 1) {
        const Yx::Object& only = sorted.objects.empty() ? *sorted.distanceGrids.front() : *sorted.objects.front();
        text = "Delete " + Yx::quotedName(only) + (holdOthers ? " and all that it holds?" : "?");
    } else {
        text = String::printf("Delete the %zu selected objects", sorted.count()) +
               (holdOthers ? " and all that they hold?" : "?");
    }
    if (const size_t kept = sorted.scansKept + sorted.othersKept; kept > 0)
        text += (kept == 1 ? String(" One of the selected objects stays.")
                           : String::printf(" %zu of the selected objects stay.", kept)) +
                whatStays(sorted);
    return text + " This cannot be undone.";
}

/// Without anybody to ask, as in a run without a window, the command that was given is the answer; what stays is
/// told all the same.
bool userAgrees(const Sorted& sorted)
{
    if (!Yx::DlgBaseBlock::isBlocked())
        return Yx::theApp()->askUser(question(sorted));
    if (const String stays = whatStays(sorted); !stays.isEmpty())
        Yx::theApp()->informUser(stays.substr(1));
    return true;
}

/// Their dialogs would edit what is no longer there.
void closeDialogsOf(const Sorted& sorted)
{
    for (const auto& dialog : Yx::DlgBase::getDlgList()) {
        const auto object = dialog->getObject();
        const auto isOf = [&](const Yx::Object* deleted) {
            return object == deleted || (object && object->isDescendandOf(deleted));
        };
        if (std::ranges::any_of(sorted.objects, isOf) ||
            std::ranges::any_of(sorted.distanceGrids, [&](const auto& grid) { return isOf(grid.get()); }))
            dialog->closeWindow();
    }
}

/// A distance grid is its view's alone, and no part of the model.
void removeFromItsView(_3DistanceGrid& grid)
{
    Yx3d::_3Root* root = grid.find3Root();
    if (!root)
        return;
    if (const auto model = Yx::Models::theRoot())
        model->deselectSubtree(&grid);
    Yx3d::OglViewer* view = root->getViewer();
    {
        const Yx3d::AllocScene lock(view, Yx3d::AllocScene::getWriteContext());
        root->rmChild(&grid);
    }
    if (view)
        view->update(true);
}

class DeleteObjectsCommand : public Yx::Command {
public:
    DeleteObjectsCommand()
        : Command("Host:DeleteObjects", "Delete Selected Objects", {Yx::CommandInput::SelectedObject})
    {}

    /// Enabled for any selection, so that one of what stays hears why.
    SmartPtr<Yx::Object> execute(const Yx::StateContext& context) override
    {
        const Sorted sorted = sort(context.getSelection());
        if (sorted.isEmpty())
            throw std::runtime_error(("Nothing of the selection can be deleted." + whatStays(sorted)).utf8());
        if (!userAgrees(sorted))
            return nullptr;

        closeDialogsOf(sorted);
        for (const auto& grid : sorted.distanceGrids)
            removeFromItsView(*grid);
        for (const auto& object : sorted.objects) {
            if (const auto parent = object->retainParent())
                parent->rmChild(object);
        }
        for (const auto& marker : sorted.markers) {
            if (const auto parent = marker->retainParent())
                parent->rmChild(marker.get());
        }
        // What is not stored, such as a distance grid, leaves nothing to save.
        if (!sorted.objects.empty()) {
            if (const auto model = Yx::Models::theContext())
                model->setModified(true);
        }
        return nullptr;
    }
};

DeleteObjectsCommand deleteObjects;

} // namespace
} // namespace Host
