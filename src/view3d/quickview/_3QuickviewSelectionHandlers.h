#pragma once

#include <functional>

#include "model/Shapes.h"
#include "model/Timer.h"
#include "points/scan/PtSetObject.h"
#include "view3d/Strings.h"
#include "view3d/interaction/NavigationHandler.h"

#include <set>

// The tools of a quick view, the panorama of one scan: shapes that select its cells, the measure line and the pipe
// fit. They work on the scan that their viewer shows, in the scan's frame. Made by the host; UI thread.

namespace Yx3d {

class _3Line;

} // namespace Yx3d

namespace Yx {
class PolySelection;
}

namespace Yx3d {

/// The base of the quick view's tools. While Shift is held the mouse goes to an embedded navigation handler first,
/// so that the user can look around without leaving the tool; left clicks may arrive a moment late, through timers.
class BaseQuickviewSelectionHandler : public Base3dHandler {
    KW_CLASS(BaseQuickviewSelectionHandler, Base3dHandler)
public:
    /// How long a delayed left-button event waits, in seconds.
    static constexpr double Delay = 0.101;

    explicit BaseQuickviewSelectionHandler(int typeCode = 0);
    ~BaseQuickviewSelectionHandler() override;

    /// Takes the active and the input viewer again, and the cursor to restore.
    void init();

    bool OnLButtonDown(unsigned flags, Vec2i point) override;
    bool OnLButtonUp(unsigned flags, Vec2i point) override;
    bool OnRButtonUp(unsigned flags, Vec2i point) override;
    bool OnMouseMove(unsigned flags, Vec2i point) override;
    bool OnMouseWheel(unsigned flags, int delta, Vec2i point) override;
    bool OnLButtonDblClk(unsigned flags, Vec2i point) override;
    bool OnKeyDown(unsigned key, bool isRepeat) override;
    bool OnKeyUp(unsigned key) override;
    bool OnActiveViewChanged() override;
    bool OnInputViewChanged() override;
    void informActivated(bool active) override;
    bool isViewerSupported(const Yx::BaseViewer* viewer) const override { return staticIsViewerSupported(viewer); }
    bool isNoMove() const override { return false; }
    void setNoMove(bool noMove) override;

    /// The click actions of subclasses. They answer whether they took the event.
    virtual bool OnLButtonUpDelayed(unsigned flags, Vec2i point);
    virtual bool OnLButtonDownDelayed(unsigned flags, Vec2i point);
    /// Sets the tool's cursor; the base has none.
    virtual void setDefaultShape() const {}
    /// What the tool waits for, which the status bar says while the tool is active; empty for a tool that says it
    /// by itself.
    virtual String getPrompt() const { return {}; }

    static bool staticIsViewerSupported(const Yx::BaseViewer* viewer);

    void activateDelayedEvents(bool on) { m_delayedEvents = on; }
    bool isDelayedEventsActive() const { return m_delayedEvents; }
    void activateNavigation(bool on);
    bool isNavigationActive() const { return m_navigationActive; }
    SmartPtr<Yx::EventHandler> getNavigationHandler() const { return m_navigation; }
    void setNavigationHandler(SmartPtr<Yx::EventHandler> handler) { m_navigation = std::move(handler); }

    /// On every viewer that this handler supports.
    void setShape(const Yx::CursorShape& shape) const;
    void resetOldCursorShape() const { setShape(m_oldCursor); }
    /// Less than 3 pixels from the last release in both directions.
    bool isSamePoint(Vec2i point) const;

    /// The scan that the handler's viewer shows, while that is the active viewer.
    SmartPtr<Yx::PtSetObject> findScan() const;
    /// The viewing ray through a pixel of the input viewer, in the scan's frame, with a unit direction. False, with
    /// what was had so far, when there is no ray.
    bool viewPosToScanPos(Vec3f& pos, Vec3f& dir, Vec2i point) const;
    /// Only the direction; zero without a ray.
    Vec3f viewPosToScanPos(Vec2i point) const;
    /// The cell seen in that direction; NoCell for none.
    Vec2i scanPos3dToScanPos2d(const Vec3f& dir) const;
    Vec2i viewPosToScanPos2d(Vec2i point) const { return scanPos3dToScanPos2d(viewPosToScanPos(point)); }
    /// The cell under a pixel of the input viewer, in a quick view or a planar view of the same scan.
    Vec2i convertMousePos2dToScanPos2d(Vec2i point) const;

