#pragma once

#include "model/Transform.h"
#include "points/scan/PtReference.h"

// The fitted and drawn objects of the data model. All coordinates are in the parent's frame.

namespace Yx {

class Point3d : public Object3d {
    KW_CLASS(Point3d, Object3d)
};

class Line : public Object3d {
    KW_CLASS(Line, Object3d)
public:
    static constexpr AttrDefinition<Polygon3d> Polygon{9, "Polygon"};
    YX_ATTRIBUTES(Polygon)
};

class Plane : public Object3d {
    KW_CLASS(Plane, Object3d)
public:
    static constexpr AttrDefinition<Vec3d<double>> Normal{9, "Normal", {0, 0, 1}};
    YX_ATTRIBUTES(Normal)

    /// Two unit axes in the plane, square to each other: the first level, the second up a wall. Of a horizontal
    /// plane they are x and y.
    std::pair<Vec3d<double>, Vec3d<double>> calcDefaultAxes() const;
    /// The foot of `point` on the plane. Both are global; `toGlobal` leads from the parent's frame there.
    Vec3d<double> calcShortestDistancePoint(const Vec3d<double>& point, const Mat4d<double>* toGlobal) const;
};

class Slab : public Plane {
    KW_CLASS(Slab, Plane)
public:
    static constexpr AttrDefinition<double> Thickness{12, "Thickness", 0.1};
    YX_ATTRIBUTES(Thickness)
};

class Rectangle : public Plane {
    KW_CLASS(Rectangle, Plane)
public:
    /// From the centre to the middle of an edge.
    static constexpr AttrDefinition<Vec3d<double>> MajorAxis{12, "MajorAxis", {1, 0, 0}};
    static constexpr AttrDefinition<Vec3d<double>> MinorAxis{13, "MinorAxis", {0, 1, 0}};
    static constexpr AttrDefinition<int> Neighbours{14, "Neighbours"};
    static constexpr AttrDefinition<double> Deviation{15, "Deviation"};
    YX_ATTRIBUTES(MajorAxis, MinorAxis, Neighbours, Deviation)
};

/// A plane with an outline, holes, and areas that something else covers.
class PlaneEx : public Plane {
    KW_CLASS(PlaneEx, Plane)
public:
    static constexpr AttrDefinition<Polygon3d> Outline{12, "Outline"};
    static constexpr AttrDefinition<std::vector<Polygon3d>> Holes{13, "Holes"};
    static constexpr AttrDefinition<std::vector<Polygon3d>> Overs{14, "Overs"};
    YX_ATTRIBUTES(Outline, Holes, Overs)
};

class Sphere : public Object3d {
    KW_CLASS(Sphere, Object3d)
public:
    static constexpr AttrDefinition<double> Radius{9, "Radius", 1};
    YX_ATTRIBUTES(Radius)

    /// Moves the centre.
    void adjustGlobalParamsToTrafo(const Mat4d<double>& trafo) override;
};

/// Where a scanner stood, and which way it faced.
class Origin : public Object3d {
    KW_CLASS(Origin, Object3d)
public:
    static constexpr AttrDefinition<double> Radius{9, "Radius", 1};
    static constexpr AttrDefinition<Vec3d<double>> Direction{10, "Direction", {1, 0, 0}};
    YX_ATTRIBUTES(Radius, Direction)
};

/// A cylinder, centred on its position.
class Pipe : public Object3d {
    KW_CLASS(Pipe, Object3d)
public:
    static constexpr AttrDefinition<Vec3d<double>> Axis{9, "Axis", {0, 0, 1}};
    static constexpr AttrDefinition<double> Radius{10, "Radius", 1};
    static constexpr AttrDefinition<double> Length{11, "Length", 1};
    YX_ATTRIBUTES(Axis, Radius, Length)

