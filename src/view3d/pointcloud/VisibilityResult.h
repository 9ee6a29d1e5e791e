#pragma once

#include "Renderer3D/RenderPoint.h"
#include "points/ChunkedOctree.h"
#include "points/ShownLevels.h"
#include "points/legacy/OctVisibilityFilter.h"
#include "view3d/pointcloud/kernels/OctreeVisibilityContext.h"

#include <optional>

namespace Yx3d {

/// All that decides what a visibility pass finds in an octree, apart from how much of that is loaded.
/// Positions are in the database's frame.
struct PassSettings {
    bool operator==(const PassSettings&) const = default;

    void applyTo(OctreeVisibilityContext& context, const Yx::pc2_Octree& octree) const;

    Mat4d<double> cameraToDataBase; ///< From OpenGL's eye coordinates.
    Vec2i size;
    SVec2d<double> centreOffset{};
    bool perspective = true;
    double extent = 0; ///< The horizontal field of view, or the width of an orthographic view.
    double nearDistance = 0, farDistance = 0;
    int pointSize = 1;
    double lodLimit = 0;
    uint8_t accumulationBase = OctreeVisibilityContext::NoAccumulation;
    std::vector<Yx::OrientedClippingBox> clippingBoxes{};
    Yx::SelectionTree selectionRoot{};
    uint64_t hiddenRevision = 0;
};

/// The samples that the latest pass has left, and what they were made for. A single cloud's grid is kept in one too.
/// One thread at a time.
class pc2_MultiplePointCloudsVisibilityResult {
public:
    enum class Form { Grid, Lists };

    /// Runs a pass, unless that could only find the same samples again; then the samples stay in use. With
    /// `hasAllItCan`, the loader has refused what a pass that lacked detail asked for, and another would only ask
    /// again.
    void update(Form form, const PassSettings& settings, OctreeVisibilityContext& context, Yx::pc2_Octree& octree,
                bool hasAllItCan = false);

    /// For a joint pass, which the caller runs in between: returns the lists that it is to fill.
    TaskLists& beginPass(const PassSettings& settings, OctreeVisibilityContext& context, const Yx::pc2_Octree& octree);
    void endPass(const PassSettings& settings, const OctreeVisibilityContext& context);

    /// The samples are shown again without a pass: the chunks that their pass went through count as used at `tick`,
    /// so that the loader keeps what they were made of.
    void keepInUse(Yx::pc2_Octree& octree, uint64_t tick) const { octree.keepUses(m_passTicksFrom, tick); }

    /// For a view that shows the samples: the loader keeps the levels that their pass read, also while the view rests
    /// and others load, until the next pass or `stopHolding`.
    void holdWhatItShows(const Yx::pc2_Octree& octree);
    /// The view no longer shows the samples.
    void stopHolding() { m_hold.reset(); }

    /// A pass with these settings has run to its end.
    bool isFor(const PassSettings& settings) const { return m_settings == settings; }
    /// That pass asked the loader for finer levels.
    bool lacksDetail() const { return m_lacksDetail; }

    /// One for each task of the pass from the first to the last that found samples; a grid is a single list.
    const RenderPointLists& getLists() const { return m_lists.lists; }
    /// The same, with the task of each.
    const TaskLists& getTaskLists() const { return m_lists; }
    const Mat4f& getCameraToScanMatrix() const { return m_cameraToScan; }
    /// No two passes of any results have the same.
    uint64_t getRevision() const { return m_revision; }
    size_t getPointCount() const;
    size_t getReservedBytes() const;

    /// Gives the memory back.
    void release() { *this = {}; }

private:
    void trimLists();
    void finishPass(const PassSettings& settings, const OctreeVisibilityContext& context);

    TaskLists m_lists;
    Mat4f m_cameraToScan;
    std::optional<PassSettings> m_settings;
    uint64_t m_revision = 0;
    bool m_lacksDetail = false;
    uint64_t m_passTicksFrom = UINT64_MAX; ///< The chunks that the pass went through have a use this late.
    Yx::ShownLevels::Hold m_hold;
};

} // namespace Yx3d
