#pragma once

#include "points/ChunkedOctree.h"
#include "points/OctreeBuilder.h"

namespace Yx {

/// `$XDG_CACHE_HOME/yx3d`, or `~/.cache/yx3d`.
std::filesystem::path octreeCacheFolder();

/// A PointSource::identity for a file: its absolute path, its size, the time of its last change and the stamp that the
/// kernel gives each change of its inode.
std::string fileIdentity(const std::filesystem::path& path);

/// An identity made of file identities as they were before they carried the kernel's stamp, as the deletions that
/// older model files keep name their octrees.
std::string withoutChangeStamps(std::string_view identity);

/// Where the octree of `source` is cached.
std::filesystem::path octreeCachePath(const PointSource& source, LeafKind leaves);

/// The octree of `source`: from the cache if a sound one is there, else built now, and only then is progress reported.
/// Throws PointDataError and PointWorkCancelled.
std::shared_ptr<ChunkedOctree> openOctree(const PointSource& source, const OctreeOptions& options = {});

} // namespace Yx
