#pragma once

#include "view3d/selection/SelectionToolSupport.h"
#include "view3d/selection/SphereHighlightHandler.h"

#include <memory>

namespace Yx {
class Image;
class Rasterizer;
} // namespace Yx

namespace Yx3d {

/// Selects scan points by painting over the view with a spherical brush. While the left button is held, each move
/// paints the brush's footprint into a mask, reads the points under it from the depths, and keeps those within the
/// brush's sweep, which a selection map shows. On release the sweep goes to the application as a selection in the
/// current mode. The middle button clears the selection, the wheel changes the radius, which the next brush starts
/// with; Escape or the right button leaves. UI thread.
class SelectBrush3dHandler : public SphereHighlightHandler {
    KW_CLASS(SelectBrush3dHandler, SphereHighlightHandler)
public:
    static constexpr float SmallestRadius = 0.001f, LargestRadius = 1.0f;
    static constexpr float Step = 0.001f, ShiftStep = 0.05f;

    explicit SelectBrush3dHandler(int typeCode = HandlerType::Flying);
    ~SelectBrush3dHandler() override;

    /// What the next brush starts with.
    static float getLastRadius();

    bool OnLButtonDown(unsigned flags, Vec2i point) override;
    bool OnLButtonUp(unsigned flags, Vec2i point) override;
    bool OnRButtonUp(unsigned flags, Vec2i point) override;
    bool OnMButtonDown(unsigned flags, Vec2i point) override;
    bool OnMouseMove(unsigned flags, Vec2i point) override;
    bool OnMouseWheel(unsigned flags, int delta, Vec2i point) override;
    bool OnKeyUp(unsigned key) override;
    bool OnKillFocus() override;
    bool OnActiveViewChanged() override;
    bool OnInputViewChanged() override;
    bool OnSize(Vec2i size) override;
    void informActivated(bool active) override;

    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;

    Rgba8 getHighlightColor() const { return m_highlightColor; }
    const Yx::BrushSelectionPath* getStrokePath() const { return m_strokePath.get(); }

protected:
    bool OnLButtonMove(unsigned flags, Vec2i point) override;
    bool OnEscKey();

    void blockPointLoaderUpdates();
    void unblockPointLoaderUpdates();
    void determineSelectionColor();
    static void clearImageBuffer(Yx::Image& image, Rgba8 color);
    void update2dBBoxes(Vec2i point);

private:
    void init();
    /// The four corners of the brush's footprint around a pixel, in pixels from the bottom.
    std::pair<Vec3f, Vec3f> footprintOf(Vec2i point) const;
    /// Extends the stroke over the surface under the line from one mouse position to the next.
    void followSurface(Vec2i from, Vec2i to);
    /// A point joins the stroke when it lies within the stroke's brush; unless `keep`, only one that widens it.
    void joinStroke(const Vec3f& point, bool keep);

    Vec2i m_previousStroke{-1, -1};
    Vec2i m_lastMouse{-1, -1};
    std::array<Rgba8, 4> m_selectionColors;
    SmartPtr<Yx::Image> m_strokeMask, m_selectionMap;
    SmartPtr<Yx::Rasterizer> m_rasterizer;
    std::unique_ptr<Yx::BrushSelectionPath> m_strokePath;
    PointLoaderBlock m_pointLoaderBlock;
};

} // namespace Yx3d
