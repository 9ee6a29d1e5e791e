#pragma once

#include "view3d/scene/_3Object.h"

namespace Yx3d {

/// From a node's own frame to the scene's, the root's transformation included. The identity for what is not a node.
Mat4d<double> gatherTrafoOut(const Yx::Object* node);

/// Base of the visitors that need to know where each node stands. Walk it with Walk::PreAndDone.
class PlacingVisitor : public _3ObjectVisitor {
public:
    int visitDone(_3Object* node) override;

protected:
    /// `start` leads from the frame of the first node's parent to the frame of the result.
    explicit PlacingVisitor(const Mat4d<double>& start = {}, unsigned firstLevel = 0, unsigned maxLevel = AllLevels)
        : _3ObjectVisitor(firstLevel, maxLevel), m_startMatrix(start)
    {}

    /// For `visit`: steps into the node's frame, until its `visitDone`.
    void enter(const _3Object& node);
    /// From the frame of the node entered last to that of the result.
    const Mat4d<double>& frame() const { return m_trafoStack.empty() ? m_startMatrix : m_trafoStack.back().matrix; }
    Yx::Box place(const Yx::Box& local) const { return local.transform(Mat4f(frame())); }

    Mat4d<double> m_startMatrix;

private:
    struct Frame {
        const _3Object* node;
        Mat4d<double> matrix;
    };

    std::vector<Frame> m_trafoStack;
};

} // namespace Yx3d
