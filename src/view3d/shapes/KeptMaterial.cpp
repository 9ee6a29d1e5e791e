/*
 * Writes the look of an object's nodes into one flat list of numbers on the object, and reads it
 * back into newly built nodes. Both directions walk the tree through `drawnAppearances`, so the
 * n-th block of 13 numbers belongs to the n-th node with a material; nothing else tells the nodes
 * apart. `appendValues` and `takeValues` must therefore agree on order and count, and changing
 * them alters what already saved lists mean.
 */
#include "view3d/shapes/KeptMaterial.h"

#include "model/AllocMain.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/scene/_3GeoContainer.h"

#include <vector>

namespace Yx3d {
namespace {

const String MaterialAttrName = "Material";
/// Three colours, shininess, ambient intensity, transparency and the mix mode.
constexpr size_t ValuesPerNode = 13;

/// The appearances with a material of the nodes at and below `root`, in the order of the tree.
std::vector<_3Appearance*> drawnAppearances(_3Object& root)
{
    std::vector<_3Appearance*> appearances;
    // A node without a geometry container, appearance or material takes no block, so it does not
    // shift the count of those after it.
    for (const auto& node : root.collect<_3Object>()) {
        const _3GeoContainer* container = node->getGeoContainer();
        if (_3Appearance* appearance = container ? container->getAppearance() : nullptr;
            appearance && appearance->getMaterial())
            appearances.push_back(appearance);
    }
    return appearances;
}

void appendValues(std::vector<double>& values, const _3Appearance& appearance)
{
    const _3Material& material = *appearance.getMaterial();
    // Three colours of three numbers fill places 0 to 8; the four single values follow at 9 to 12.
    for (const Vec3f& color : {material.getDiffuseColor(), material.getEmissiveColor(), material.getSpecularColor()})
        values.insert(values.end(), {color.x, color.y, color.z});
    values.insert(values.end(), {material.getShininess(), material.getAmbientIntensity(), material.getTransparency(),
                                 double(appearance.getMixMode())});
}

void takeValues(_3Appearance& appearance, const double* values)
{
    _3Material& material = *appearance.getMaterial();
    const auto colorAt = [&](size_t first) {
        return Vec3f(float(values[first]), float(values[first + 1]), float(values[first + 2]));
    };
    material.setDiffuseColor(colorAt(0));
    material.setEmissiveColor(colorAt(3));
    material.setSpecularColor(colorAt(6));
    material.setShininess(values[9]);
    material.setAmbientIntensity(values[10]);
    material.setTransparency(values[11]);
    appearance.setMixMode(uint32_t(values[12]));
}

} // namespace

// False for an object that is itself a `_3Object`, that has no `_3Object` as its aspect, or that
// hosts its aspect itself.
bool needsKeptMaterial(const Yx::Object& object)
{
    // A node of the model's own tree is saved with it, and so is the node that a mesh of the model holds in a field.
    const auto* aspect = dynamicCast<_3Object>(object.get3dAspect());
    return !isA<_3Object>(&object) && aspect && aspect->getHostContainer() != &object;
}

void keepMaterial(Yx::Object& object, _3Object& shown, bool onlyIfKept)
{
    const Yx::AllocMain lock;
    auto* kept = object.findAttribute<std::vector<double>>(MaterialAttrName);
    if (!kept && onlyIfKept)
        return;
    std::vector<double> values;
    for (const _3Appearance* appearance : drawnAppearances(shown))
        appendValues(values, *appearance);
    if (!kept) {
        object.addAttribute(MaterialAttrName, make<Yx::Attr<std::vector<double>>>());
        kept = object.findAttribute<std::vector<double>>(MaterialAttrName);
    }
    // An equal list is not set again, so keeping the same look twice makes no second change to the
    // object.
    if (kept && kept->get() != values)
        kept->setValue(values);
}

// `createFrom` calls this after `takeUpKeptTexture`, which can add appearances, so the nodes are
// counted as that step left them.
void takeUpKeptMaterial(const Yx::Object& object, _3Object& aspect)
{
    const Yx::AllocMain lock;
    const auto* kept = object.findAttribute<std::vector<double>>(MaterialAttrName);
    if (!kept)
        return;
    const std::vector<double> values = kept->get();
    const std::vector<_3Appearance*> appearances = drawnAppearances(aspect);
    // Only whole blocks are read: 30 numbers serve two nodes, since a third would need 39. Nodes
    // beyond that keep the look they were built with.
    for (size_t i = 0; i < appearances.size() && (i + 1) * ValuesPerNode <= values.size(); ++i)
        takeValues(*appearances[i], &values[i * ValuesPerNode]);
}

} // namespace Yx3d
