#pragma once

#include "base/Mat4d.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

class Draw3dInfo;

/// What a node switches on for its subtree in `draw3d`, and off again in `draw3dDone`. Render thread.
/// What an ancestor has switched on already is left to that ancestor.
class SubtreeDrawState {
public:
    void showAsSelected(Draw3dInfo& info);
    /// Rescales the normals, if the matrix changes their length.
    void normalizeUnder(const Mat4f& local, Draw3dInfo& info);
    void restore(Draw3dInfo& info);

private:
    bool m_raisedHighlightMode = false;
    bool m_switchedNormalizationOn = false;
};

} // namespace Yx3d
