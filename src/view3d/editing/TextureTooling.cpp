/*
 * Puts a texture and its coordinates on the drawing nodes at and below an object, and can undo it.
 * The constructor records what each node wears, what the shown objects keep and whether the model
 * was unmodified. An apply sets the texture, then the coordinates, and last stores the choice in
 * the shown objects; restore writes the record back. Both work under the locks of the views and
 * collect render blocks that outlive those locks. The coordinate buffers that saveOriginal stores
 * are read only in modes other than Object and Cube, so it has to run before such an apply.
 */
#include "view3d/editing/TextureTooling.h"

#include "Renderer3D/_3BufferItem.h"
#include "model/AllocMain.h"
#include "model/Models.h"
#include "model/Transform.h"
#include "view3d/material/Texture2dMapping.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3TextureDescriptor.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Geometry.h"
#include "view3d/scene/_3Models.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

#include <algorithm>

namespace Yx3d {
namespace {

/// A node that the tool dresses: one that draws, through a container that can hold an appearance.
bool isTexturable(const SmartPtr<_3Object>& node)
{
    return node->getNumRenderObjects() && node->getGeoContainer();
}

} // namespace

String textureNameFromPath(const String& path)
{
    const std::wstring_view text = path.view();
    // The colon covers a drive prefix: C:wood.png gives wood.png. A path that ends in a separator
    // gives an empty name.
    const size_t last = text.find_last_of(L"\\/:");
    return last == std::wstring_view::npos ? path : String(text.substr(last + 1));
}

TextureTooling::TextureTooling(SmartPtr<_3Object> object) : m_object(std::move(object))
{
    const Yx::AllocMain lock;
    for (const auto& node : m_object->collect<_3Object>()) {
        _3GeoContainer* container = node->getNumRenderObjects() ? node->getGeoContainer() : nullptr;
        if (!container)
            continue;
        _3Appearance* appearance = container->getAppearance();
        _3Geometry* geometry = node->getGeometry();
        // The texture is recorded beside its appearance because applyTexture changes an existing
        // appearance in place; the appearance alone would lead to the new texture.
        m_worn.push_back({.node = node,
                          .appearance = appearance,
                          .texture = appearance ? appearance->getTexture() : nullptr,
                          .geometry = geometry,
                          .coordinates = geometry ? geometry->getTexCoordBuffer(0) : nullptr,
                          .drawnMapping = drawnTextureMapping(*node)});
    }
    for (const auto& shown : shownObjects())
        m_keptUses.emplace_back(shown, keptTextureUseOf(*shown));
    const auto model = Yx::Models::theRoot();
    m_changes.remember(model.get(), model && !model->isModified());
}

TextureTooling::~TextureTooling() = default;

bool TextureTooling::saveOriginal()
{
    const Yx::AllocMain lock;
    for (const auto& node : m_object->collect<_3Object>()) {
        _3Geometry* geometry =
            node->getNumRenderObjects() && hasOwnCoordinateMapping(*node) ? node->getGeometry() : nullptr;
        // A repeated call replaces a stored buffer by the one that the geometry has at that
        // moment, and the earlier one is forgotten. A geometry without coordinates gets no entry.
        if (_3BufferItem* coordinates = geometry ? geometry->getTexCoordBuffer(0) : nullptr)
            m_originals[geometry] = coordinates;
    }
    return hasOriginals();
}

void TextureTooling::apply(_3Texture* texture, TextureCoordinateMode mode, const TextureToolParams& params)
{
    // Declared before the locks and so destroyed after them: the views resume only when the nodes
    // are complete and the locks are free.
    Blocks blocks;
    {
        // The views read the nodes while they draw, so their locks come first; the model lock comes with them.
        const AllocScene views(nullptr, AllocScene::getWriteContext());
        const auto model = Yx::Models::theRoot();
        // The two calls on m_changes enclose all that apply changes; restore relies on them to
        // tell the tool's own changes from others.
        m_changes.beforeOwnChange(model.get());
        applyTexture(texture, blocks);
        applyTextureCoordinates(mode, params, blocks);
        keepUse(texture, mode, params);
        m_changes.afterOwnChange(model.get());
    }
    // The views draw again as the blocks go, each once.
}

void TextureTooling::restore()
{
    Blocks blocks;
    {
        const AllocScene views(nullptr, AllocScene::getWriteContext());
        const auto model = Yx::Models::theRoot();
        // Asked before anything is put back, because the steps below change the nodes and objects
        // themselves.
        const bool onlyTheToolChanged = m_changes.onlyItChanged(model.get());
        for (const Worn& worn : m_worn) {
            _3GeoContainer* container = worn.node->getGeoContainer();
            if (!container)
                continue;
            // The appearance goes back before its texture. A node that had none loses the one that
            // applyTexture made for it.
            if (container->getAppearance() != worn.appearance)
                container->setAppearance(worn.appearance);
            if (worn.appearance)
                worn.appearance->setTexture(worn.texture.get());
            // The mapping comes before the recorded buffer, so that whatever it leaves in buffer 0
            // is replaced by what was there at the opening.
            if (worn.drawnMapping)
                worn.node->addDefaultTextureCoordinates(&*worn.drawnMapping);
            if (worn.geometry)
                worn.geometry->setTexCoordBuffer(worn.coordinates, 0);
            block(*worn.node, blocks);
        }
        for (const auto& [object, kept] : m_keptUses)
            restoreKeptTextureUse(*object, kept);
        // All is as it was when the tool was opened, so the model is as unchanged as it was then.
        if (onlyTheToolChanged)
            model->setModified(false);
    }
}

const _3Texture* TextureTooling::getWornTexture() const
{
    // Reads the record of the opening, so an apply does not change the answer; with several
    // textures the first node's wins.
    const auto wearing = std::ranges::find_if(m_worn, [](const Worn& worn) { return bool(worn.texture); });
    return wearing == m_worn.end() ? nullptr : wearing->texture.get();
}

std::optional<KeptMapping> TextureTooling::getKeptMapping() const
{
    // Asks each object afresh instead of using the recorded use, so an apply can show here; the
    // first object with a mapping decides.
    for (const auto& [object, kept] : m_keptUses) {
        if (auto mapping = keptTextureMapping(*object))
            return mapping;
    }
    return std::nullopt;
}

void TextureTooling::applyTexture(_3Texture* texture, Blocks& blocks)
{
    for (const auto& node : m_object->collect<_3Object>()) {
        _3GeoContainer* container = node->getNumRenderObjects() ? node->getGeoContainer() : nullptr;
        if (!container)
            continue;
        if (!container->getAppearance())
            container->setAppearance(make<_3Appearance>());
        container->getAppearance()->setTexture(texture);
        block(*node, blocks);
    }
}

void TextureTooling::applyTextureCoordinates(TextureCoordinateMode mode, const TextureToolParams& params,
                                             Blocks& blocks)
{
    // A scale of 0 would make every coordinate infinite: then the coordinates are left as they are.
    const std::optional<TextureMappingParams> usable = mappingOf(params);
    // The defaults only fill the cube's parameters; each use of the mapping below is guarded by
    // usable.
    const TextureMappingParams mapping = usable.value_or(TextureMappingParams());
    const auto cube = make<Texture2dCubeMapping>();
    cube->params = mapping;

    for (const auto& node : m_object->collect<_3Object>()) {
        if (!node->getNumRenderObjects())
            continue;
        _3Geometry* geometry = node->getGeometry();
        if (!geometry || !_3GeoContainer::isGeometryOfTexturedObject(geometry))
            continue;
        // Object mode gives default coordinates to all nodes, the other modes only to those
        // without a coordinate mapping of their own. Cube maps with the transformation gathered
        // along the parents. Otherwise the buffer from saveOriginal returns, which needs no
        // mapping and so works with a scale of 0 too; a geometry without an entry stays as it is.
        if (mode == TextureCoordinateMode::Object || !hasOwnCoordinateMapping(*node)) {
            if (usable)
                node->addDefaultTextureCoordinates(&mapping);
        } else if (mode == TextureCoordinateMode::Cube) {
            Yx::GatherTrafoOut gather;
            node->parentVisitor(gather);
            if (usable)
                setTextureCoordinates(*geometry, *cube, Mat4d<float>(gather.getTrafo()));
        } else if (const auto original = m_originals.find(geometry); original != m_originals.end()) {
            geometry->setTexCoordBuffer(original->second, 0);
        }
        block(*node, blocks);
    }
}

void TextureTooling::keepUse(const _3Texture* texture, TextureCoordinateMode mode,
                             const TextureToolParams& params) const
{
    const auto extension = _3Models::context();
    // The texture is kept by name; no texture, or one without a descriptor, is kept as an empty
    // name.
    const _3TextureDescriptor* descriptor = texture && extension ? extension->findTextureDescriptor(texture) : nullptr;
    const String name = descriptor ? descriptor->getName() : String();
    for (const auto& object : shownObjects())
        keepTextureUse(*object, name, mode, params);
}

bool TextureTooling::texturesSomething(_3Object& object)
{
    return std::ranges::any_of(object.collect<_3Object>(), isTexturable);
}

std::vector<SmartPtr<Yx::Object>> TextureTooling::shownObjects() const
{
    // A node inside an aspect, such as a pipe's shape below its placement, shows the object that its parent shows. A
    // shape that a file brought into the model is a node there itself, and a node of a view's own stands for nothing
    // else: each keeps what it wears, so that the tool opens on it again.
    std::vector<SmartPtr<Yx::Object>> objects;
    for (const auto& node : m_object->collect<_3Object>()) {
        if (!isTexturable(node))
            continue;
        SmartPtr<Yx::Object> shown = node->getCorrespondingYXObject();
        if (const auto parent = dynamicCast<_3Object>(node->retainParent()); !shown && parent)
            shown = parent->getCorrespondingYXObject();
        if (!shown)
            shown = node;
        // Two shapes under one placement can lead to the same object, which is listed once, in the
        // order of the walk.
        if (std::ranges::find(objects, shown) == objects.end())
            objects.push_back(shown);
    }
    return objects;
}

void TextureTooling::block(const _3Object& node, Blocks& blocks)
{
    _3ObjectList nodes = node.extractSharedObjects();
    nodes.emplace_back(const_cast<_3Object*>(&node));
    for (const auto& sharing : nodes) {
        OglViewer* viewer = sharing->findViewer();
        if (!viewer)
            continue;
        // The block comes before the update, so that the request falls while rendering is held
        // back. Several nodes in one view each add a block for it.
        blocks.push_back(std::make_unique<BlockRender>(viewer, true));
        viewer->update(true);
    }
}

} // namespace Yx3d
