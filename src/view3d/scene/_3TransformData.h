#pragma once

#include "view3d/scene/_3AttrContainer.h"

#include <functional>

namespace Yx3d {

/// True when the squared length of an axis differs from 1 by 0.0005 or more.
bool hasScaling(const Mat4f& matrix);

/// The matrix of a transform node and of all its copies; it can be read on any thread. It follows what it observes:
/// the Transformation of a Yx::Transform, the Position of another Yx::Object2d, or a camera's CameraTransform.
class _3TransformData : public _3AttrContainer {
    KW_CLASS(_3TransformData, _3AttrContainer)
public:
    static constexpr Yx::AttrDefinition<Mat4f> Transformation{1, "Transformation"};
    YX_ATTRIBUTES(Transformation)

    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;
    /// Also knows the matrix under its old keyword, which then holds over the attribute.
    Result readFrom(Yx::ModelInFormat& in) override;

    /// From the node's frame to its parent's.
    Mat4f getTrafoOut() const { return get(Transformation); }
    void setTrafoOut(const Mat4f& matrix, const Yx::Sender& sender = {});
    /// The inverse. After `setTrafoIn` it is exactly what was set.
    Mat4f getTrafoIn() const;
    void setTrafoIn(const Mat4f& matrix);

    Vec3f transform(const Vec3f& point) const { return getTrafoOut().transformPoint(point); }
    bool getIdentityFlg() const { return getTrafoOut().isIdentity(); }
    /// Whether normals need rescaling under this matrix.
    bool getNormalReqFlg() const { return hasScaling(getTrafoOut()); }

private:
    Yx::ExecReturn follow(const Yx::Notification& change, const std::function<Mat4f()>& readMatrix,
                          Yx::Observer* who = nullptr);

    /// The inverse is kept with the matrix that it belongs to, so no way of writing the attribute can leave it stale.
    mutable SpinLock m_inverseLock;
    mutable Mat4f m_inverted, m_inverse;
};

} // namespace Yx3d
