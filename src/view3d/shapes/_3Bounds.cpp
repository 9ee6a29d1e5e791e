/*
 * Reads the two corner attributes once, keeps the box, and always draws itself highlighted.
 */
#include "view3d/shapes/_3Bounds.h"

namespace Yx3d {

Yx::Box _3Bounds::getBBox() const
{
    std::call_once(m_boxRead, [this] { m_box = {get(BoundMin), get(BoundMax)}; });
    return m_box;
}

int _3Bounds::draw3d(Draw3dInfo& info)
{
    setHighlighted(true);
    return Base::draw3d(info);
}

} // namespace Yx3d
