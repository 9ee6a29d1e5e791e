#pragma once

#include "base/Mat4d.h"

#include <vector>

namespace Yx {

/// The frames of the nodes above the one being drawn or visited. An empty stack stands for the identity.
class Mat4dfStack {
public:
    bool empty() const { return m_matrices.empty(); }
    size_t size() const { return m_matrices.size(); }

    /// The reference holds until the next push.
    const Mat4f& top() const { return peek(0); }
    /// Counts down from the top: `peek(size() - 1)` is what was pushed first. The identity beyond that.
    const Mat4f& peek(size_t depth) const
    {
        return depth < size() ? m_matrices[size() - 1 - depth] : Mat4f::identity();
    }

    /// Pushes the matrix as it is.
    void push(const Mat4f& matrix) { m_matrices.push_back(matrix); }
    /// Pushes `local * top()`.
    void pushLocal(const Mat4f& local) { push(local * top()); }
    void pop()
    {
        if (!empty())
            m_matrices.pop_back();
    }
    void clear() { m_matrices.clear(); }

private:
    std::vector<Mat4f> m_matrices;
};

} // namespace Yx
