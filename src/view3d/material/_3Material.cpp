/*
 * Compares two materials attribute by attribute with no tolerance; a null one is not identical to
 * any material.
 */
#include "view3d/material/_3Material.h"

#include "view3d/material/Comparison.h"

namespace Yx3d {

bool _3Material::isIdentical(const _3Material* other) const
{
    return other && haveEqualValues(*this, *other, AmbientIntensity, DiffuseColor, EmissiveColor, SpecularColor,
                                    Shininess, Transparency);
}

} // namespace Yx3d
