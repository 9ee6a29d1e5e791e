#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "points/scan/FilterStray.h"
#include "points/scan/PtSetObject.h"
#include "view3d/Strings.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/mesh/_3MeshFit.h"
#include "view3d/scene/_3Transform.h"

// A large selection is meshed in tiles, each a fit of its own.

namespace Yx3d {
namespace {

constexpr int TileSize = 800;
/// Neighbouring tiles share a column or row, so that their meshes meet.
constexpr int TileStep = TileSize - 1;

/// What stays of a selection once the stray points are out. Null when the points cannot be read.
SmartPtr<Yx::MaskSelection> withoutStrayPoints(const Yx::SelectionEntry& selection)
{
    Yx::FilterStray filter(3, 0.02, 0.333, 0);
    filter.setSize(3, 3);
    const Yx::ProgressBar progress(loadString(StringId::ScanDataFilter));
    Yx::ProgressBar::setTotalNum(0);
    using Lock = Yx::PtDataAccessLock;
    const Lock points(selection.getAccess(), Lock::Strategy::TryThenTimeout, Lock::Mode::Read);
    return points.isLocked() ? filter.run(selection) : nullptr;
}

/// With a mesh, every fit exception of the tiles goes; without, only the last one stays.
void pruneFitExceptions(Yx::RootObject& root, bool anyMesh)
{
    const auto exceptions = root.getExceptions();
    bool kept = false;
    for (size_t i = exceptions.size(); i-- > 0;) {
        if (exceptions[i].getKind() != Yx::ExceptionKind::ObjectFit)
            continue;
        if (anyMesh || kept)
            root.removeException(i);
        else
            kept = true;
    }
}

int tilesAlong(int cells)
{
    return cells / TileSize + (cells % TileSize != 0);
}

} // namespace

SmartPtr<_3Transform> _3MeshFit::createFitsTo(const Yx::PtReference* reference, const MeshFitParams& params)
{
    Yx::AllocMain lock;
    const auto entry = reference ? reference->getSelectionData() : nullptr;
    if (!entry || !isA<Yx::RectSelection>(entry))
        return nullptr;
    const auto root = Yx::Models::theRoot();
    if (!root)
        return nullptr;
    // The scan stays while its points are meshed.
    const SmartPtr<Yx::PtSetObject> scan = entry->getPoints()->getContainer();

    const Yx::ProgressBar progress(loadString(StringId::CreatingMesh));
    Yx::ProgressBar::enableButtons(true);

    SmartPtr<Yx::MaskSelection> filtered;
    {
        const Yx::ReleaseAllocMain released(lock);
        filtered = withoutStrayPoints(*entry);
    }
    // Across the seam the tiles follow the span, as the mesh of one fit does.
    const Rect rect = filtered ? filtered->getSpan() : Rect();
    if (rect.width() < 4 || rect.height() < 4)
        return nullptr;

    const auto transform = make<_3Transform>();
    Yx::ProgressBar::setNumTasks(tilesAlong(rect.height()) * tilesAlong(rect.width()));
    int meshes = 0;
    {
        const Yx::HandleExceptions heldBack(root);
        for (int y = rect.top; y < rect.bottom - 1; y += TileStep) {
            for (int x = rect.left; x < rect.right - 1; x += TileStep) {
                const auto tile = filtered->restrictedTo(
                    {x, y, std::min(x + TileSize, rect.right), std::min(y + TileSize, rect.bottom)});
                const auto tileReference = make<Yx::PtReference>();
                tileReference->setSelectionData(tile);
                Yx::ProgressBar::setTotalNum(0);
                Yx::ProgressBar::nextTask(nullptr);
                if (Yx::ProgressBar::isOperationSkipped())
                    return transform;

                SmartPtr<_3Mesh> mesh;
                {
                    const Yx::ReleaseAllocMain released(lock);
                    mesh = createFitTo(tileReference, params);
                }
                if (!mesh)
                    continue;
                transform->addChild(mesh);
                // Each fit refers to the whole selection on the scan.
                if (const auto fit = getActiveIn(mesh))
                    fit->setSelectionData(entry);
                ++meshes;
            }
        }
        pruneFitExceptions(*root, meshes > 0);
    }
    return transform;
}

} // namespace Yx3d