    /// Moves the position and turns the axis.
    void adjustGlobalParamsToTrafo(const Mat4d<double>& trafo) override;
    /// The nearest point of the mantle, the axis taken as long as the pipe. As with Plane.
    Vec3d<double> calcShortestDistancePoint(const Vec3d<double>& point, const Mat4d<double>* toGlobal) const;
};

/// A drop-shaped stain on a surface.
class Droplet : public Object3d {
    KW_CLASS(Droplet, Object3d)
public:
    static constexpr AttrDefinition<double> Rotation{9, "Rotation"};
    static constexpr AttrDefinition<Vec3d<double>> Normal{13, "Normal", {0, 0, 1}};
    /// The end points of the two axes.
    static constexpr AttrDefinition<Vec3d<double>> MajorAxis{14, "MajorAxis", {1, 0, 0}};
    static constexpr AttrDefinition<Vec3d<double>> MinorAxis{15, "MinorAxis", {0, 0.5, 0}};
    YX_ATTRIBUTES(Rotation, Normal, MajorAxis, MinorAxis)
};

class DocumentationObject : public Object3d {
    KW_CLASS(DocumentationObject, Object3d)
public:
    static constexpr AttrDefinition<std::vector<String>> Hyperlinks{10, "Hyperlinks"};
    static constexpr AttrDefinition<int> PositionState{11, "PositionState"};
    /// The cell of its scan that it was placed on; (-1, -1) for one placed at a point.
    static constexpr AttrDefinition<Vec2i> ScanPixel{12, "ScanPixel", {-1, -1}};
    YX_ATTRIBUTES(Hyperlinks, PositionState, ScanPixel)

    /// A new one at a global point, below `parent` and in its frame, on the layer of its place. Null when the parent
    /// takes no children. Under the model lock.
    static SmartPtr<DocumentationObject> create(const Vec3d<double>& point, const SmartPtr<Object>& parent);
    /// A new one on a cell of a scan, below the scan. It stands at `point`, a global point, or at the scanner when
    /// the cell has none. Takes the model lock.
    static SmartPtr<DocumentationObject> create(Vec2i pixel, const SmartPtr<Object>& scan, const Vec3d<double>& point);
};

/// What a measurement reports of a point or a segment.
enum class MeasureState : int { Valid = 0, Invalid = 1, Loading = 2 };

/// The horizontal and vertical parts of a measurement, from its first point to its last.
struct MeasurementDistances {
    double horizontal = 0, vertical = 0;

    double getDistanceHorizontal() const { return horizontal; }
    double getDistanceVertical() const { return vertical; }
};

/// The polyline of a measurement between points, as the measurement keeps it.
struct MeasureLine {
    /// How `polygon` is placed; the measurement stores it as `LineKind`.
    enum Frame : int { InPointSetFrame = 0, InParentFrame = 2 };

    Frame frame = InParentFrame;
    Polygon3d polygon;
    std::vector<MeasureState> pointStates; ///< One for each point.
};

/// A distance between points, or between a point and an object. Between points it holds a MeasureLine; between
/// objects it names them in MeasuredObjects, a point-like object first. The figures are global and in metres.
class MeasureObject : public Object3d {
    KW_CLASS(MeasureObject, Object3d)
public:
    /// What the ends were picked on.
    enum MeasureKind : int { InOneScan, InSeveralScans, InSpace, OnMap, BetweenObjects };
    static constexpr int NoMeasureLine = -1;

    /// The overall length; kept up to date by the changes below.
    static constexpr AttrDefinition<double> Distance{10, "Distance"};
    /// Which figures are shown: 1 the distance, 2 the vertical part, 4 the horizontal one.
    static constexpr AttrDefinition<int> Mode{11, "Mode", 1};
    static constexpr AttrDefinition<int> Kind{12, "Kind", InOneScan};
    /// These two hold uuids. A point's scan stands at the point's place; an empty text for none.
    static constexpr AttrDefinition<std::vector<String>> PointScans{13, "PointScans"};
    static constexpr AttrDefinition<std::vector<String>> MeasuredObjects{14, "MeasuredObjects"};
    static constexpr AttrDefinition<bool> Finished{15, "Finished"};
    /// A MeasureLine::Frame, or NoMeasureLine.
    static constexpr AttrDefinition<int> LineKind{16, "LineKind", NoMeasureLine};
    /// The measure line's points in the parent's frame. Between objects, no measure line: their measured path, kept
    /// for other readers of the file as `Distance` is.
    static constexpr AttrDefinition<Polygon3d> LinePolygon{17, "LinePolygon"};
    YX_ATTRIBUTES(Distance, Mode, Kind, PointScans, MeasuredObjects, Finished, LineKind, LinePolygon)

