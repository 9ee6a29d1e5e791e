#pragma once

#include "geometry/ShapeFits.h"
#include "model/Shapes.h"
#include "points/selection/PointSelection.h"

// Fits of the data model's spheres, planes, points and pipes to scan points, and the jobs that run them. The points
// come from a fit's selection formula, read from the octrees of the model's scans, or else from its grid cells.
// Under the model lock unless a function says otherwise.

namespace Yx {

/// The points that a formula of a volume selects, global, from the databases of the scans below `top`. Reads no
/// lock of the model.
std::vector<Vec3d<double>> readSelectedPoints(PtSelectionFormula& formula, Object& top);
/// Calls `sink` with each point of the databases of the scans below `top` that lies within the volume, global, one
/// call at a time. Reads no lock of the model.
void forEachPointWithin(const SelectionVolume& volume, Object& top,
                        const std::function<void(const Vec3d<double>&)>& sink);
/// The same of one database.
void forEachPointWithin(const SelectionVolume& volume, const ScanPointOctDataBase& dataBase,
                        const std::function<void(const Vec3d<double>&)>& sink);
/// The points of one database that lay within the volume while `selectedIn` placed the database, global where the
/// database lies now: the same points wherever their scan has gone since.
void forEachPointWithin(const SelectionVolume& volume, const ScanPointOctDataBase& dataBase,
                        const Mat4d<double>& selectedIn, const std::function<void(const Vec3d<double>&)>& sink);
/// The databases of the scans below `top`, and of `top` itself where it is a scan, each once.
std::vector<SmartPtr<ScanPointOctDataBase>> dataBasesBelow(Object& top);
/// The scans below `top`, whose points the fits below it read.
std::vector<SmartPtr<Object>> scansBelow(Object& top);
/// The points of the selected cells of a grid, global. Empty when the grid is not loaded or cannot be locked.
std::vector<Vec3d<double>> readSelectedPoints(const SelectionEntry& entry);

/// A fit whose points are given by a selection formula or by grid cells.
class ShapeFit : public ObjectFit {
    KW_CLASS(ShapeFit, ObjectFit)
public:
    using PtReference::setSelectionFormula;
    void setSelectionFormula(SmartPtr<PtSelectionFormula> formula);
    SmartPtr<PtSelectionFormula> getFormula() const;

    /// Fits its parent to its points, and keeps the statistics. False, and the parent unchanged, when the points do
    /// not give the shape. The parent's attributes are written in the frame of `frame`, by default its own parent's.
    bool fitParent(const Object* frame = nullptr);

protected:
    /// Its points, read again, against a plane, a pipe, a sphere or a point where it lies now; nothing for other
    /// objects and while the points cannot be read.
    std::optional<VaryStatistics> measureAgain() override;
    /// The scans of the current model for a formula, which reads them all, or the scan of the grid cells.
    std::vector<SmartPtr<Object>> measuredScans() const override;
    /// The points are global; the parent's attributes are written in the frame that `frameToGlobal` leads from.
    virtual bool fitTo(std::span<const Vec3d<double>> points, Object& parent, const Mat4d<double>& frameToGlobal) = 0;
    void keepStatistics(size_t numPoints, const FitDeviation& deviation);

private:
    /// Where each scan's database lies, as the formula selects from it.
    using Frames = std::vector<std::pair<SmartPtr<ScanPointOctDataBase>, Mat4d<double>>>;

    std::vector<Vec3d<double>> readPoints() const;
    /// Takes the formula's points where the scans lie now, for good: they stay the fit's points wherever their scans
    /// go, as an alignment or a levelling moves them.
    void selectFromScansWhereTheyLie();

    mutable std::mutex m_formulaLock;
    SmartPtr<PtSelectionFormula> m_formula;
    /// Where the scans lay when the fit took its points; a scan that came later is read where it lies.
    Frames m_selectedIn;
};

/// A point at the mean of its points.
class PointFit : public ShapeFit {
    KW_CLASS(PointFit, ShapeFit)
public:
    /// How the point is taken; MeanOfPoints is the only way this fit knows.
    static constexpr int MeanOfPoints = 5;
    static constexpr AttrDefinition<int> FitMode{18, "FitMode", MeanOfPoints};
    YX_ATTRIBUTES(FitMode)

