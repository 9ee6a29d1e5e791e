/*
 * Edits the materials of an object's nodes through copies that the nodes wear meanwhile. Four
 * lists run in parallel by index: the nodes, the appearances they had, the values at the opening,
 * and the copies. A change goes from the controls into a working appearance, from there into the
 * copies and, unless the material is local, on into the former appearances, after which the views
 * concerned redraw. Where both locks are needed, the scene lock is taken before the model lock, so
 * functions that take locks themselves are called only after a held model lock has been released.
 */
#include "view3d/editing/MaterialEditing.h"

#include "Renderer3D/RenderModes.h"
#include "model/AllocMain.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Root.h"
#include "view3d/shapes/KeptMaterial.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace Yx3d {
namespace {

constexpr double MaxShininess = 128;
constexpr uint32_t TransparencyByte = 0xFF;

/// The colour that the dialog's swatch `color` stands for: diffuse, emissive or specular.
Vec3f colorOf(const _3Material& material, int color)
{
    switch (color) {
    case 0: return material.getDiffuseColor();
    case 1: return material.getEmissiveColor();
    default: return material.getSpecularColor();
    }
}

void setColorOf(_3Material& material, int color, const Vec3f& value)
{
    switch (color) {
    case 0: material.setDiffuseColor(value, {}); break;
    case 1: material.setEmissiveColor(value, {}); break;
    default: material.setSpecularColor(value, {}); break;
    }
}

/// The renderer blends with the material's transparency, which keeps it as the user typed it; the mix mode's byte
/// holds it to a 255th, for an appearance without a material.
void setTransparency(_3Appearance& appearance, uint32_t mixMode, double transparency)
{
    appearance.setMixMode(mixMode);
    if (_3Material* material = appearance.getMaterial())
        material->setTransparency(mixMode == MixMode::Copy ? 0.0 : transparency);
}

/// A percentage as the fraction that it reads as: 30 is 0.3, where 30 * 0.01 is not.
double fractionOf(int percent)
{
    return percent / 100.0;
}

} // namespace

MaterialEditing::MaterialEditing(SmartPtr<_3Object> object) : m_object(std::move(object))
{
    {
        const Yx::AllocMain lock;
        // Two nodes that share an appearance give two entries, so each gets a copy of its own
        // while m_shared holds the same appearance twice.
        for (const auto& node : m_object->collect<_3Object>()) {
            const _3GeoContainer* container = node->getGeoContainer();
            if (_3Appearance* appearance = container ? container->getAppearance() : nullptr) {
                m_shared.emplace_back(appearance);
                m_nodes.push_back(node);
            }
        }
        for (const auto& appearance : m_shared) {
            m_initial.push_back(copyOf(*appearance));
            m_edited.push_back(copyOf(*appearance));
        }
    }
    // Outside the block above, since giveToNodes takes the scene lock before the model lock;
    // calling it with the model lock held would reverse that order and could deadlock.
    giveToNodes(m_edited);

    // With several nodes the work starts neutral: 0 for ambient intensity and shininess adds
    // nothing, and no colour is known, so none reaches the copies until one is picked.
    m_work = make<_3Appearance>();
    const auto material = make<_3Material>();
    material->setAmbientIntensity(0);
    material->setShininess(0);
    m_work->setMaterial(material);
    // A single node's values fill the work, so a value that the user leaves alone is written back
    // unchanged.
    if (isSingle()) {
        const Yx::AllocMain lock;
        copyValues(*m_work, *m_edited.front());
        m_known.fill(true);
    }
}

MaterialEditing::~MaterialEditing()
{
    bool giveBack = false;
    {
        const Yx::AllocMain lock;
        // The former appearances return only when no copy was written or when the lists compare
        // equal. Copies that still differ, as after a local change, stay on the nodes.
        giveBack = !m_copiesWritten || haveSameValues(m_edited, m_shared);
    }
    if (giveBack)
        giveToNodes(m_shared);
}

std::optional<Rgb8> MaterialEditing::getSwatch(Value color) const
{
    // A known colour still has no swatch until showWorkColors or pickColor has filled it.
    return m_known[color] ? m_swatches[color] : std::nullopt;
}

void MaterialEditing::showWorkColors()
{
    const Yx::AllocMain lock;
    for (int color = 0; color < ColorCount; ++color) {
        if (!m_known[color])
            continue;
        const Vec3f value = colorOf(*m_work->getMaterial(), color);
        m_swatches[color] = Rgb8{toByte(value.x), toByte(value.y), toByte(value.z)};
    }
}

