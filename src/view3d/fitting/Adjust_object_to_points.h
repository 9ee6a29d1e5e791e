#pragma once

#include "base/BaseNode.h"
#include "base/Mat4d.h"
#include "geometry/Box.h"
#include "view3d/Yx3d.h"

#include <memory>
#include <vector>

struct CvMat;

namespace Yx {
class Object;
class PtSetObject;
class Transform;
} // namespace Yx

namespace Yx3d {

class _3ObjectFit;
class _3PointSet;
class _3Transform;
class _3TriangleMesh;
class ExtractObjectVisitor;
class NearestPointOnObject;
class PolygonTree;

/// Moves an object, the subtree of a _3Transform, so that its surface meets the scan points that some point sets
/// select: a least-squares fit of a rigid motion, step by step. Each scan point is paired with the nearest point of
/// the object's triangles and primitives, and each step solves for three translations and three turns about the
/// centre of the object's box. The result goes into the transformation of the object's data-model counterpart.
/// Made for one fit, and used on its thread, which holds the model lock.
class Adjust_object_to_points : public BaseNode {
    KW_CLASS(Adjust_object_to_points, BaseNode)
public:
    /// A step of the motion. The angles are in radians: phi about z, theta about x, alpha about y.
    struct Delta_params {
        double x = 0, y = 0, z = 0, phi = 0, theta = 0, alpha = 0;

        /// In the order of the unknowns: x, y, z, phi, theta, alpha.
        double& operator[](int i);
        double operator[](int i) const { return const_cast<Delta_params&>(*this)[i]; }
    };

    /// A scan point with the object point that it is paired with.
    struct Point_correspondence {
        Vec3d<double> nearest;                       ///< On the object, in its frame.
        Vec3d<double> moved;                         ///< `nearest` under the trial motion, in global coordinates.
        Vec3d<double> col_phi, col_theta, col_alpha; ///< How `moved` changes with each angle.
        uint64_t index = 0;                          ///< Of the scan point among the object-frame points.
    };

    Adjust_object_to_points();
    ~Adjust_object_to_points() override;

    /// Gathers the points that lie within the fit's distance of the object's box, thinned to the fit's limit of
    /// points, and the object's surface. False for an object outside a view, or one without triangles or primitives.
    bool set_data(_3ObjectFit* fit, _3Transform* object, const std::vector<_3PointSet*>& pointSets);
    /// Runs the whole fit and leaves the object where it fitted best. Writes the fit's mean and rms distances.
    void adjust();
    /// Spheres at every hundredth pair and lines to their scan points, in a folder "nearest_points" below the
    /// object's counterpart, which keeps it. Null unless there is one point list with pairs.
    Yx::Transform* create_distance_visualizer();

    /// The object's latest transformation in its parent's frame.
    const Mat4d<double>& get_transform_to_adjust_object() const { return m_result; }
    /// Where the object stands now, in its parent's frame.
    Mat4d<double> getPlacement() const;
    /// Of the best run.
    uint64_t getNumPoints() const { return m_bestCount; }
    double getSumDist2() const { return m_bestSumDist2; }
    double getSumDistance() const { return m_bestSumDistance; }

    /// Whether the user stopped the fit.
    bool wasCancelled() const { return m_cancelled; }

    /// The scan points that the point sets select, those of them that were kept, and the triangles.
    uint64_t getNumSelectedPoints() const { return m_numSelectedPoints; }
    uint64_t getNumKeptPoints() const { return m_numKeptPoints; }
    const std::vector<std::vector<Vec3f>>& getPointLists() const { return m_pointLists; }
    const _3TriangleMesh* getSoup() const { return m_soup; }
    const std::vector<Point_correspondence>& getCorrespondences() const { return m_correspondences; }

    /// The percentage that the progress bar shows after so many runs.
    static double progressAfterRun(int run);

protected:
    /// One run of steps from the pairs there are. `sigma` gets the precisions of the last step. False on a cancel,
    /// or for an object without a counterpart.
    virtual bool adjustment(Delta_params& sigma);
    /// Pairs the points for the object's present place, anew when there are no pairs; returns how many there are,
    /// or 0 on a cancel.
    uint64_t set_current_state();

private:
    struct MatrixRelease {
        void operator()(CvMat* matrix) const;
    };
    using Matrix = std::unique_ptr<CvMat, MatrixRelease>;

