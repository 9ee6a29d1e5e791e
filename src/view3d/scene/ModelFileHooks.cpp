#include "view3d/scene/ModelFileHooks.h"

#include "model/ObjectNames.h"
#include "storage/ZipExtStream.h"
#include "view3d/material/_3Texture.h"
#include "view3d/scene/TextureFolder.h"
#include "view3d/scene/_3DataPool.h"

namespace Yx3d {
namespace {

Result unlessAbsent(Result read)
{
    return read == Result::CannotOpen ? Result::Ok : read;
}

/// The object of the tree that shows the node: the node, or the object that holds it in a field, as a mesh object
/// holds the node of its triangles.
const Yx::Object& shownObjectOf(const _3Object& node)
{
    const Yx::Object* shown = &node;
    while (const auto* holder = dynamicCast<Yx::Object>(shown->getHostContainer()))
        shown = holder;
    return *shown;
}

/// The objects that wear the texture, as the tree shows them: "Mesh", or "Wall", "Floor", "Door" and 2 more. Empty
/// for a texture that nothing wears.
std::string wearersOf(const _3Texture& texture)
{
    constexpr size_t MostNamed = 3;
    std::vector<const Yx::Object*> wearers;
    for (const auto& node : texture.extractSharedObjects()) {
        if (const Yx::Object* shown = &shownObjectOf(*node); std::ranges::find(wearers, shown) == wearers.end())
            wearers.push_back(shown);
    }
    const size_t named = std::min(wearers.size(), MostNamed);
    std::string text;
    for (size_t i = 0; i < named; ++i) {
        const bool last = i + 1 == named && named == wearers.size();
        text += (i == 0 ? "" : last ? " and " : ", ") + Yx::quotedName(*wearers[i]).utf8();
    }
    if (wearers.size() > named)
        text += " and " + std::to_string(wearers.size() - named) + " more";
    return text;
}

/// The sentence for a texture of the file that cannot be shown; `why` names its entry.
std::string unreadTexture(const _3TextureDescriptor& descriptor)
{
    const _3Texture* texture = descriptor.getTexture();
    const std::string wearers = texture ? wearersOf(*texture) : "";
    const std::string subject = wearers.empty() ? "A texture" : "The texture of " + wearers;
    return subject + " cannot be read: " + descriptor.getLoadFailure() + ".";
}

} // namespace

void ModelFileHooks::acquireSaveLocks()
{
    m_saving.lock();
    m_saveLock.emplace(nullptr, AllocScene::getReadContext());
}

void ModelFileHooks::releaseSaveLocks()
{
    m_saveLock.reset();
    m_saving.unlock();
}

Result ModelFileHooks::writeEntries(const Yx::ModelFileInfo& file, Yx::WriteContextBase& context)
{
    // The pool's entry stays empty: a shared container is written where the tree first uses it.
    Result result =
        Yx::ZipExtOStream(file.path, PoolEntry).write(PoolHeader, context, [](auto&) { return Result::Ok; });
    if (isSevere(result))
        return result;

    m_textures.removeUnused();
    const auto writeList = [&](Yx::ModelOutFormat& out) { return m_textures.folder()->writeTo(out); };
    result = Yx::ZipExtOStream(file.path, TexturesEntry).write(TexturesHeader, context, writeList);
    return isSevere(result) ? result : mergeResults(result, writeImages(String::fromPath(file.path)));
}

Result ModelFileHooks::writeImages(const String& file)
{
    Result result = Result::Ok;
    for (const auto& descriptor : m_textures.descriptors()) {
        // An image that was never asked for is still in the old file only.
        const _3Texture* texture = descriptor->getTexture();
        if (descriptor->isStoredInModel() && texture && !texture->getTextureHandle(0))
            descriptor->loadTexture();
        descriptor->setFileName(file);
        result = mergeResults(result, descriptor->saveTexture());
    }
    return result;
}

Result ModelFileHooks::readEntries(const Yx::ModelFileInfo& file, Yx::ReadContextBase& context)
{
    m_readTextures.clear();
    m_readFolderUuid.reset();
    const auto readPool = [&](Yx::ModelInFormat& in) { return m_pool.readFrom(in); };
    const Result pool = Yx::ZipExtIStream(file.path, PoolEntry).read(PoolHeader, context, readPool);
    // A pool out of range, also for what the load would unpack with it, ends the load, which is refused either way:
    // reading the texture list as well would take the sentence of that refusal away.
    if (pool == Result::CannotOpen || pool == Result::WrongFormat || pool == Result::NewerFile ||
        pool == Result::OutOfRange)
        return unlessAbsent(pool);

    const Result textures = unlessAbsent(readTextures(file, context));
    // What follows the end of the pool's entry is of no concern.
    const bool poolIsDamaged = isSevere(pool) && pool != Result::TrailingData;
    return poolIsDamaged && !isSevere(textures) ? pool : textures;
}

Result ModelFileHooks::readTextures(const Yx::ModelFileInfo& file, Yx::ReadContextBase& context)
{
    const auto stored = make<Yx::Transform>();
    const auto readList = [&](Yx::ModelInFormat& in) { return stored->readFrom(in); };
    const Result result = Yx::ZipExtIStream(file.path, TexturesEntry).read(TexturesHeader, context, readList);
    if (!isSevere(result) || result == Result::TrailingData) {
        m_readTextures = stored->collect<_3TextureDescriptor>(1, 1);
        m_readFolderUuid = stored->getUuid();
    }
    return result;
}

Result ModelFileHooks::finishLoad(const Yx::ModelFileInfo& file, bool kept)
{
    Result result = Result::Ok;
    if (const auto uuid = std::exchange(m_readFolderUuid, std::nullopt); uuid && kept)
        m_textures.folder()->setUuid(*uuid);
    for (const auto& descriptor : std::exchange(m_readTextures, {})) {
        if (!kept)
            continue;
        const Result adopted = m_textures.adopt(*descriptor, String::fromPath(file.path), file.loadTexturesAtOnce);
        if (adopted != Result::Ok && !descriptor->getLoadFailure().empty())
            file.shortfalls.push_back(unreadTexture(*descriptor));
        result = mergeResults(result, adopted);
    }
    return result;
}

} // namespace Yx3d