    /// Moves the measure line with the rest.
    void adjustGlobalParamsToTrafo(const Mat4d<double>& trafo) override;
    /// Between objects, keeps the figures up to date with the measured objects: a change of one of them, or of a
    /// folder above one, and a move of one to another place in the tree.
    ExecReturn changedNotify(const Notification& change) override;

    bool isMultiScanPointMeasurement() const { return get(Kind) == InSeveralScans; }
    bool isSpacePointMeasurement() const { return get(Kind) == InSpace; }
    bool isMapMeasurement() const { return get(Kind) == OnMap; }
    bool isObjectMeasurement() const { return get(Kind) == BetweenObjects; }
    std::vector<Uuid> getPointScans() const;
    /// With null for one that has left the model.
    ObjectList getMeasuredObjects() const;
    void setMeasuredObjects(const ObjectList& objects);
    /// A point-like object and then a plane, or a pipe.
    bool isObjectToPlane() const;
    bool isObjectToPipe() const;

    bool isFinished() const { return get(Finished); }
    void setFinished(bool finished) { set(Finished, finished); }

    // The measure line

    /// With the states of its points, as of now. None for a measurement between objects.
    std::optional<MeasureLine> getMeasureLine() const;
    /// An empty line of that frame.
    void setMeasureLine(MeasureLine::Frame frame);
    /// Replaces the points; they are in the parent's frame. Makes a line if there is none.
    void setSimplePolygon3d(const std::vector<Vec3f>& points);
    /// The last point.
    void removePolygonPoint();
    void setPointScans(const std::vector<Uuid>& scans);

    // The figures, from the global positions of the ends

    std::vector<Vec3d<double>> getGlobalPoints() const;
    std::vector<MeasureState> getPointStates() const;
    /// The points, but for a measurement to a plane or a pipe: its point and the foot of it on the surface.
    std::vector<Vec3d<double>> getMeasuredPath() const;
    std::vector<double> getSegmentDistances() const;
    /// Each segment is as bad as its worse end; Invalid is worse than Loading.
    std::vector<MeasureState> getSegmentStates() const;
    MeasureState getWorstSegmentState() const;
    MeasureState getFirstLastSegmentState() const;
    MeasurementDistances getGlobalMeasurementDistances() const;
    /// The sum of the segments.
    double getOverallDistance() const;

    /// Puts the measurement into the model's Measurements folder, which is made for it when there is none. A
    /// measurement without a name is named there (takeFreeNameAmong).
    bool attachToModel();
    /// Names the measurement "Measurement" with the index after the highest that the measurements among `folder`'s
    /// children bear, as "Measurement3" after "Measurement2"; the measurement itself does not count.
    void takeFreeNameAmong(const Object& folder);
    /// Once the measurement has left the folder that attachToModel made for it: removes that folder, unless something
    /// else has gone into it meanwhile.
    void dropFolderMadeForIt();
    /// Below `commonParent` when that is given and not the root, else the model's special folder.
    static SmartPtr<Object> findMeasurementsFolder(bool create, const Object* commonParent);

    /// Points, spheres and origins: a measurement takes their position.
    static bool isObjectLikePoint(const Object& object);
    /// Marks any object as a surface that distances can be measured to.
    static void setObjectLikeSurface(Object& object, bool likeSurface);
    static bool isObjectLikeSurface(const Object& object);
    /// Of a point-like object.
    static Vec3d<double> globalPositionOf(const Object& object);

private:
    void updateFigures();
    /// Observes the measured objects and the folders above them, in place of what it observed before; nothing once
    /// it has left the model. Under the model lock.
    void followMeasuredObjects();

