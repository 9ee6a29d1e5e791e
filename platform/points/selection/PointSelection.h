#pragma once

#include "base/Uuid.h"
#include "geometry/SelectionVolumes.h"
#include "model/AppInterface.h"
#include "points/PtSelectionOctree.h"
#include "points/scan/PtReference.h"
#include "points/selection/Jobs.h"

namespace Yx {

class BaseViewer;
class PtSetObject;

/// Changes when a scan's points are replaced (another source or database), never when some are deleted.
uint64_t scanEvolutionState(const PtSetObject& scan);

/// Which scans a selection was made of, each in the evolution state of its points then. Immutable.
class SpatialPointsInput : public BaseNode {
    KW_CLASS(SpatialPointsInput, BaseNode)
public:
    using EvolutionStates = std::map<Uuid, uint64_t>;

    SpatialPointsInput() = default;
    explicit SpatialPointsInput(EvolutionStates states) : m_states(std::move(states)) {}
    /// Of the scans with points that the viewer shows.
    static SmartPtr<SpatialPointsInput> ofViewer(const BaseViewer& viewer);

    /// Its own states: the object of the points interface.
    const SpatialPointsInput* getPointsInterfObj() const { return this; }
    const EvolutionStates& getEvolutionStates() const { return m_states; }

private:
    EvolutionStates m_states;
};

/// The databases of the scans that the viewer shows as point clouds, each once.
std::vector<SmartPtr<ScanPointOctDataBase>> dataBasesOf(const BaseViewer& viewer);
/// What `Yx::PtSetObject::getPointCloudVisualizationStatus` answers.
enum class PointCloudStatus { OctreeShown = 3, None = 4 };
PointCloudStatus getPointCloudVisualizationStatus(const BaseViewer* viewer, bool any);
/// Of an object and what lies below it.
PointCloudStatus getPointCloudStatus(const Object& top);

/// A volume in global coordinates.
class SelectionVolume {
public:
    virtual ~SelectionVolume() = default;
    virtual bool contains(const Vec3d<double>& global) const = 0;
    virtual VolumeOverlap classify(const BoundingBoxTemplate<double>& global) const = 0;

    /// The volume in a database's own frame.
    SelectionRegion regionIn(const ScanPointOctDataBase& dataBase) const;
    /// The same of a database that `toGlobal` places, wherever it lies now.
    SelectionRegion regionIn(const Mat4d<double>& toGlobal) const;
};

/// A brush stroke as a job's result.
class SelectionPathAttributes : public ObjectLinkAttrContainer {
    KW_CLASS(SelectionPathAttributes, ObjectLinkAttrContainer)
public:
    std::shared_ptr<const BrushSelectionPath> getPath() const { return m_path; }
    void setPath(std::shared_ptr<const BrushSelectionPath> path) { m_path = std::move(path); }

private:
    std::shared_ptr<const BrushSelectionPath> m_path;
};

/// A polygon's frustum as a job's result.
class PolygonFrustumAttributes : public ObjectLinkAttrContainer {
    KW_CLASS(PolygonFrustumAttributes, ObjectLinkAttrContainer)
public:
    std::shared_ptr<const PolygonFrustum> getFrustum() const { return m_frustum; }
    void setFrustum(std::shared_ptr<const PolygonFrustum> frustum) { m_frustum = std::move(frustum); }

private:
    std::shared_ptr<const PolygonFrustum> m_frustum;
};

SmartPtr<SelectionPathAttributes> createAttributes(const BrushSelectionPath& path);
void writeToAttributes(const PolygonFrustum& frustum, const SmartPtr<PolygonFrustumAttributes>& attributes);

/// Turns the volume that its input 0 (a job with a volume as its result) holds into something to select with.
class VolumeSelectionJob : public JobObject {
    KW_CLASS(VolumeSelectionJob, JobObject)
public:
    /// Null until the job has run, and when its input has no volume of its kind.
    std::shared_ptr<const SelectionVolume> getVolume() const;

protected:
    Result perform() override;
    virtual std::shared_ptr<const SelectionVolume> makeVolume(const AttrContainer* link) const = 0;

private:
    mutable std::mutex m_lock;
    std::shared_ptr<const SelectionVolume> m_volume;
};

/// Selects within a brush stroke.
class Path3dSelectionJob : public VolumeSelectionJob {
    KW_CLASS(Path3dSelectionJob, VolumeSelectionJob)
protected:
    std::shared_ptr<const SelectionVolume> makeVolume(const AttrContainer* link) const override;
};

/// Selects within a polygon's frustum.
class Polygon3dSelectionJob : public VolumeSelectionJob {
    KW_CLASS(Polygon3dSelectionJob, VolumeSelectionJob)
protected:
    std::shared_ptr<const SelectionVolume> makeVolume(const AttrContainer* link) const override;
};

/// A selection of scan points: the volume of the selection job that is its input 0, everything, two formulas
/// combined, or some cells of one scan's grid. It is evaluated over the databases of the active view and keeps what
/// it found for each database, so that it is selected from the points once only. Its Complete attribute (token 2)
/// tells of each evaluation. A formula of cells names its scan by uuid, so that a model file can keep it as text; it
/// selects nothing in the databases.
class PtSelectionFormula : public JobObject {
    KW_CLASS(PtSelectionFormula, JobObject)
public:
    static SmartPtr<PtSelectionFormula> everything();
    /// Of the cells of a selection entry. Its text names the scan while that is in a model; the formula also keeps
    /// the entry itself, for points that no model holds.
    static SmartPtr<PtSelectionFormula> ofCells(SmartPtr<SelectionEntry> entry);
    /// The scan that a text of `toText` names; nil for a text that names none.
    static Uuid scanOfText(const String& text);
    /// Of a text that `toText` wrote for a scan whose grid is `grid`. Null for any other text and for one whose cells
    /// neither lie in the grid nor, as a rectangle without a mask, span its seam (`SelectionEntry::getSpan`); then
    /// `refusal`, when given, says why, as the end of a sentence.
    static SmartPtr<PtSelectionFormula> fromText(const String& text, const Rect& grid, String* refusal = nullptr);
    /// What `mode` makes of the selection `current` (which may be null) and the new one.
    static SmartPtr<PtSelectionFormula> combination(SmartPtr<PtSelectionFormula> current,
                                                    SmartPtr<PtSelectionFormula> added, SelectionMode mode);