    /// A new point, with its fit, where the ray from the scanner of `parent` along `direction` (in that scan's frame)
    /// meets the plane; not yet added to `parent`. Null when the ray runs parallel to the plane.
    static SmartPtr<Point3d> createFitTo(const Plane* plane, const Vec3d<double>& direction, Object* parent);
    /// The active point fit of the object, or null.
    static SmartPtr<PointFit> getActiveIn(const Object* object, bool any);
    std::string_view getPropertiesDialog() const override { return "DlgPointFitProperties"; }

protected:
    bool fitTo(std::span<const Vec3d<double>> points, Object& parent, const Mat4d<double>& frameToGlobal) override;
};

class PlaneFit : public ShapeFit {
    KW_CLASS(PlaneFit, ShapeFit)
public:
    static SmartPtr<PlaneFit> getActiveIn(const Object* object, bool any);
    std::string_view getPropertiesDialog() const override { return "DlgPlaneFitProperties"; }

protected:
    bool fitTo(std::span<const Vec3d<double>> points, Object& parent, const Mat4d<double>& frameToGlobal) override;
};

/// Fits a slab to the points of its two faces: the top face, out of which its normal points, and the thickness to
/// the bottom one. Where the points show one face only, that face is the top one and the thickness stays. The normal
/// keeps the side it pointed to.
class SlabFit : public ShapeFit {
    KW_CLASS(SlabFit, ShapeFit)
public:
    static SmartPtr<SlabFit> getActiveIn(const Object* object, bool any);
    std::string_view getPropertiesDialog() const override { return "DlgSlabFitProperties"; }

protected:
    bool fitTo(std::span<const Vec3d<double>> points, Object& parent, const Mat4d<double>& frameToGlobal) override;
};

/// Fits an extended plane to its points, and outlines where they lie on it, with the holes among them. What the
/// plane's overs cover stays as it was.
class PlaneExFit : public ShapeFit {
    KW_CLASS(PlaneExFit, ShapeFit)
public:
    /// How finely the outline follows the points.
    static constexpr double CellSize = 0.05;

    static SmartPtr<PlaneExFit> getActiveIn(const Object* object, bool any);
    std::string_view getPropertiesDialog() const override { return "DlgPlaneExFitProperties"; }

protected:
    bool fitTo(std::span<const Vec3d<double>> points, Object& parent, const Mat4d<double>& frameToGlobal) override;
};

/// Keeps what it found, global, in its own attributes too, so that a search can narrow down from one run to the next.
class SphereFit : public ShapeFit {
    KW_CLASS(SphereFit, ShapeFit)
public:
    static constexpr AttrDefinition<Vec3d<double>> Center{16, "Center"};
    static constexpr AttrDefinition<double> Radius{17, "Radius"};
    static constexpr AttrDefinition<double> MeanDeviation{18, "MeanDeviation"};
    static constexpr AttrDefinition<double> RmsDeviation{19, "RmsDeviation"};
    YX_ATTRIBUTES(Center, Radius, MeanDeviation, RmsDeviation)

    /// A sphere whose radius comes within this share of one of the fit's radii (its custom attribute
    /// AttrName::DefaultRadius) is taken to have that radius, and only its centre is fitted.
    static constexpr double KnownRadiusTolerance = 0.1;

