#pragma once

#include "view3d/scene/_3Transform.h"

namespace Yx3d {

class _3Root;

/// A square grid of tubes on a dark plate, with distance labels along its two centre lines: a measuring aid that
/// "_3DistanceGrid:Create" lays under the camera. It has no data-model counterpart and is never picked.
/// The dialog sets its size on the UI thread under the model lock; it is rebuilt and drawn on the render thread.
class _3DistanceGrid : public _3Transform {
    KW_CLASS(_3DistanceGrid, _3Transform)
public:
    /// Declared for the model file; the grid itself does not use it.
    static constexpr Yx::AttrDefinition<int> OpMode{7, "OpMode"};
    YX_ATTRIBUTES(OpMode)

    _3DistanceGrid();
    void init(CreateType type, const Yx::AttrContainer* source) override;

    int getDimension() const { return m_dimension; }
    /// Below 1 changes nothing.
    void setDimension(int lines);
    /// In display units, rounded.
    int getSpacing() const;
    void setSpacing(int displayUnits);
    bool needsRebuild() const { return m_needsRebuild; }

    /// One distance label: its text, where its anchor lies on the grid and how far it turns about the grid's z.
    struct Label {
        String text;
        Vec3f at;
        float turn = 0;
    };
    /// The labels for a view in which the grid's x axis points along `xInEye`: upright from the viewer's side, the
    /// middle ones of the set that runs towards the viewer left out where the two sets meet.
    std::vector<Label> layoutLabels(const Vec3f& xInEye) const;

    /// The grid that a command on distance grids works on in the view of `root`: the selected one, or else the one
    /// made last; null when the view has none.
    static _3DistanceGrid* chosenIn(_3Root* root, Yx::Object* selected);

    int draw3d(Draw3dInfo& info) override;
    unsigned getNumRenderObjects() const override { return 0; }

protected:
    std::string_view getPropertiesDialog() const override { return "_3DlgDistanceGrid"; }

private:
    /// False, with the rebuild still due, when a buffer cannot be had.
    bool initGrid();
    void drawDistances(Draw3dInfo& info);

    std::atomic<int> m_dimension = 21;
    std::atomic<double> m_spacing;
    std::atomic<bool> m_needsRebuild = true;
    std::array<Vec3f, 4> m_corners{};
};

} // namespace Yx3d