    /// The viewer that the handler works in, as long as it is open.
    Yx::BaseViewer* getHandlerViewer() const;
    Yx::BaseViewer* getInputViewer() const;

protected:
    bool isOnActiveSupportedViewer() const;
    /// Texts for the status bar that belong to this tool of its viewer, whichever view has the input.
    void showStatusText(const String& text) const;
    void showStatus(int textId) const;
    /// Gives the event to navigation when Shift holds it there. True when navigation took it.
    bool navigate(const std::function<bool(Yx::EventHandler&)>& event) const;

    Vec2i m_lastButtonUp;

private:
    class DelayLButtonDown;
    class DelayLButtonUp;

    void delay(bool release, unsigned flags, Vec2i point);

    Yx::BaseViewer* m_viewer = nullptr;
    Yx::BaseViewer* m_inputViewer = nullptr;
    bool m_navigationActive = false;
    SmartPtr<Yx::EventHandler> m_navigation;
    Yx::CursorShape m_oldCursor{Yx::CursorId::Arrow};
    bool m_delayedEvents = true;
};

/// Draws a yellow rubber band from the last clicked point to the mouse, and the same in every other quick view of the
/// scan. The base of the shape selections, the measure line and the pipe fit.
class Quickview3dSelectionLineHandler : public BaseQuickviewSelectionHandler {
    KW_CLASS(Quickview3dSelectionLineHandler, BaseQuickviewSelectionHandler)
public:
    /// How far from the scanner the drawn points lie.
    static constexpr float lineNodeDistance = 5.0f;

    explicit Quickview3dSelectionLineHandler(int typeCode = 0);
    ~Quickview3dSelectionLineHandler() override;

    static bool staticIsViewerSupported(const Yx::BaseViewer* viewer);
    bool isViewerSupported(const Yx::BaseViewer* viewer) const override { return staticIsViewerSupported(viewer); }

    bool OnLButtonUpDelayed(unsigned flags, Vec2i point) override;
    bool OnLButtonDblClk(unsigned flags, Vec2i point) override;
    bool OnMouseMove(unsigned flags, Vec2i point) override;
    bool OnRButtonUp(unsigned flags, Vec2i point) override;
    bool OnKillFocus() override;
    bool OnActiveViewChanged() override;
    void informActivated(bool active) override;

    virtual std::vector<Vec3f> extractCurLinePolygon(const Vec3f& a, const Vec3f& b) const { return {a, b}; }
    virtual void updateMouseMovePosition(Vec2i point);
    /// A click at a ray; false starts no rubber band, and beeps unless the click was taken (`tookPointEndingLine`).
    virtual bool addPoint(Vec3f& pos, Vec3f& dir);
    virtual bool clearSelection() { return clearThisSelection(); }
    virtual bool createSelection() { return true; }
    /// Clears, or leaves when there was nothing to clear.
    virtual bool clearOrLeave();

    /// The current line and its copies, for those who look at them.
    const SmartPtr<_3Line>& getCurrentLine() const { return m_currentLine; }
    const std::vector<SmartPtr<_3Line>>& getLineCopies() const { return m_lineCopies; }

protected:
    void startNewCurLine(const Vec3f& start);
    void startNewCurLine(const std::vector<Vec3f>& points);
    static SmartPtr<_3Line> createLine(const std::vector<Vec3f>& points, const Vec3f& colour);
    bool clearThisSelection();
    /// Whether a shape has been begun, which Escape takes away rather than ending the tool.
    bool hasBegunShape() const { return m_currentLine || !m_lineCopies.empty(); }
    /// Shows the prompt again once it has changed, as when what Escape does has.
    void retellPrompt();
    /// Hands an outline in the scan's frame to the application as a selection of the scan's cells.
    bool handOverSelection(const std::vector<Vec3f>& outline, bool asLine) const;

    static Vec3f nodeAt(const Vec3f& pos, const Vec3f& dir) { return pos + dir * lineNodeDistance; }
    /// A click of a shape of two corners: without a start it fixes the start; after one it hands over the cells
    /// within `outline(start, end)` and clears the shape. True while the shape waits for its second corner.
    bool addShapeCorner(const Vec3f& pos, const Vec3f& dir, bool& started,
                        const std::function<std::vector<Vec3f>(const Vec3f&, const Vec3f&)>& outline);
    /// What `addPoint` answers for a click that it took and after which no rubber band follows, as the one that
    /// completes a shape: false, but without the beep that tells of a refused click.
    bool tookPointEndingLine();

