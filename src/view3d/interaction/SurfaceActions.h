#pragma once

#include "view3d/interaction/PickOneClickPlaneBehaviour.h"
#include "view3d/interaction/PickTrianglePoints.h"

namespace Yx {
class ClippingBox;
class RootObject;
} // namespace Yx

namespace Yx3d {

// What is done with a surface that the user picked, by three points or by one click. Triangles come in the frame of
// the scene's root, planes in the view's coordinates.

/// The message that a levelling sends to the host, in JSON: the turned object's "Object" (its UUID), and its
/// transformation "Before" and after it ("Transformation"), each the 16 elements in the order in which the matrix keeps
/// them.
constexpr const char* LevelledTopic = "Levelled";

/// A surface tool's names, by one click and by three points, which its commands and its prompts give it.
struct SurfaceToolTitle {
    const char* oneClick;
    const char* threePoints;
};

constexpr SurfaceToolTitle LevelOnSurface{"Level on Surface", "Level on Surface (3 Points)"};
constexpr SurfaceToolTitle LookAtSurface{"Look at Surface", "Look at Surface (3 Points)"};
constexpr SurfaceToolTitle GridOnSurface{"Grid on Surface", "Grid on Surface (3 Points)"};
constexpr SurfaceToolTitle ClippingBoxOnSurface{"Clipping Box on Surface", "Clipping Box on Surface (3 Points)"};

/// Turns the view's object so that the surface becomes level, its side that faces the viewer up; with
/// `alignNormalDirection` false, down.
class AlignViewObjToPickedTriangleBehavior : public PickTrianglePointsBehaviour {
public:
    explicit AlignViewObjToPickedTriangleBehavior(bool alignNormalDirection = true)
        : alignNormalDirection(alignNormalDirection)
    {}
    bool alignNormalDirection;

protected:
    String title() const override;
    String aim() const override;
    void processTriangle(std::vector<Vec3f>& points, SmartPtr<_3TriangleAlign> visual) override;
    void alignViewObjectToTriangle(const std::vector<Vec3f>& points);
};

/// Attaches the view's default grid to the surface.
class AttachDefaultGridToSurfacetBehaviour : public PickTrianglePointsBehaviour {
protected:
    String title() const override;
    String aim() const override;
    void processTriangle(std::vector<Vec3f>& points, SmartPtr<_3TriangleAlign> visual) override;
    void attachDefaultGridToSurface(const std::vector<Vec3f>& points);
};

/// Puts a new clipping box on the surface and makes its centre that of orbits.
class CreateClippingBoxAttachedToSurfaceBehaviour : public PickTrianglePointsBehaviour {
protected:
    String title() const override;
    String aim() const override;
    void processTriangle(std::vector<Vec3f>& points, SmartPtr<_3TriangleAlign> visual) override;
    void createClippingBoxAttachedToSurface(const std::vector<Vec3f>& points);
};

/// Flies the camera onto the surface's normal, to look at it head-on from where it was.
class DefineCamAlignmentTrianglePointBehaviour : public PickTrianglePointsBehaviour {
protected:
    String title() const override;
    String aim() const override;
    void processTriangle(std::vector<Vec3f>& points, SmartPtr<_3TriangleAlign> visual) override;
};

class AlignViewObjToPickedPointOneClickBehavior : public PickOneClickPlaneBehaviour {
public:
    using PickOneClickPlaneBehaviour::PickOneClickPlaneBehaviour;
    String prompt() const override;
    bool alignNormalDirection = false;

protected:
    void processPlane(Vec3f& normal, Vec3f& point, SmartPtr<_3TriangleAlign> visual) override;
    void alignViewObjectToPlane(const Vec3f& normal);
};

class AttachDefaultGridToSurfaceOneClickBehaviour : public PickOneClickPlaneBehaviour {
public:
    using PickOneClickPlaneBehaviour::PickOneClickPlaneBehaviour;
    String prompt() const override;

protected:
    void processPlane(Vec3f& normal, Vec3f& point, SmartPtr<_3TriangleAlign> visual) override;
};

class CreateClippingBoxAttachedToSurfaceOneClickBehaviour : public PickOneClickPlaneBehaviour {
public:
    using PickOneClickPlaneBehaviour::PickOneClickPlaneBehaviour;
    String prompt() const override;

protected:
    void processPlane(Vec3f& normal, Vec3f& point, SmartPtr<_3TriangleAlign> visual) override;
    void createClippingBoxAttachedToSurface(const Vec3f& normal, const Vec3f& point);
};

class DefineCamAlignmentTrianglePointOneClickBehaviour : public PickOneClickPlaneBehaviour {
public:
    using PickOneClickPlaneBehaviour::PickOneClickPlaneBehaviour;
    String prompt() const override;

protected:
    void processPlane(Vec3f& normal, Vec3f& point, SmartPtr<_3TriangleAlign> visual) override;
};

/// A new box in the model's folder of clipping boxes: shown, keeping what is inside, not yet enabled. Null without
/// the folder.
SmartPtr<Yx::ClippingBox> createAndInitializeClippingBox(const SmartPtr<Yx::RootObject>& root);

} // namespace Yx3d
