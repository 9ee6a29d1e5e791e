/*
 * Moves, grows and transforms axis-aligned boxes and tests them against lines and planes. The
 * setters replace the corners in place, `transform` returns a new box, and both tests answer false
 * for an empty one. The template bodies live here, so other sources can link only the float and
 * double versions instantiated at the end.
 */
#include "geometry/Box.h"

namespace Yx {

template <class T>
void BoundingBoxTemplate<T>::setCenter(const Point& center)
{
    // The size is read before both corners are replaced. For an empty box it is zero, which leaves
    // a valid box of one point.
    const Point half = getSize() / 2;
    *this = {center - half, center + half};
}

template <class T>
void BoundingBoxTemplate<T>::setSize(const Point& size)
{
    const Point center = getCenter();
    *this = {center - size / 2, center + size / 2};
}

template <class T>
void BoundingBoxTemplate<T>::setMinimalEdgeLength(T length)
{
    if (isEmpty())
        return;
    for (size_t axis = 0; axis < 3; ++axis) {
        const T lacking = std::max(T(0), length - (max[axis] - min[axis]));
        min[axis] -= lacking / 2;
        max[axis] += lacking / 2;
    }
}

template <class T>
BoundingBoxTemplate<T> BoundingBoxTemplate<T>::transform(const Mat4d<T>& matrix) const
{
    if (isEmpty())
        return *this;
    BoundingBoxTemplate result;
    for (int corner = 0; corner < NumCorners; ++corner)
        result.add(matrix.transformPoint(getCorner(corner)));
    return result;
}

template <class T>
bool BoundingBoxTemplate<T>::boxLineIntersection(const Point& from, const Point& through, Point& hit) const
{
    if (isEmpty())
        return false;

    // Each axis narrows the stretch of line between its two faces, in multiples of `direction`;
    // nothing is left once `enter` passes `leave`. A negative `enter` puts `hit` before `from`.
    const Point direction = through - from;
    T enter = -Huge, leave = Huge;
    for (size_t axis = 0; axis < 3; ++axis) {
        if (direction[axis] == 0) {
            if (from[axis] < min[axis] || from[axis] > max[axis])
                return false;
            continue;
        }
        const T atMin = (min[axis] - from[axis]) / direction[axis];
        const T atMax = (max[axis] - from[axis]) / direction[axis];
        enter = std::max(enter, std::min(atMin, atMax));
        leave = std::min(leave, std::max(atMin, atMax));
    }
    if (enter > leave)
        return false;
    hit = from + direction * enter;
    return true;
}

template <class T>
bool BoundingBoxTemplate<T>::boxFrustumIntersection(std::span<const Vec4d<T>> planes, unsigned mask,
                                                    unsigned& outMask) const
{
    if (isEmpty())
        return false;

    unsigned cutting = 0;
    for (size_t i = 0; i < planes.size(); ++i) {
        if (!(mask & 1u << i))
            continue;
        const Vec4d<T>& plane = planes[i];
        // The corner farthest along the normal: if even that is behind the plane, the whole box
        // is. `~innermost` is the opposite corner, as getCorner reads only the lowest three bits.
        const int innermost = (plane.x > 0) | (plane.y > 0) << 1 | (plane.z > 0) << 2;
        if (plane.dot({getCorner(innermost), 1}) < 0)
            return false;
        if (plane.dot({getCorner(~innermost), 1}) < 0)
            cutting |= 1u << i;
    }
    outMask = cutting;
    return true;
}

template struct BoundingBoxTemplate<float>;
template struct BoundingBoxTemplate<double>;

} // namespace Yx