Rgb8 MaterialEditing::getStartColor(Value color)
{
    return color == Diffuse ? Rgb8{204, 204, 204} : Rgb8{0, 0, 0};
}

bool MaterialEditing::pickColor(Value color, Rgb8 chosen)
{
    // A first pick marks the colour as changed and known even if it equals the start colour:
    // choosing (204, 204, 204) for Diffuse returns false, yet the next apply can take it.
    if (!m_swatches[color]) {
        m_swatches[color] = getStartColor(color);
        m_changed[color] = m_known[color] = true;
    }
    if (*m_swatches[color] == chosen)
        return false;
    m_swatches[color] = chosen;
    m_changed[color] = m_known[color] = true;
    return true;
}

int MaterialEditing::getShownShininess() const
{
    const Yx::AllocMain lock;
    // 12.7 shows as 12 and 200 as 128, but the work keeps the exact number until apply takes the
    // value of the control.
    return int(std::min(std::trunc(m_work->getMaterial()->getShininess()), MaxShininess));
}

int MaterialEditing::getShownTransparencyPercent() const
{
    return toPercent(m_work->getMixMode());
}

int MaterialEditing::getShownAmbientPercent() const
{
    const Yx::AllocMain lock;
    // Rounded and not cut off: 0.29 * 100 is slightly below 29 in floating point and would show as
    // 28.
    return int(std::lround(m_work->getMaterial()->getAmbientIntensity() * 100));
}

MaterialApplyMode MaterialEditing::modeOf(const Controls& controls, Value value) const
{
    return controls.modesShown ? controls.modes[value] : MaterialApplyMode::Replace;
}

bool MaterialEditing::apply(const Controls& controls)
{
    bool taken = false;
    // Says whether a value goes into the work now and, if so, clears its mark. Add is taken at
    // each apply, changed or not, so applying twice adds twice; DontApply leaves the mark set, so
    // the change waits until the mode lets it through.
    const auto takes = [&](Value value) {
        const MaterialApplyMode mode = modeOf(controls, value);
        if (mode == MaterialApplyMode::DontApply || !(m_changed[value] || mode == MaterialApplyMode::Add))
            return false;
        m_changed[value] = false;
        return taken = true;
    };
    bool changedCopies = false;
    {
        const Yx::AllocMain lock;
        _3Material& material = *m_work->getMaterial();
        for (int color = 0; color < ColorCount; ++color) {
            if (takes(Value(color)) && m_swatches[color])
                setColorOf(material, color, fromBytes(*m_swatches[color]));
        }
        if (takes(Shininess))
            material.setShininess(controls.shininess);
        if (takes(Transparency))
            setTransparency(*m_work, fromPercent(controls.transparencyPercent),
                            fractionOf(controls.transparencyPercent));
        if (takes(Ambient))
            material.setAmbientIntensity(fractionOf(controls.ambientPercent));
        if (taken)
            changedCopies = applyWorkToCopies(controls);
    }
    if (changedCopies)
        keepInModel(false);
    // Even when nothing is taken there may be work left: after local applies and a switch to not
    // local, the copies hold changes that the former appearances lack, and updateViews carries
    // them over.
    if (changedCopies || (!taken && !m_localMaterial && !haveSameValues(m_edited, m_shared)))
        updateViews(false);
    return taken;
}