    /// The radii of the spheres that the user works with, such as the targets of the site. Any thread.
    static std::vector<double> getDefaultRadius();
    static void setDefaultRadius(std::vector<double> radii);
    static SmartPtr<SphereFit> getActiveIn(const Object* object, bool any);
    std::string_view getPropertiesDialog() const override { return "DlgSphereFitProperties"; }

protected:
    bool fitTo(std::span<const Vec3d<double>> points, Object& parent, const Mat4d<double>& frameToGlobal) override;
};

/// A cylinder, refined from where its pipe lies. The fit fails where the points do not fix the radius, and where
/// they are the cells of one scan and reach around more than the scanner sees of a pipe.
class PipeFitSVD : public ShapeFit {
    KW_CLASS(PipeFitSVD, ShapeFit)
public:
    /// Fits the pipe to the cells that `reference` selects and hangs the fit below it. False when the pipe stays as it
    /// was. A pipe without a parent is taken to be in the frame of the cells' scan. Takes no lock of the model while
    /// it reads the points.
    static bool createFitTo(const SmartPtr<PtReference>& reference, const SmartPtr<Pipe>& pipe);
    static SmartPtr<PipeFitSVD> getActiveIn(const Object* object, bool any);
    std::string_view getPropertiesDialog() const override { return "DlgPipeFitProperties"; }

protected:
    bool fitTo(std::span<const Vec3d<double>> points, Object& parent, const Mat4d<double>& frameToGlobal) override;
};

/// Finds a pipe in a scan's grid from two strokes: one along the axis, one across the pipe. Any thread.
class PipeDetector {
public:
    enum class Finding {
        Pipe,
        NoPipe,
        /// A cylinder fits, but the points do not give its radius: they cover too little of its circle, or more of
        /// it than the scanner sees of one pipe.
        RadiusNotFixed,
    };

    /// The strokes are cells. False when they do not show a pipe whose radius they fix.
    bool findParams(const PointSet& points, Vec2i axisStart, Vec2i axisEnd, Vec2i acrossStart, Vec2i acrossEnd);
    Finding getFinding() const { return m_finding; }

    /// In the scan's frame. Of the cylinder that fits, also where its radius is not fixed.
    const Vec3d<double>& getPosition() const { return m_cylinder.position; }
    const Vec3d<double>& getAxis() const { return m_cylinder.axis; }
    double getRadius() const { return m_cylinder.radius; }
    double getLength() const { return m_cylinder.length; }
    const FittedCylinder& getCylinder() const { return m_cylinder; }

private:
    FittedCylinder m_cylinder;
    Finding m_finding = Finding::NoPipe;
};

/// Selects a plane's points that hang together with those of an initial selection: the plane is fitted to the seed,
/// and the region grows from it over points near that plane, cell by cell, as far as they reach without a gap.
class ExpandPlane3dSelector : public VolumeSelectionJob {
    KW_CLASS(ExpandPlane3dSelector, VolumeSelectionJob)
public:
    /// How far from the plane a point may lie, and how wide a gap the region bridges.
    static constexpr double Tolerance = 0.01, CellSize = 0.05;
    /// Stops there, so that a floor does not make it read a whole site.
    static constexpr double MaxExtent = 20;
    /// The fewest points that the seed takes, and the most that they may scatter about their plane, as the root of
    /// their mean square distance.
    static constexpr size_t MinSeedPoints = 8;
    static constexpr double SeedScatter = Tolerance / 2;

    void setInitialSelection(SmartPtr<PtSelectionFormula> seed);

protected:
    std::shared_ptr<const SelectionVolume> makeVolume(const AttrContainer* link) const override;

private:
    SmartPtr<PtSelectionFormula> m_seed;
};

/// Holds an object that a job made.
class FitResultLink : public ObjectLinkAttrContainer {
    KW_CLASS(FitResultLink, ObjectLinkAttrContainer)
};

/// Fits the object of a fit, its parent. Its result links the fit when the fit succeeded.
class UpdateFitJob : public JobObject {
    KW_CLASS(UpdateFitJob, JobObject)
public:
    enum FIT_STORAGE_TYPE : int {
        KeepOutOfModel = 0, ///< The fitted object stays where it is, as a rule outside the model.
        Replace = 2,
        FileInModel = 3, ///< The fitted object is added below the object parent, or the model's root.
    };

    /// Keeps the fit's object alive as long as the job.
    void setFitObject(SmartPtr<ObjectFit> fit, FIT_STORAGE_TYPE storage, int dialogType);
    void setObjectParent(SmartPtr<Object> parent);
    SmartPtr<ObjectFit> getFitObject() const;

protected:
    Result perform() override;

private:
    mutable std::mutex m_lock;
    SmartPtr<ObjectFit> m_fit;
    SmartPtr<Object> m_object, m_parent;
    FIT_STORAGE_TYPE m_storage = KeepOutOfModel;
};

/// Runs after a fit and passes its input's result on.
class CorrespondenceSearchJob : public JobObject {
    KW_CLASS(CorrespondenceSearchJob, JobObject)

protected:
    Result perform() override;
};

} // namespace Yx