    /// Of these databases; null when nothing is selected.
    SmartPtr<PtSelectionOctree> evaluate(const std::vector<SmartPtr<ScanPointOctDataBase>>& dataBases);
    /// Of the latest run.
    SmartPtr<PtSelectionOctree> getSelection() const;
    /// The scans of the latest run, in their states.
    SmartPtr<SpatialPointsInput> getPointsInputForFirstRun() const;
    /// Owns what a deletion of this selection deletes of a database.
    ScanPointOctDataBase::ShareOwner getDeletionOwner() const { return m_deletionOwner; }

    bool isOfCells() const { return m_kind == Kind::Cells; }
    /// Of a formula of cells: its selection on the scan of that uuid below `root`, else the entry it was made with.
    /// Null for other formulas, and when the scan is gone.
    SmartPtr<SelectionEntry> getSelectionEntry(const Object* root) const;
    /// What a model file keeps of a formula of cells whose scan is in a model; empty for any other.
    String toText() const;

protected:
    Result perform() override;

private:
    enum class Kind { Volume, Everything, Combination, Cells };

    /// Where a formula of cells lies: the scan's uuid (nil outside a model), the span of the cells and, for some of
    /// its cells, one flag a cell, row by row.
    struct Cells {
        Uuid scan;
        Rect rect;
        std::vector<bool> mask;
    };

    /// The selection of one database, exact enough to delete.
    SmartPtr<PtSelectionOctree> evaluateIn(ScanPointOctDataBase& dataBase);

    const ScanPointOctDataBase::ShareOwner m_deletionOwner = ScanPointOctDataBase::newShareOwner();
    Kind m_kind = Kind::Volume;
    SmartPtr<PtSelectionFormula> m_first, m_second;
    SelectionOperation m_operation = SelectionOperation::Unite;
    Cells m_cells;
    SmartPtr<SelectionEntry> m_entry;

    mutable std::mutex m_lock;
    std::map<const ScanPointOctDataBase*, SmartPtr<PtSelectionOctree>> m_byDataBase;
    SmartPtr<PtSelectionOctree> m_selection;
    SmartPtr<SpatialPointsInput> m_pointsInput;
};

/// The volume that a formula of a volume selects in, made on first use; null for another formula.
std::shared_ptr<const SelectionVolume> volumeOf(PtSelectionFormula& formula);

/// Deletes what its formula selects, so that it can be undone and done again exactly. The formula owns the deleted
/// share of each database, so a job that is replaced by one with the same formula changes nothing.
class DeletePointsJob : public JobObject {
    KW_CLASS(DeletePointsJob, JobObject)
public:
    static constexpr const char* INPUT_SELECTION = "Selection";

    void init(CreateType type, const AttrContainer* source) override;
    String getInputName(unsigned index) const override;
    SmartPtr<PtSelectionFormula> getFormula() const;

    void undo(int inputs) override;

protected:
    Result perform() override;

private:
    std::mutex m_lock;
    std::vector<SmartPtr<ScanPointOctDataBase>> m_changed;
};

/// Deletes what the formula selects through a new job, which the manager lists so that it can be undone. The formula
/// is evaluated first when it has not been yet.
Result runDeletion(JobManagerCompletion& manager, SmartPtr<PtSelectionFormula> formula);

} // namespace Yx