// Gives the work to each copy that has a material; the caller holds the model lock. Once one value
// is taken, all whose mode is not DontApply are written, changed or not, except colours that are
// not known yet. Returns whether a copy was written.
bool MaterialEditing::applyWorkToCopies(const Controls& controls)
{
    const _3Material& work = *m_work->getMaterial();
    bool written = false;
    for (const auto& copy : m_edited) {
        _3Material* material = copy->getMaterial();
        if (!material)
            continue;
        for (int color = 0; color < ColorCount; ++color) {
            const MaterialApplyMode mode = modeOf(controls, Value(color));
            if (!m_known[color] || mode == MaterialApplyMode::DontApply)
                continue;
            Vec3f value = colorOf(work, color);
            if (mode == MaterialApplyMode::Add) {
                // Each component stops at 1: 0.8 and 0.5 give 1.0, not 1.3.
                const Vec3f own = colorOf(*material, color);
                value = {std::min(value.x + own.x, 1.0f), std::min(value.y + own.y, 1.0f),
                         std::min(value.z + own.z, 1.0f)};
            }
            setColorOf(*material, color, value);
            written = true;
        }
        // A sum is held in the range; a value replaced is taken as it is, which keeps one beyond the range that
        // the node had from its file while another value changes.
        if (const MaterialApplyMode mode = modeOf(controls, Shininess); mode != MaterialApplyMode::DontApply) {
            material->setShininess(mode == MaterialApplyMode::Add
                                       ? std::min(work.getShininess() + material->getShininess(), MaxShininess)
                                       : work.getShininess());
            written = true;
        }
        if (const MaterialApplyMode mode = modeOf(controls, Ambient); mode != MaterialApplyMode::DontApply) {
            material->setAmbientIntensity(
                mode == MaterialApplyMode::Add
                    ? std::min(work.getAmbientIntensity() + material->getAmbientIntensity(), 1.0)
                    : work.getAmbientIntensity());
            written = true;
        }
        if (const MaterialApplyMode mode = modeOf(controls, Transparency); mode != MaterialApplyMode::DontApply) {
            uint32_t mixMode = m_work->getMixMode();
            double transparency = work.getTransparency();
            // A sum is no value that was typed: it is made of the bytes, as the mix mode holds it.
            if (mode == MaterialApplyMode::Add) {
                // The bytes 64 and 128 give 192, a transparency of about 0.753; 200 and 100 stop
                // at 255. A sum of 0 becomes Copy and not Alpha with an empty byte.
                const uint32_t sum = (copy->getMixMode() & TransparencyByte) + (mixMode & TransparencyByte);
                mixMode = sum == 0 ? MixMode::Copy : MixMode::Alpha | std::min(sum, TransparencyByte);
                transparency = (mixMode & TransparencyByte) / 255.0;
            }
            setTransparency(*copy, mixMode, transparency);
            written = true;
        }
    }
    // Stays set for good, even after restoreInitial; the destructor then goes by the comparison of
    // values.
    m_copiesWritten = m_copiesWritten || written;
    return written;
}

void MaterialEditing::restoreInitial()
{
    {
        const Yx::AllocMain lock;
        copyValues(m_shared, m_initial);
        copyValues(m_edited, m_initial);
        // A single node's work follows its copy, or the next apply would write the undone values
        // again.
        if (isSingle()) {
            copyValues(*m_work, *m_edited.front());
        } else {
            m_work->setMixMode(MixMode::Copy);
            m_work->getMaterial()->setAmbientIntensity(0);
            m_work->getMaterial()->setShininess(0);
        }
    }
    keepInModel(true);
    // Forced, because the former appearances were reset as well: other nodes that share them must
    // be drawn again even while the material is local.
    updateViews(true);
}

void MaterialEditing::keepInModel(bool onlyIfKept) const
{
    // Keyed by object, so one shown by several nodes is kept once, with the first of them. The
    // pointers hold objects and nodes alive after the lock is released.
    std::map<SmartPtr<Yx::Object>, SmartPtr<_3Object>> shownBy;
    {
        const Yx::AllocMain lock;
        for (const auto& node : m_nodes) {
            // A node inside an aspect, such as a pipe's shape below its placement, shows what its parent shows.
            SmartPtr<_3Object> shown = node;
            SmartPtr<Yx::Object> object = node->getCorrespondingYXObject();
            if (const auto parent = dynamicCast<_3Object>(node->retainParent()); !object && parent) {
                object = parent->getCorrespondingYXObject();
                shown = parent;
            }
            if (object && needsKeptMaterial(*object))
                shownBy.emplace(object, shown);
        }
    }
    for (const auto& [object, shown] : shownBy)
        keepMaterial(*object, *shown, onlyIfKept);
}

void MaterialEditing::updateViews(bool force)
{
    std::vector<SmartPtr<OglViewer>> viewers;
    const auto addViewsOfUsers = [&](const Appearances& appearances) {
        for (const auto& appearance : appearances) {
            for (const auto& user : appearance->extractSharedObjects()) {
                const _3Root* root = user->getVisibleFlg() ? user->find3Root() : nullptr;
                if (root && root->getViewer() &&
                    std::ranges::count(viewers, SmartPtr<OglViewer>(root->getViewer())) == 0)
                    viewers.emplace_back(root->getViewer());
            }
        }
    };
    {
        // The views are gathered under the lock, each once, and updated after it. Users of the
        // former appearances join only when those appearances are written, which can reach nodes
        // outside the edited object.
        const Yx::AllocMain lock;
        addViewsOfUsers(m_edited);
        if (!m_localMaterial || force) {
            copyValues(m_shared, m_edited);
            addViewsOfUsers(m_shared);
        }
    }
    for (const auto& viewer : viewers)
        viewer->update(true);
}