    Vec3f m_startPoint;
    bool m_doubleClicked = false;

private:
    std::vector<SmartPtr<_3Line>> m_lineCopies;
    SmartPtr<_3Line> m_currentLine;
    String m_toldPrompt;
    /// The click that `addPoint` answered false for was taken.
    bool m_tookPointEndingLine = false;
};

/// Mirrors a line into every quick view of the handler's scan.
void insertLineCopies(std::vector<SmartPtr<_3Line>>& copies, const SmartPtr<_3Line>& line,
                      const BaseQuickviewSelectionHandler& handler);
void removeLineCopies(std::vector<SmartPtr<_3Line>>& copies);
void setLinePoints(std::vector<SmartPtr<_3Line>>& copies, const SmartPtr<_3Line>& line,
                   const std::vector<Vec3f>& points);

/// A circle that follows the mouse; the wheel sizes it, a click selects within it.
class Quickview3dCircleSelectionHandler : public Quickview3dSelectionLineHandler {
    KW_CLASS(Quickview3dCircleSelectionHandler, Quickview3dSelectionLineHandler)
public:
    static constexpr float startRadius = 0.25f, minRadius = 0.005f;
    static constexpr double visualInterpolDistance = 0.05, selectionInterpolDistance = 0.05;

    explicit Quickview3dCircleSelectionHandler(int typeCode = 0);

    bool OnMouseMove(unsigned flags, Vec2i point) override;
    bool OnMouseWheel(unsigned flags, int delta, Vec2i point) override;
    bool OnRButtonUp(unsigned flags, Vec2i point) override;
    bool OnLButtonDblClk(unsigned flags, Vec2i point) override
    {
        return BaseQuickviewSelectionHandler::OnLButtonDblClk(flags, point);
    }
    void setDefaultShape() const override;
    std::vector<Vec3f> extractCurLinePolygon(const Vec3f& a, const Vec3f& b) const override
    {
        return extractCurLinePolygon(a, b, visualInterpolDistance);
    }
    std::vector<Vec3f> extractCurLinePolygon(const Vec3f& a, const Vec3f& b, double step) const;
    bool addPoint(Vec3f& pos, Vec3f& dir) override;
    bool clearSelection() override;
    String getPrompt() const override { return toolPrompt(StringId::CircleStart); }

    float getRadius() const { return m_radius; }

private:
    float m_radius = startRadius;
    bool m_floating = true;
};

/// One click fixes an end of the long axis, the mouse the other; the wheel sets the ratio of the axes.
class Quickview3dEllipseSelectionHandler : public Quickview3dSelectionLineHandler {
    KW_CLASS(Quickview3dEllipseSelectionHandler, Quickview3dSelectionLineHandler)
public:
    static constexpr double visualInterpolDistance = 0.05, selectionInterpolDistance = 0.05;

    explicit Quickview3dEllipseSelectionHandler(int typeCode = 0);

    bool OnMouseWheel(unsigned flags, int delta, Vec2i point) override;
    bool OnLButtonDblClk(unsigned flags, Vec2i point) override
    {
        return BaseQuickviewSelectionHandler::OnLButtonDblClk(flags, point);
    }
    void setDefaultShape() const override;
    std::vector<Vec3f> extractCurLinePolygon(const Vec3f& a, const Vec3f& b) const override
    {
        return extractCurLinePolygon(a, b, visualInterpolDistance);
    }
    std::vector<Vec3f> extractCurLinePolygon(const Vec3f& a, const Vec3f& b, double step) const;
    bool addPoint(Vec3f& pos, Vec3f& dir) override;
    bool clearSelection() override;
    String getPrompt() const override { return toolPrompt(StringId::EllipseStart, escapeClears(hasBegunShape())); }

    float getRatio() const { return m_ratio; }

private:
    float m_ratio = 0.5f;
    bool m_floating = false;
};

/// Press, drag and release span a rectangle on the screen.
class Quickview3dRectSelectionHandler : public Quickview3dSelectionLineHandler {
    KW_CLASS(Quickview3dRectSelectionHandler, Quickview3dSelectionLineHandler)
public:
    explicit Quickview3dRectSelectionHandler(int typeCode = 0);

