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

/// The identity with the fingerprint of each file's bytes added to the file's part, as octrees and the deletions kept
/// for them store it. Reads each file that this process has not fingerprinted yet.
std::string withFingerprints(std::string_view identity);

/// Whether a stored identity names the points of the current one: it is the same, or each file in it differs only in
/// the stamps that a chmod, a link or a copy that keeps the time changes, and its bytes have the stored fingerprint.
/// Only in that case is a file read.
bool sameFiles(std::string_view stored, std::string_view current);

/// Where the octree of `source` is cached.
std::filesystem::path octreeCachePath(const PointSource& source, LeafKind leaves);

/// The octree of `source`: from the cache if a sound one is there, else built now, and only then is progress reported.
/// Throws PointDataError and PointWorkCancelled.
std::shared_ptr<ChunkedOctree> openOctree(const PointSource& source, const OctreeOptions& options = {});

} // namespace Yx
