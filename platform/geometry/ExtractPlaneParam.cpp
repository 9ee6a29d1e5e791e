#include "geometry/ExtractPlaneParam.h"

#include <opencv2/core.hpp>

namespace Yx {

ExtractPlaneParam::Outcome ExtractPlaneParam::calcPlaneParam(int /*method*/)
{
    if (!m_points || m_points->size() < 3)
        return TooFewPoints;
    m_points->rewind();
    std::vector<Vec3d<double>> points;
    Vec3d<double> centroid;
    while (!m_points->atEnd()) {
        points.emplace_back(m_points->next());
        centroid += points.back();
    }
    centroid /= double(points.size());

    cv::Mat spread(int(points.size()), 3, CV_64F);
    for (int i = 0; i < spread.rows; ++i) {
        const Vec3d<double> offset = points[size_t(i)] - centroid;
        spread.at<double>(i, 0) = offset.x;
        spread.at<double>(i, 1) = offset.y;
        spread.at<double>(i, 2) = offset.z;
    }
    const cv::SVD svd(spread, cv::SVD::MODIFY_A);
    const double largest = svd.w.at<double>(0), middle = svd.w.at<double>(1);
    if (!(middle > 1e-9 * largest))
        return Collinear;
    // The rows of vt are the directions of spread, the last one the least.
    m_normal = Vec3d<double>(svd.vt.at<double>(2, 0), svd.vt.at<double>(2, 1), svd.vt.at<double>(2, 2)).normalized();
    m_point = centroid;
    return Fitted;
}

} // namespace Yx