    bool OnLButtonDownDelayed(unsigned flags, Vec2i point) override;
    bool OnLButtonUpDelayed(unsigned flags, Vec2i point) override;
    bool OnLButtonDblClk(unsigned flags, Vec2i point) override
    {
        return BaseQuickviewSelectionHandler::OnLButtonDblClk(flags, point);
    }
    void updateMouseMovePosition(Vec2i point) override;
    void informActivated(bool active) override;
    void setDefaultShape() const override;
    bool addPoint(Vec3f&, Vec3f&) override { return false; }
    std::vector<Vec3f> extractCurLinePolygon(const Vec3f&, const Vec3f&) const override { return {}; }
    bool clearSelection() override;
    String getPrompt() const override { return toolPrompt(StringId::RectangleStart, escapeClears(hasBegunShape())); }

protected:
    std::vector<Vec3f> extractPolygonLine(Vec2i a, Vec2i b) const;
    void createRectSelection(Vec2i a, Vec2i b);

private:
    bool m_pressed = false;
    Vec2i m_pressPosition;
};

/// Clicks add corners; a double click closes the polygon and selects within it.
class Quickview3dPolygonSelectionHandler : public Quickview3dSelectionLineHandler {
    KW_CLASS(Quickview3dPolygonSelectionHandler, Quickview3dSelectionLineHandler)
public:
    explicit Quickview3dPolygonSelectionHandler(int typeCode = 0);
    ~Quickview3dPolygonSelectionHandler() override;

    void setDefaultShape() const override;
    bool addPoint(Vec3f& pos, Vec3f& dir) override;
    bool createSelection() override;
    bool clearSelection() override;
    void informActivated(bool active) override;
    String getPrompt() const override { return toolPrompt(StringId::PolygonStart, escapeClears(hasBegunShape())); }

    const std::vector<Vec3f>& getCorners() const { return m_corners; }

protected:
    bool clearThisPolygon();
    virtual bool selectsAlongLine() const { return false; }

private:
    std::vector<SmartPtr<_3Line>> m_polygonCopies;
    SmartPtr<_3Line> m_polygonLine;
    std::vector<Vec3f> m_corners; ///< Directions.
};

/// Like the polygon, but the cells follow the clicked line.
class QuickviewLineSelectionHandler : public Quickview3dPolygonSelectionHandler {
    KW_CLASS(QuickviewLineSelectionHandler, Quickview3dPolygonSelectionHandler)
public:
    explicit QuickviewLineSelectionHandler(int typeCode = 0) : Quickview3dPolygonSelectionHandler(typeCode) {}
    void setDefaultShape() const override;
    String getPrompt() const override { return toolPrompt(StringId::LineStart, escapeClears(hasBegunShape())); }

protected:
    bool selectsAlongLine() const override { return true; }
};

/// Measures a polyline of scanned points. Double click or Return finishes it, Home closes it into a loop, Backspace
/// takes the last point back, a right click or Escape discards it. The measurement joins the model at its second point.
class QuickviewMeasureLineHandler : public Quickview3dSelectionLineHandler {
    KW_CLASS(QuickviewMeasureLineHandler, Quickview3dSelectionLineHandler)
public:
    explicit QuickviewMeasureLineHandler(int typeCode = 0);
    ~QuickviewMeasureLineHandler() override;

    bool addPoint(Vec3f& pos, Vec3f& dir) override;
    bool createSelection() override;
    bool clearSelection() override;
    void setDefaultShape() const override;
    void informActivated(bool active) override;
    bool OnKeyUp(unsigned key) override;

    /// Null until the second point.
    SmartPtr<Yx::MeasureObject> getMeasureObject() const { return m_measureObject; }
    const std::vector<Vec3f>& getPoints() const { return m_points; }

protected:
    bool addPoint(Vec2i scanPos, const Vec3f& point);
    void addPointAtStart();
    SmartPtr<Yx::MeasureObject> inqMeasureObject();
    void removePoint();
    void removeMeasureObject();
    bool clearThisSelection();
    void onMeasureBackspace();
    void onMeasureReturnKey();
    void onMeasureHomeKey();
    void checkVisibleMeasurementsLayer(Yx::BaseViewer* viewer);

private:
    /// Writes the points into the measurement, in the frame of its parent.
    void updateMeasureLine();