void MaterialEditing::giveToNodes(const Appearances& appearances)
{
    const auto give = [&] {
        // The nodes wear the copies that are edited while the dialog is open, and then what they wore before or
        // what was applied, whose own changes mark the model.
        const Yx::FieldSwapsUnmarked swaps;
        for (size_t i = 0; i < m_nodes.size() && i < appearances.size(); ++i) {
            if (_3GeoContainer* container = m_nodes[i]->getGeoContainer())
                container->setAppearance(appearances[i]);
        }
    };
    const SmartPtr<OglViewer> viewer = m_object->retainViewer();
    bool inScene = false;
    {
        // A short lock for the lookup alone, because the scene lock must come first if the object
        // is in a scene. Outside a scene no view draws the nodes, and the model lock is enough.
        const Yx::AllocMain lock;
        inScene = m_object->find3Root() != nullptr;
        if (!inScene)
            give();
    }
    // A node in a scene that no view shows keeps what it has.
    if (inScene && viewer && !appearances.empty()) {
        const AllocScene scene(viewer.get(), AllocScene::getReadContext());
        const Yx::AllocMain lock;
        give();
    }
}

SmartPtr<_3Appearance> MaterialEditing::copyOf(const _3Appearance& source)
{
    auto copy = make<_3Appearance>();
    // A copy of an appearance without a material has none either, so that the two can still compare equal.
    if (source.getMaterial())
        copy->setMaterial(make<_3Material>());
    copyValues(*copy, source);
    return copy;
}

// Without a material on either side the target ends with none. A texture transform is set only if
// the source has one; otherwise the target keeps its own.
void MaterialEditing::copyValues(_3Appearance& target, const _3Appearance& source)
{
    target.setMixMode(source.getMixMode());
    target.setZBufMode(source.getZBufMode());
    _3Material* to = target.getMaterial();
    const _3Material* from = source.getMaterial();
    if (to && from) {
        to->setDiffuseColor(from->getDiffuseColor());
        to->setSpecularColor(from->getSpecularColor());
        to->setEmissiveColor(from->getEmissiveColor());
        to->setShininess(from->getShininess());
        to->setAmbientIntensity(from->getAmbientIntensity());
        to->setTransparency(from->getTransparency());
    } else {
        target.setMaterial(nullptr);
    }
    target.setTexture(source.getTexture());
    if (_3Transform* textureTransform = source.getTextureTransform())
        target.setTextureTransform(textureTransform);
}

void MaterialEditing::copyValues(const Appearances& target, const Appearances& source)
{
    for (size_t i = 0; i < target.size() && i < source.size(); ++i)
        copyValues(*target[i], *source[i]);
}

// The numbers are compared exactly, which holds up because copyValues passes them on without a
// trip through bytes or percentages. Two empty lists count as the same.
bool MaterialEditing::haveSameValues(const Appearances& a, const Appearances& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const _3Material* first = a[i] ? a[i]->getMaterial() : nullptr;
        const _3Material* second = b[i] ? b[i]->getMaterial() : nullptr;
        if (!first || !second || a[i]->getMixMode() != b[i]->getMixMode() ||
            first->getDiffuseColor() != second->getDiffuseColor() ||
            first->getSpecularColor() != second->getSpecularColor() ||
            first->getEmissiveColor() != second->getEmissiveColor() ||
            first->getShininess() != second->getShininess() ||
            first->getAmbientIntensity() != second->getAmbientIntensity())
            return false;
    }
    return true;
}

// Cuts off rather than rounds: 0.5 gives 127, and 1.0 gives 255.
uint8_t MaterialEditing::toByte(float component)
{
    return uint8_t(int(component * 255) & 0xFF);
}

Vec3f MaterialEditing::fromBytes(Rgb8 color)
{
    constexpr float PerByte = 1.0f / 255;
    return {color.r * PerByte, color.g * PerByte, color.b * PerByte};
}

int MaterialEditing::toPercent(uint32_t mixMode)
{
    // Only the low byte counts: 128 gives 50 and 255 gives 100. The fraction is cut off, so 254
    // gives 99.
    return std::min(int((mixMode & TransparencyByte) * 100 / 255.0), 100);
}

uint32_t MaterialEditing::fromPercent(int percent)
{
    return percent < 1 ? MixMode::Copy : _3Appearance::getMixMode(percent * 0.01);
}

} // namespace Yx3d
