#pragma once

#include "view3d/interaction/PickPointHandler.h"
#include "view3d/mesh/_3TriangleAlign.h"

namespace cv {
class Mat;
template <class T>
class Rect_;
} // namespace cv

namespace Yx3d {

/// Finds the plane of a surface from one press: of the depths around it, the pixels whose slope runs the way that is
/// most common near the press, and that join up with it, are fitted with a plane, which goes to the subclass. The mode
/// ends with the first press that hits a surface.
class PickOneClickPlaneBehaviour : public PickPointBehaviour {
public:
    explicit PickOneClickPlaneBehaviour(ManipulatingHandler& handler);
    ~PickOneClickPlaneBehaviour() override;

    void processLButtonDown(unsigned flags, Vec2i point) override;

    /// 3 x 3 Sobel gradients by correlation. With `skipInvalid` a neighbour of about `invalidValue` is looked past,
    /// along its direction, to the first valid pixel, and an invalid centre gives 0. The outermost rows and columns are
    /// 0.
    static void sobel(const cv::Mat& src, cv::Mat& dst, const bool& horizontal, const bool& skipInvalid,
                      float invalidValue);
    /// The centre of the most frequent of twelve angle ranges in the square of `halfSize` around the matrix's centre.
    static float calcMostFrequentAngleValue(const cv::Mat& angle, const int& halfSize);
    /// The points of the region around the press whose slope runs the given way; where there are too few such pixels,
    /// the depths nearest the press. `radius` is doubled.
    static std::vector<Vec3f> findPointsForPlane(const cv::Mat& angle, int& radius, const float& mostFrequentAngle,
                                                 const float& angleTolerance, const cv::Rect_<int>& window,
                                                 const Vec2i& press, const float* depth, const int& height,
                                                 const int& width, std::vector<Vec3f> picked,
                                                 const SmartPtr<OglViewer>& view);

protected:
    void processPoint(const Vec3f&) override {}
    /// The plane in the view's coordinates, with a unit normal; the point has been added to the visual.
    virtual void processPlane(Vec3f& normal, Vec3f& point, SmartPtr<_3TriangleAlign> visual) = 0;

    const SmartPtr<_3TriangleAlign>& getTriangleVisual() const { return m_triangleVisual; }

private:
    SmartPtr<_3TriangleAlign> m_triangleVisual;
};

} // namespace Yx3d