    SmartPtr<Yx::MeasureObject> m_measureObject;
    std::vector<Vec3f> m_points; ///< In the scan's frame.
    std::vector<Vec2i> m_scanPositions;
};

/// Fits a pipe from two strokes on the panorama: one along its axis, one across it.
class QuickviewSelectPipeHandler : public Quickview3dSelectionLineHandler {
    KW_CLASS(QuickviewSelectPipeHandler, Quickview3dSelectionLineHandler)
public:
    using Stroke = SVec2d<Vec2i>;

    explicit QuickviewSelectPipeHandler(int typeCode = 0);
    ~QuickviewSelectPipeHandler() override;

    bool addPoint(Vec3f& pos, Vec3f& dir) override;
    bool clearSelection() override;
    void setDefaultShape() const override;
    void informActivated(bool active) override;
    bool OnRButtonUp(unsigned flags, Vec2i point) override;
    bool OnLButtonDblClk(unsigned flags, Vec2i point) override
    {
        return BaseQuickviewSelectionHandler::OnLButtonDblClk(flags, point);
    }

    /// The cells between the strokes: the axis stroke moved to each end of the other. Null for parallel strokes.
    static SmartPtr<Yx::PolySelection> createPipeSelection(const Yx::ScanDataInterf* scanData, const Stroke& axis,
                                                           const Stroke& circumference);
    /// Adds the pipe below the scan, with its fit, and opens the fit's dialog. Where there is no pipe, or the points do
    /// not fix its radius, the user is told why by exception 27. True when what the user is told asks only for the
    /// second line again, as when it covers too little of the pipe's circle: the first then holds.
    static bool matchPipe(const SmartPtr<Yx::PolySelection>& selection, const Stroke& axis,
                          const Stroke& circumference);

    const SmartPtr<_3Line>& getAxisLine() const { return m_axisLine; }

protected:
    void startSecondLine();
    /// As `matchPipe`.
    bool createPipe();
    bool clearThisSelection();

private:
    std::vector<SmartPtr<_3Line>> m_axisCopies;
    SmartPtr<_3Line> m_axisLine;
    std::vector<Vec3f> m_directions;
    std::vector<Vec2i> m_scanPositions;
};

/// Closest approach of two lines: 2 when they are parallel, else 0 when they meet and 1 when they pass each other.
int intersectLines(const Vec3d<double>& p1, const Vec3d<double>& d1, const Vec3d<double>& p2, const Vec3d<double>& d2,
                   Vec3d<double>* mid = nullptr, double* t1 = nullptr, double* t2 = nullptr);

/// Puts a point where the ray through a clicked scan point meets a plane. Made with the plane by the host.
class QuickviewIntersectionPtHandler : public BaseQuickviewSelectionHandler {
    KW_CLASS(QuickviewIntersectionPtHandler, BaseQuickviewSelectionHandler)
public:
    explicit QuickviewIntersectionPtHandler(Yx::Plane* plane, int typeCode = 0);
    ~QuickviewIntersectionPtHandler() override;

    static bool staticIsViewerSupported(const Yx::BaseViewer* viewer);
    bool isViewerSupported(const Yx::BaseViewer* viewer) const override { return staticIsViewerSupported(viewer); }
    bool OnLButtonUpDelayed(unsigned flags, Vec2i point) override;
    bool OnRButtonUp(unsigned flags, Vec2i point) override;
    bool OnInputViewChanged() override;
    bool OnKillFocus() override { return true; }
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;
    String getPrompt() const override { return toolPrompt(StringId::IntersectionClick); }

    Yx::Plane* getPlane() const { return m_plane.get(); }

protected:
    void updateStatus();

private:
    SmartPtr<Yx::Plane> m_plane; ///< Under the model lock. Forgotten when it leaves.
};

/// Whether the current model has changes that are not saved, as a fit's "Cancel" needs to know from before the fit.
bool isModelChanged();
/// Shows a text in the host's status bar; empty clears it.
void showStatusText(const String& text);
/// Shows a text of the string table in the host's status bar.
void showStatus(int textId);

} // namespace Yx3d
