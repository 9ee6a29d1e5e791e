#pragma once

#include "model/MeasureObjectHandler.h"
#include "model/Timer.h"
#include "view3d/Yx3d.h"

namespace Yx {
class PtSetObject;
}

namespace Yx3d {

class _3Line;
class DepthBufferSelector;
class OglViewer;

/// The measuring tool of a 3D view. Between scan points, each click adds the point under the cursor, or the position
/// of a point-like object or the point of a surface that is nearer; Backspace takes the last point back, Return
/// finishes, Home closes the line and finishes, and so does a double click. Between objects it shows the line
/// through them with its length. A rubber band follows the cursor, drawn over a still picture of the view. Meanwhile
/// the arrow and page keys move the camera and the wheel zooms. UI thread.
class MeasureObject3dHandler : public Yx::MeasureObjectHandler {
    KW_CLASS(MeasureObject3dHandler, Yx::MeasureObjectHandler)
public:
    static constexpr int TypeCode = 40;
    /// How often a held motion key moves the camera.
    static constexpr double MotionInterval = 0.05;
    /// How far the rubber band reaches along the ray under the cursor.
    static constexpr float RubberBandLength = 10;

    MeasureObject3dHandler(int typeCode, Yx::BaseViewer* viewer, bool objectMeasuring);
    /// Finishes the measurement, and gives the views back their effects and pictures.
    ~MeasureObject3dHandler() override;

    bool OnMouseMove(unsigned flags, Vec2i pixel) override;
    bool OnLButtonDblClk(unsigned flags, Vec2i pixel) override;
    bool OnMouseWheel(unsigned flags, int delta, Vec2i pixel) override;
    bool OnKeyDown(unsigned key, bool isRepeat) override;
    bool OnKeyUp(unsigned key) override;
    bool OnActiveViewChanged() override;
    bool OnInputViewChanged() override;
    void informActivated(bool active) override;
    bool isViewerSupported(const Yx::BaseViewer* viewer) const override;
    /// In a quick view the camera may not move.
    bool isNoMove() const override;
    bool acceptKeyEvents() const override;

    void handleClickOnScanPoint(Vec2i pixel) override;
    void resetMeasurement() override;
    void updateStatus() override;
    bool hasMeasurementBegun() const override;

    /// In the coordinates of the Measurements folder.
    const std::vector<Vec3f>& getMeasuredPoints() const { return m_points; }
    /// For each point, null where it was not taken on a scan.
    const std::vector<SmartPtr<Yx::PtSetObject>>& getPointScans() const { return m_pointScans; }
    /// In the view's secondary scene while it shows.
    const SmartPtr<_3Line>& getRubberBand() const { return m_rubberBand; }
    const SmartPtr<_3Line>& getTempLine() const { return m_tempLine; }
    /// A step of the held motion keys.
    void timedInput();

protected:
    SmartPtr<Yx::Object> pickObject(Vec2i pixel) override;

private:
    /// Ends the measurement at hand, which stays in the model, without a word of what comes next.
    void finishMeasurement();
    void init();
    SmartPtr<OglViewer> getOglViewer() const;
    Vec2i getMousePosition() const;

    bool addMeasurePoint(const Vec3f& point);
    /// The scan that the current viewer took its latest point from.
    SmartPtr<Yx::PtSetObject> referenceScan() const;
    /// Below the scans of the points, when they have a common parent within the model.
    void moveNextToTheScans(Yx::MeasureObject& measurement) const;
    bool addMeasurePointAtStart();
    void removeMeasurePoint();
    SmartPtr<Yx::MeasureObject> inqMeasureObject();

    void onMeasureBackspace();
    void onMeasureReturnKey();
    void onMeasureHomeKey();

    void deactivateGapFilling();
    void reactivateGapFilling();
    void initOverlay();
    void removeOverlay();

    static SmartPtr<_3Line> createLine(const Vec3f& color, bool biColored);
    void updateRubberBandAndTempLine(Vec2i pixel, bool show, std::optional<Vec3f> start = std::nullopt);
    void updateRubberBandOfScanPointMeasurement(Vec2i pixel, OglViewer& viewer, bool show, std::optional<Vec3f> start);
    void updateRubberBandOfObjectMeasurement(Vec2i pixel, OglViewer& viewer, bool show);
    void updateRubberBand(Vec2i pixel, OglViewer& viewer, const Vec3f& start, bool inFolderCoordinates);
    void updateTempLineOfObjectMeasurement(OglViewer& viewer);
    /// Puts the line into the view's secondary scene, if it is not there.
    void showInOverlay(SmartPtr<_3Line>& line, OglViewer& viewer, const Vec3f& color);
    void removeLine(SmartPtr<_3Line>& line);
    void removeRubberBand() { removeLine(m_rubberBand); }
    void removeTempLine() { removeLine(m_tempLine); }
    void removeRubberBandAndTempLine();

    std::vector<Vec3f> m_points;
    /// For each point, the scan it was taken on; null where that is not known.
    std::vector<SmartPtr<Yx::PtSetObject>> m_pointScans;
    Mat4d<double> m_folderTransform; ///< From global coordinates to those of the Measurements folder.
    SmartPtr<_3Line> m_rubberBand, m_tempLine;
    Yx::Timer m_motionTimer;
    unsigned m_motionKeys = 0;
    bool m_lastClickAdded = false;
    bool m_gapFillingWasOn = false;
    SmartPtr<DepthBufferSelector> m_depthSelector;
};

} // namespace Yx3d
