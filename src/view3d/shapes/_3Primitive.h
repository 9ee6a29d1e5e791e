#pragma once

#include "view3d/scene/_3AttrContainer.h"

namespace Yx3d {

/// Where a primitive is; subclasses add its shape. Shared by an aspect and all its copies. Any thread.
class _3PrimitiveAttrContainer : public _3AttrContainer {
    KW_CLASS(_3PrimitiveAttrContainer, _3AttrContainer)
public:
    static constexpr Yx::AttrDefinition<Vec3f> Position{1, "Position"};
    YX_ATTRIBUTES(Position)

    /// Redraws after a move, and shows the state of a fit that it was made to follow (FitColors.h).
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;

    Vec3f getPosition() const { return get(Position); }
};

/// A simple shape that stands at one point. Changed under the scene lock; drawn on the render thread.
class _3Primitive : public _3Object {
    KW_CLASS(_3Primitive, _3Object)
public:
    /// Orders the nearest to a point of the scene first, and primitives before all other objects. Objects go by
    /// `getHit2dPosition`, as the picker orders what covers one pixel; labels by their anchor as of the last frame.
    class CompareDistance {
    public:
        explicit CompareDistance(const Vec3d<double>& reference) : m_reference(reference) {}

        bool operator()(const Yx::Object* a, const Yx::Object* b) const;
        /// For what keeps its place in the scene at hand, as labels do.
        template <class Label>
        requires requires(const Label& label) { label.getCachedPos(); }
        bool operator()(const Label* a, const Label* b) const
        {
            return isNearer(Vec3d<double>(a->getCachedPos()), Vec3d<double>(b->getCachedPos()));
        }

    private:
        bool isNearer(const Vec3d<double>& a, const Vec3d<double>& b) const;

        Vec3d<double> m_reference;
    };

    /// Null when the node has no data, or attributes of another class.
    _3PrimitiveAttrContainer* getPrimitiveAttrContainer() const;
    /// In the parent's frame. Without attributes, its origin.
    Vec3f getPosition() const;

    std::optional<Mat4d<double>> getDTrafoOut() const override;
    /// The position, in global coordinates.
    std::optional<Vec3d<double>> getHit2dPosition() const override;
    /// Moves the position.
    void adjustGlobalParamsToTrafo(const Mat4d<double>& trafo) override;
    /// Pushes the node's transformation if it is visible; `draw3dDone` pops it.
    int draw3d(Draw3dInfo& info) override;
};

} // namespace Yx3d
