#pragma once

#include "Renderer3D/RenderModes.h"
#include "view3d/shapes/_3Primitive.h"

namespace Yx3d {

class Camera;
class iRender3D;

/// The points of a data-model line, which it hands on to its nodes. Any thread.
class _3LineAttrContainer : public _3PrimitiveAttrContainer {
    KW_CLASS(_3LineAttrContainer, _3PrimitiveAttrContainer)
public:
    static constexpr Yx::AttrDefinition<Yx::Polygon3d> Polygon{2, "Polygon"};
    YX_ATTRIBUTES(Polygon)

    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;

    Yx::Polygon3d getPolygon() const { return get(Polygon); }
};

/// A polyline or loose segments in the colour of its material: a line of the model, or a tool's rubber band.
/// The points and the line mode can be set on any thread, the rest under the scene lock. Drawn on the render thread.
class _3Line : public _3Object {
    KW_CLASS(_3Line, _3Object)
public:
    static constexpr Yx::AttrDefinition<int> OpMode{7, "OpMode"};
    YX_ATTRIBUTES(OpMode)

    /// Without a source the line is green.
    void init(CreateType type, const Yx::AttrContainer* source) override;

    _3LineAttrContainer* getLineAttrContainer() const { return dynamicCast<_3LineAttrContainer>(getAttrContainer()); }

    /// In the node's frame, or in pixels from the lower left corner. The box stays as it is until `forceNewTess`.
    void setLines(std::vector<Vec3f> points, bool inWindowCoords);
    void forceNewTess();
    /// A copy of the points.
    std::vector<Vec3f> getLines() const { return *getPath().points; }
    /// LineFlag bits.
    void setLineMode(int mode);
    int getLineMode() const { return getPath().lineMode; }
    /// Makes the line dashed in either case. The gaps are black, or empty.
    void setDrawBiColoredLine(bool biColored);
    bool getDrawBiColored() const { return m_style.drawBiColored; }
    /// In pixels.
    void setLineWidth(float width) { m_style.width = width; }
    /// Moves the camera's near and far planes out of the line's way while it is drawn.
    void setForceDrawing(bool force) { m_style.forceDrawing = force; }
    bool isDrawingForced() const { return m_style.forceDrawing; }

    /// A text at the middle of the first segment. It shows even while the line is hidden.
    void enableDescription(const String& description, bool enabled);
    void enableDescription(bool enabled) { m_style.descriptionEnabled = enabled; }
    bool isDescriptionEnabled() const { return m_style.descriptionEnabled; }
    const String& getDescription() const { return m_style.description; }

    int draw3d(Draw3dInfo& info) override;
    Yx::Box getBBox() const override;

protected:
    std::string_view getPropertiesDialog() const override { return "_3DlgMeshProperties"; }

private:
    friend class _3LineAttrContainer;
    using Points = std::shared_ptr<const std::vector<Vec3f>>;

    /// The points are replaced and never changed, so a frame can go on with those that it began with.
    struct Path {
        Points points = std::make_shared<const std::vector<Vec3f>>();
        bool inWindowCoords = false;
        int lineMode = LineFlag::Strip;
        Yx::Box box; ///< Empty until it is asked for.
    };

    struct Style {
        float width = 1;
        bool drawBiColored = false;
        bool forceDrawing = false;
        bool descriptionEnabled = false;
        String description;
    };

    Path getPath() const;
    void setPath(Path path);

    void drawPath(Draw3dInfo& info, const Path& path, Camera& camera, const Mat4f& toEye);
    void drawStrokes(iRender3D& renderer, const Path& path, const Vec3f& color) const;
    void drawDescription(Draw3dInfo& info, const Path& path) const;

    mutable SpinLock m_pathLock;
    mutable Path m_path;
    Style m_style;
};

} // namespace Yx3d