    bool m_madeFolder = false; ///< By attachToModel. Under the model lock.
};

class Bitmap;

/// A plan, such as a floor plan or a map, whose picture is kept in a file. Its transformation places the picture's
/// unit square.
class LayoutPlan : public Transform {
    KW_CLASS(LayoutPlan, Transform)
public:
    /// The picture's path, absolute as a scan's source file is.
    static constexpr AttrDefinition<String> PictureFile{10, "PictureFile"};
    YX_ATTRIBUTES(PictureFile)

    /// The picture as it is in the file now; null when it cannot be read.
    SmartPtr<Bitmap> getImage(bool forTextures) const;
    /// True until the current picture has been read once.
    bool needsTextureReload() const;

private:
    mutable SpinLock m_loadedLock;
    mutable String m_loadedFile;
};

/// An extent that stands in for data that is not at hand.
class Bounds : public Transform {
    KW_CLASS(Bounds, Transform)
public:
    static constexpr AttrDefinition<Vec3f> BoundMin{10, "BoundMin"};
    static constexpr AttrDefinition<Vec3f> BoundMax{11, "BoundMax"};
    YX_ATTRIBUTES(BoundMin, BoundMax)
};

class BoundsFallbackObject : public Bounds {
    KW_CLASS(BoundsFallbackObject, Bounds)
};

/// Bits of ObjectFit::State. A fit that has been made carries one grade; a fit that failed carries Poor.
namespace FitState {
enum : int { Active = 0x1, Fitted = 0x2, Good = 0x4, Fair = 0x8, Poor = 0x10 };
}

/// How its parent was fitted to scan points, which it refers to. Under the model lock.
class ObjectFit : public PtReference {
    KW_CLASS(ObjectFit, PtReference)
public:
    static constexpr AttrDefinition<int> UsedPoints{10, "UsedPoints"};
    static constexpr AttrDefinition<double> MeanDistance{13, "MeanDistance"};
    static constexpr AttrDefinition<double> RmsDistance{14, "RmsDistance"};
    /// FitState bits. A new fit is active.
    static constexpr AttrDefinition<int> State{15, "State", FitState::Active};
    YX_ATTRIBUTES(UsedPoints, MeanDistance, RmsDistance, State)

    /// How well the points fit, in the parent's units.
    struct VaryStatistics {
        double meanDistance = 0;
        double unused[3] = {};
        double rmsDistance = 0;
        uint64_t numPoints = 0;
    };
    /// One fitted parameter.
    struct VaryParEntry {
        String name;
        double value = 0, sigma = 0;
    };
    using VaryParEntries = std::vector<VaryParEntry>;

    /// Where the grades of the quality attributes change. Distances are in metres.
    struct Grades {
        static constexpr int GoodPoints = 1000, FairPoints = 100;
        static constexpr double GoodDistance = 0.005, FairDistance = 0.02;
    };

    /// The first active fit among the object's children, or null.
    static SmartPtr<ObjectFit> getActiveIn(const Object* object);

    /// The class of the window that shows the fit's figures, by which it is opened; empty for a fit that has none.
    virtual std::string_view getPropertiesDialog() const { return {}; }

    /// The layer of the current model that objects fitted to points go to, by its name.
    static constexpr const char* MatchedObjectLayer = "Matched objects";
    /// Puts a fitted object on that layer, which the current model gains if need be. Nothing without a model.
    static void setMatchedObjectLayer(Object& object);

    bool isActive() const { return get(State) & FitState::Active; }
    /// Makes this the active fit of its parent, or takes that away. The state is announced either way.
    void setActive(bool active);

    /// Keeps what a fit has found, and writes UsedPoints. Null statistics count as none.
    void setObjectParam(const VaryParEntries& parameters, const VaryStatistics* statistics);
    const VaryStatistics& getStatistics() const { return m_statistics; }
    const VaryParEntries& getParameters() const { return m_parameters; }

    /// FitState::Good, Fair or Poor for UsedPoints, MeanDistance or RmsDistance; 0 for any other token.
    int evalAttr(Token token) const;
    /// Marks the fit as made, with the grade of its RmsDistance.
    void updateState();
    /// False while this fit is being updated, so that an update does not start another.
    bool checkUpdateFit(const Object* object) const;