    uint64_t calc_nearest_points(const Vec3f* points, uint64_t count);
    /// The squared distance, or -1 when no surface is found.
    double find_nearest_point(NearestPointOnObject& search, const Vec3f& point, Vec3f& nearest) const;
    /// The box of the triangles and primitives, in the object's own frame.
    Yx::Box surfaceBox() const;
    /// Drops the points that lie too far from the object's surface to be paired with it during the fit.
    void keepPointsWithinReach(std::vector<std::vector<Vec3f>>& lists) const;
    uint64_t extract_points(const std::vector<_3PointSet*>& pointSets, std::vector<std::vector<Vec3f>>& lists);
    int reduce_number_of_triangles();
    void reset_param();
    void createMatrices(int rows);

    void calc_nearest_points_next_step();
    void calc_rest_and_jacobi(const Vec3f* points);
    void calc_delta(const Vec3f* points, Delta_params& step);
    double calcSigma(Delta_params& sigma, double variance);
    double calcPtDistance2() const;

    Mat4d<double> get_transform() const;
    Mat4d<double> get_transform_by_x() const;
    Mat4d<double> get_transform_by_y() const;
    Mat4d<double> get_transform_by_z() const;
    Mat4d<double> get_translation() const;
    /// Of a turn about the box's centre, then into global coordinates.
    Mat4d<double> turnedAboutCentre(const Mat4d<double>& turn) const;
    /// The column of an angle that is too small to divide by: the turn's rate at 0, `axisTurn` being that rate for
    /// a direction in the object's frame.
    Vec3d<double> limitColumn(const Vec3d<double>& nearest, Vec3d<double> (*axisTurn)(const Vec3d<double>&)) const;
    double rmsOf(uint64_t count) const;

    /// Into the counterpart's transformation, or into the attributes that place it (a pipe's centre and axis); under
    /// the model lock, which a scene node's write gives up meanwhile.
    void writeTransform(Yx::Object& counterpart, const Mat4d<double>& matrix);
    SmartPtr<Yx::Object> counterpart() const;
    /// The object's own frame in its parent's: the counterpart's transformation where it keeps one, else the
    /// placement that the fit last gave it, at first that of its node.
    Mat4d<double> placementOf(const Yx::Object* counterpart) const;
    /// From a point list's scan to the object's own frame, and from that frame to global coordinates.
    Mat4d<double> toObjectFrame(size_t list, const Yx::Object* counterpart) const;
    Mat4d<double> objectFrameToGlobal(const Yx::Object* counterpart) const;
    /// The squared distance limit in the object's own units, for that frame's scale.
    double maxDist2InUnitsOf(const Mat4d<double>& global) const;

    Delta_params m_params;
    Delta_params m_bestSigma;
    Mat4d<double> m_bestResult;
    double m_bestSumDist2 = 0, m_bestSumDistance = 0;
    uint64_t m_bestCount = 0;

    SmartPtr<_3ObjectFit> m_fit;
    std::vector<Point_correspondence> m_correspondences;
    std::vector<Vec3f> m_points;
    std::vector<std::vector<Vec3f>> m_pointLists;
    std::vector<SmartPtr<Yx::PtSetObject>> m_containers;
    SmartPtr<_3Transform> m_object;
    SmartPtr<_3TriangleMesh> m_soup;
    SmartPtr<PolygonTree> m_tree;
    std::unique_ptr<ExtractObjectVisitor> m_primitives;

    double m_maxDist2 = 0.25;
    double m_sumDist2 = 0, m_sumDistance = 0;
    double m_maxDist2InObjectUnits = 0.25;
    Mat4d<double> m_global;
    Mat4d<double> m_result;
    Mat4d<double> m_toCentre, m_fromCentre;
    /// For an object whose model object places itself by its attributes.
    Mat4d<double> m_placement;
    Vec3d<double> m_markerPoint;
    int m_triangleLimit = 2000;
    uint64_t m_pointLimit = 20000;
    uint64_t m_numKeptPoints = 0;
    uint64_t m_numSelectedPoints = 0;
    bool m_cancelled = false;

    int m_rows = 0;
    int m_numParams = 6;
    Matrix m_jacobian, m_residuals, m_u, m_w, m_v, m_work1, m_work2, m_solution, m_covariance;
};

} // namespace Yx3d
