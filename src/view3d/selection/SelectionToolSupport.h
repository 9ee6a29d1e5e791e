#pragma once

#include "base/Vec.h"
#include "model/BaseViewer.h"
#include "view3d/Yx3d.h"

#include <memory>
#include <vector>

namespace Yx {
class BlockPointLoadingRenderUpdates;
class EventHandler;
class PtSelectionFormula;
} // namespace Yx

namespace Yx3d {

class OglViewer;

/// A selection of what the view's camera sees now inside a polygon, between its near and its far plane. The corners
/// are in normalised device coordinates; fewer than three select nothing. Null without a camera. UI thread.
SmartPtr<Yx::PtSelectionFormula> makePolygonFormula(OglViewer& view, std::vector<Vec2f> corners);

/// Keeps the point loader from asking for new frames while a selection is being drawn, so that the picture under
/// it stays still. UI thread.
class PointLoaderBlock {
public:
    PointLoaderBlock();
    ~PointLoaderBlock();
    PointLoaderBlock(const PointLoaderBlock&) = delete;
    PointLoaderBlock& operator=(const PointLoaderBlock&) = delete;

    /// Does nothing while blocked already, or without a model.
    void block();
    void unblock();

private:
    std::unique_ptr<Yx::BlockPointLoadingRenderUpdates> m_block;
};

/// What the selection tools do when the focus, the input or the active viewer changes.
namespace ViewerFollowing {

/// A tool keeps working when its viewer loses the focus while the input is still in a viewer that it supports.
bool keepsFocus(const Yx::EventHandler& tool, const SmartPtr<Yx::BaseViewer>& inputViewer);
/// Notes the new input viewer; without one the tool leaves. False when the input stayed where it was.
bool followInputViewer(Yx::EventHandler& tool, SmartPtr<Yx::BaseViewer>& inputViewer);
/// The tool leaves when another viewer than its own becomes the active one. False when it stayed the same.
bool leaveForOtherActiveViewer(Yx::EventHandler& tool, const SmartPtr<Yx::BaseViewer>& ownViewer);

} // namespace ViewerFollowing

} // namespace Yx3d