    /// Takes over whether a fit from an older file is active.
    void initRead() override;

    /// Follows its object and its scans: a change that places the object, of its own attributes or of a folder above
    /// it, a move to another folder, or a change of the frame of a scan whose points it measures or of a folder above
    /// that scan, leaves the figures out of date, and they are measured again on the UI thread, where fits read
    /// their points. Back where it was fitted, the object gets the figures of the fit again. A change that the fit
    /// makes itself, as it moves its object, is the fit's own to measure.
    ExecReturn changedNotify(const Notification& change) override;
    /// From a change of the object until the figures have been measured again.
    bool isOutOfDate() const { return m_outOfDate; }
    /// Measures the figures now where a change has left them out of date, as the queued measurement does then; what
    /// writes the figures calls it first. Any thread that holds no lock of the model.
    void measureIfOutOfDate();
    /// The same for every fit below `top`.
    static void measureOutOfDateBelow(Object& top);

    /// While one lasts, as a drag does, a change leaves the figures out of date without measuring them: a fit of
    /// millions of points would be measured between every two moves of the mouse. Each fit so left is measured once,
    /// when the last one ends; a save measures it meanwhile. Any thread.
    class MeasureLater {
    public:
        MeasureLater();
        MeasureLater(const MeasureLater&) = delete;
        ~MeasureLater();
    };
    /// A hold that an input switches on as it takes hold and off as it lets go, as often as it likes.
    class MeasureLaterWhile {
    public:
        void hold(bool on)
        {
            if (!on)
                m_hold.reset();
            else if (!m_hold)
                m_hold.emplace();
        }

    private:
        std::optional<MeasureLater> m_hold;
    };

protected:
    /// The figures of the fit's points against its object where it lies now. Called on the UI thread, or on the
    /// thread of a save, with no lock of the model held, which it takes only to read the object; the points are read
    /// without it. Nothing where the fit cannot tell its points, or the object has no surface to measure them against:
    /// the figures then stay.
    virtual std::optional<VaryStatistics> measureAgain() { return std::nullopt; }
    /// The figures that the fit holds now are those of the object where it lies now, as it was fitted or read.
    /// Under the model lock.
    virtual void fittedHere() {}
    /// The scans whose points the fit measures, where they lie now. Under the model lock.
    virtual std::vector<SmartPtr<Object>> measuredScans() const { return {}; }

    /// Holds off further updates of the fit while it lasts.
    class UpdateScope {
    public:
        explicit UpdateScope(ObjectFit& fit) : m_fit(fit) { m_fit.m_updating = true; }
        UpdateScope(const UpdateScope&) = delete;
        ~UpdateScope() { m_fit.m_updating = false; }

    private:
        ObjectFit& m_fit;
    };

private:
    /// What places an object: the frame of its parent and the attributes that place its surface. Empty for none.
    using Placement = std::vector<double>;
    static Placement placementOf(const Object* object);
    /// The placement of the object, followed by the frame of each scan that the fit measures. Empty for no object.
    Placement placementNow() const;

    void storeActive(bool active);
    /// Observes what places the object and the scans, in place of what it observed before.
    void followObject();
    /// Observes the frame of each folder from `place` up.
    void followFramesFrom(Object* place);
    void takeFiguresAsFitted(const VaryStatistics& statistics);
    void objectMoved();
    /// Has the UI thread measure the figures, once for all changes until then.
    void queueMeasurement();
    void storeFigures(const VaryStatistics& statistics);

    std::atomic<bool> m_updating = false;
    VaryStatistics m_statistics;
    VaryParEntries m_parameters;
    // Under the model lock: where the object and the scans were when it was fitted, with the figures that it had
    // there, and where they were when the figures were last measured.
    Placement m_fittedAt, m_measuredAt;
    std::optional<VaryStatistics> m_fitted;
    std::atomic<bool> m_outOfDate = false, m_measureQueued = false;
    std::atomic<uint64_t> m_changes = 0;
};

} // namespace Yx
