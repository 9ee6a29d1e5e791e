/*
 * Copies a camera between a Viewpoint's attributes and a plain struct.
 */
#include "model/Viewpoint.h"

#include "model/AllocMain.h"

namespace Yx {

ViewpointDataPackage Viewpoint::getData() const
{
    const AllocMain lock;
    // Filled by position, so the order must match the members of ViewpointDataPackage.
    return {get(Position), get(Direction), get(Up), get(Aspect), get(Width), get(Orthographic)};
}

void Viewpoint::setData(const ViewpointDataPackage& data)
{
    const AllocMain lock;
    set(Position, data.position);
    set(Direction, data.direction);
    set(Up, data.up);
    set(Aspect, data.aspect);
    set(Width, data.width);
    set(Orthographic, data.orthographic);
}

} // namespace Yx
