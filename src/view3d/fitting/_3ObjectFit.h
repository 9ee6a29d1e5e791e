#pragma once

#include "model/Shapes.h"
#include "view3d/Yx3d.h"

namespace Yx {
class PointsNear;
}

namespace Yx3d {

class _3PointSet;
class _3Transform;

/// Fits an object, a _3Transform of a view with meshes, pipes, spheres, cones or boxes below it, to the points that
/// some point sets select, and records how well they meet. Lives in the data model, below the fitted object's
/// counterpart. Fits on the caller's thread under the model lock; its dialog opens on the UI thread.
class _3ObjectFit : public Yx::ObjectFit {
    KW_CLASS(_3ObjectFit, Yx::ObjectFit)
public:
    /// The limits of a fit. Where they are not set they read 0, and no points mean the adjuster's own 20,000.
    static constexpr Yx::AttrDefinition<int> MaxNumPoints{16, "MaxNumPoints"};
    static constexpr Yx::AttrDefinition<int> MaxNumTriangles{17, "MaxNumTriangles"};
    /// In the scene's units: farther scan points take no part.
    static constexpr Yx::AttrDefinition<double> MaxPointDist{18, "MaxPointDist"};
    YX_ATTRIBUTES(MaxNumPoints, MaxNumTriangles, MaxPointDist)

    /// A new fit for that class name, else null.
    static SmartPtr<Yx::Object> checkCreateObject(const String& className);
    /// Makes a fit with no limits set and runs it. False without point sets, model or object.
    static bool createFitTo(const std::vector<_3PointSet*>& pointSets, SmartPtr<_3Transform> object);

    /// Fits the object, hangs the fit below its counterpart and makes it the active one. Scans that the view draws
    /// without their grid have it loaded first, where it can be read. A failure is filed at the root as a
    /// Yx::ObjectFitException that says why; false unless it was only a warning.
    bool updateFit(const std::vector<_3PointSet*>& pointSets, SmartPtr<_3Transform> object);
    /// Runs the adjuster and keeps its statistics. Result::Missing without point sets or object, NoView for an
    /// object outside a view, NoScan without scan points, NoTriangles without a surface, OutOfRange when no point
    /// lies within the maximum distance, and Failed when the user stopped the fit before it paired any point; then
    /// nothing is kept.
    virtual Result calcObjectParam(const std::vector<_3PointSet*>& pointSets, _3Transform* object);

    std::string_view getPropertiesDialog() const override { return "_3DlgObjectFitProperties"; }
    /// Message::OpenProperties and Message::OpenFitProperties open the fit's properties dialog.
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;

protected:
    /// The points within the fit's maximum distance of a plane, a pipe or a sphere where it was fitted, against the
    /// object where it lies now. Nothing for other objects, which the points meet on their triangles.
    std::optional<VaryStatistics> measureAgain() override;
    void fittedHere() override;
    /// The scans of the fit's model, each of whose points within reach it measures.
    std::vector<SmartPtr<Yx::Object>> measuredScans() const override;

private:
    /// The points of the fit. Under the model lock.
    std::shared_ptr<const Yx::PointsNear> m_points;
};

} // namespace Yx3d
