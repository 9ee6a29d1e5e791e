#pragma once

#include "storage/FormatContexts.h"
#include "storage/ModelStorage.h"
#include "view3d/material/_3TextureDescriptor.h"
#include "view3d/viewer/AllocScene.h"

#include <optional>

namespace Yx3d {

class _3DataPool;
class TextureFolder;

/// The 3D extension's share of a model file: an entry for the data pool, one that lists the textures, and one for each
/// texture's image. Runs on the thread that saves or loads.
class ModelFileHooks {
public:
    static constexpr const char* PoolEntry = "3dDataPool";
    static constexpr const char* PoolHeader = "3D data pool";
    static constexpr const char* TexturesEntry = "3dTextures";
    static constexpr const char* TexturesHeader = "3D texture list";

    ModelFileHooks(_3DataPool& pool, TextureFolder& textures) : m_pool(pool), m_textures(textures) {}

    /// In between, all views go on drawing but none changes its scene.
    void acquireSaveLocks();
    void releaseSaveLocks();

    /// Textures that nothing uses any more are dropped first.
    Result writeEntries(const Yx::ModelFileInfo& file, Yx::WriteContextBase& context);
    /// A file without these entries is a model without 3D data. The textures wait for `finishLoad`.
    Result readEntries(const Yx::ModelFileInfo& file, Yx::ReadContextBase& context);
    /// The textures that were read join the model's when the load is kept, and are forgotten in any case.
    Result finishLoad(const Yx::ModelFileInfo& file, bool kept);

private:
    Result writeImages(const String& file);
    Result readTextures(const Yx::ModelFileInfo& file, Yx::ReadContextBase& context);

    _3DataPool& m_pool;
    TextureFolder& m_textures;
    std::mutex m_saving; ///< Makes two threads that save the model take turns with `m_saveLock`.
    std::optional<AllocScene> m_saveLock;
    Yx::MutableObjectList<_3TextureDescriptor> m_readTextures; ///< From `readEntries` to `finishLoad`.
    /// The folder's identity as the file stores it, kept so that a save of what was read writes the same bytes.
    std::optional<Yx::Uuid> m_readFolderUuid;
};

} // namespace Yx3d
