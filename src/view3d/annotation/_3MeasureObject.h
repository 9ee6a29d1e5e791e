#pragma once

#include "base/Guarded.h"
#include "model/Shapes.h"
#include "view3d/scene/_3AttrContainer.h"

namespace Yx {
class LengthConverterOnUsage;
}

namespace Yx3d {

class _3LabelObject;
class Camera;
class iRender3D;

/// What a measurement shows, shared by its node in every view. Any thread.
class _3MeasureObjectAttrContainer : public _3AttrContainer {
    KW_CLASS(_3MeasureObjectAttrContainer, _3AttrContainer)
public:
    /// Bits of Yx::MeasureObject::Mode.
    enum : int { ShowDistance = 1, ShowVertical = 2, ShowHorizontal = 4 };

    static constexpr Yx::AttrDefinition<int> Mode{1, "Mode"};
    YX_ATTRIBUTES(Mode)

    /// Redraws the views when the mode changes.
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;

    int getDistanceMode() const { return get(Mode); }
};

/// Shows a measurement: dashed lines along its segments, a spot on each point, the horizontal and vertical parts of
/// a distance, and labels with the figures. It is drawn over the scene in world coordinates, whatever its ancestors
/// do, and rebuilt from the data model every frame. Drawn on the render thread; `hit2d` works on any thread.
class _3MeasureObject : public _3Object {
    KW_CLASS(_3MeasureObject, _3Object)
public:
    static constexpr Yx::AttrDefinition<int> OpMode{7, "OpMode"};
    YX_ATTRIBUTES(OpMode)

    static constexpr Vec3f COLOR_LINE{1, 1, 0};
    static constexpr Vec3f COLOR_LINE_INVALID{1, 63 / 255.f, 0};
    static constexpr Vec3f COLOR_LINE_UNLOADED{1, 169 / 255.f, 46 / 255.f};
    static constexpr Vec3f COLOR_LINE_AXIS{0, 208 / 255.f, 1};
    static constexpr Vec3f COLOR_SPOT = COLOR_LINE;
    static constexpr Vec3f COLOR_SPOT_INVALID = COLOR_LINE_INVALID;
    static constexpr Vec3f COLOR_SPOT_UNLOADED = COLOR_LINE_UNLOADED;
    static constexpr Vec3f COLOR_LABEL_TEXT{0.2f, 0.2f, 0.2f};
    static constexpr Vec3f COLOR_LABEL_TEXT_INVALID{0.8f, 0.2f, 0.2f};
    static constexpr Vec3f COLOR_LABEL_TEXT_UNLOADED = COLOR_LABEL_TEXT;
    static constexpr Vec3f COLOR_LABEL_BACKGROUND{218 / 255.f, 218 / 255.f, 218 / 255.f};
    static constexpr Vec3f COLOR_LABEL_BACKGROUND_SELECTED{1, 1, 1};
    static constexpr Vec3f COLOR_LABEL_BORDER{38 / 255.f, 38 / 255.f, 38 / 255.f};
    static constexpr Vec3f COLOR_LABEL_SHADOW{122 / 255.f, 122 / 255.f, 122 / 255.f};
    static constexpr Vec3f COLOR_LABEL_TAIL{188 / 255.f, 188 / 255.f, 188 / 255.f};
    static constexpr float ALPHA_LABEL = 0.8f;
    static constexpr unsigned RADIUS_SPOT_OUTLINE = 3, RADIUS_SPOT_FILL = 2;
    static constexpr int RADIUS_LABEL_SPOT_OUTLINE = 3, RADIUS_LABEL_SPOT_FILL = 2;

    static Vec3f getLineColorByState(Yx::MeasureState state);
    static Vec3f getSpotColorByState(Yx::MeasureState state);
    static Vec3f getTextColorByState(Yx::MeasureState state);

    _3MeasureObject();
    ~_3MeasureObject() override;
    /// Redraws when the measurement changes.
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;
    /// Lets the node hear the changes of the measurement that it shows.
    void follow(Yx::MeasureObject& measurement);

    _3MeasureObjectAttrContainer* getMeasureObjectAttrContainer() const;
    /// The Mode bits; 0 without a _3MeasureObjectAttrContainer.
    int getDistanceMode() const;
    /// As of the last frame.
    unsigned numberOfMeasurePoints() const;
    std::vector<Vec3f> getMeasurePoints() const;
    /// Where a point object of the model stands in the scene of `root`; the origin when the scene has no node for it.
    static Vec3d<double> getWorldPos(const _3Root* root, const Yx::Object2d* point);

    /// A translation to the first point, in the parent's frame.
    std::optional<Mat4d<double>> getDTrafoOut() const override;
    std::optional<Mat4d<double>> getDTrafoIn() const override;
    /// A cube with sides of 2 around the first point, in the node's frame.
    Yx::Box getBBox() const override;
    /// The whole line, where the node's own box is a cube around its first point only: framing the scene shows all.
    Yx::Box getSceneBBox() const override;

    int draw3d(Draw3dInfo& info) override;
    int draw3dDone(Draw3dInfo& info) override;
    /// Within 5 pixels of a drawn line; the pixel counts from the lower left corner.
    bool hit2d(Vec2i pixel, OglViewer* viewer) const override;

protected:
    std::string_view getPropertiesDialog() const override { return "_3DlgMeshProperties"; }

private:
    /// The lines of one frame, in world coordinates.
    struct Geometry {
        std::vector<Vec3f> segments; ///< Two for each segment.
        std::vector<Vec3f> horizontalAxis, verticalAxis;
        std::vector<Yx::MeasureState> pointStates;
        bool showMain = false, showHorizontal = false, showVertical = false;
        bool toObject = false; ///< From a point to a plane or a pipe.
    };

    // Positions

    SmartPtr<Yx::MeasureObject> getMeasurement() const;
    /// The points in world coordinates; false for fewer than two, or when they are not usable.
    bool extractPolygon3d(const _3Root& root, std::vector<Vec3d<double>>& points) const;
    Mat4d<double> getPointSetTransform() const;
    /// Rebuilds the lines for this frame.
    bool initPositions(const _3Root& root);
    std::optional<Vec3d<double>> extractTrafoPosition() const;

    // Labels

    SmartPtr<_3LabelObject> createLabel(const String& name);
    void displayMainLabels(const Geometry& geometry, const Yx::LengthConverterOnUsage& converter, bool allPointsValid);
    void displaySegmentLabels(const Geometry& geometry, const Yx::LengthConverterOnUsage& converter,
                              const std::vector<Yx::MeasureState>& segmentStates);
    void removeLabel(SmartPtr<_3LabelObject>& label);
    void removeAllSegmentLabels();
    void removeAllLabels();

    // Drawing

    bool isHiddenInPartialView(const OglViewer& viewer) const;
    void drawSegmentLines(iRender3D& renderer, const Geometry& geometry, bool allPointsValid,
                          const std::vector<Yx::MeasureState>& segmentStates) const;
    void drawAxisLines(iRender3D& renderer, const Geometry& geometry) const;
    void drawSpots(iRender3D& renderer, const Draw3dInfo& info, Camera& camera, const Geometry& geometry) const;

    Guarded<Geometry> m_geometry;
    /// Made on the render thread while the frame needs them, and children of the node meanwhile.
    SmartPtr<_3LabelObject> m_mainLabel, m_horizontalLabel, m_verticalLabel;
    std::vector<SmartPtr<_3LabelObject>> m_segmentLabels;
};

} // namespace Yx3d
