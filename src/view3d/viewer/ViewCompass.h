#pragma once

#include "base/BaseNode.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

class _3Root;
class Draw3dInfo;

/// What a view draws over its first scene once that is drawn: the compass in a corner. A view makes one with the
/// scene that it makes itself, through the maker that the folder of the compass installs while the library loads,
/// and keeps it until it shuts down. Without a maker a view draws nothing there.
class ViewCompass : public BaseNode {
    KW_CLASS(ViewCompass, BaseNode)
public:
    /// Called under the view's write scene lock. Null when the scene gets no compass.
    using Maker = SmartPtr<ViewCompass> (*)(_3Root& scene);
    /// Returns the maker that was installed before.
    static Maker setMaker(Maker maker);
    /// Null without a maker.
    static SmartPtr<ViewCompass> makeFor(_3Root& scene);

    /// On the view's render thread, under its scene lock, with the scene's camera set on `info`.
    virtual void drawExternally(Draw3dInfo& info) = 0;
};

} // namespace Yx3d
