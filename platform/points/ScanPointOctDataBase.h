#pragma once

#include "base/Mat4d.h"
#include "points/ChunkedOctree.h"
#include "points/legacy/OctreeBaseNode.h"

#include <map>
#include <set>

namespace Yx {

class OctreeLeaf;
class ScanDataInterf;

/// What one owner deletes of a database's points: a tree of a chunked octree, or the positions within the point data
/// of a legacy one's leaves (ascending).
struct DeletedPoints {
    using LeafPositions = std::map<const OctreeLeaf*, std::vector<uint32_t>>;

    SelectionTree chunked;
    LeafPositions legacy;

    bool isEmpty() const { return !chunked && legacy.empty(); }
};

/// The points of a whole project or of one scan, in a chunked (PC2) or a legacy octree, and where they stand.
/// The octree is fixed for life. Any thread may call anything.
class ScanPointOctDataBase : public BaseNode {
    KW_CLASS(ScanPointOctDataBase, BaseNode)
public:
    enum class Kind { Project = 1, Scan = 2 };
    using ScanId = uint64_t;

    ScanPointOctDataBase(Kind kind, std::shared_ptr<ChunkedOctree> octree);
    ScanPointOctDataBase(Kind kind, SmartPtr<OctreeBaseNode> legacyRoot);
    ~ScanPointOctDataBase() override;

    /// Another database on the same octree, not yet placed.
    SmartPtr<ScanPointOctDataBase> shareOctree(Kind kind) const;

    Kind getKind() const { return m_kind; }
    bool isSpatialScan() const { return m_kind == Kind::Scan; }
    bool isPC2() const { return m_octree != nullptr; }
    /// A database is made from a finished octree, so nobody ever has to wait for this.
    bool isStructureLoaded() const { return m_root != nullptr; }

    /// Of a chunked octree it gives only the box and the point count.
    OctreeBaseNode* getRootNode() const { return m_root; }

    /// These are null or empty in a legacy database.
    pc2_Octree* getPC2Octree() const { return m_octree ? &m_octree->records() : nullptr; }
    const std::shared_ptr<ChunkedOctree>& getChunkedOctree() const { return m_octree; }
    /// A few coarse boxes around the points, cheap enough to test in every frame.
    const std::vector<BoundingBoxTemplate<double>>& getPC2BoundingBoxes() const { return m_coarseBoxes; }

    /// What a legacy octree was built from, as PointSource::identity gives it, or empty when that is not known. A
    /// chunked octree carries its own. Set before the database is handed on.
    const std::string& getSourceIdentity() const { return m_sourceIdentity; }
    void setSourceIdentity(std::string identity) { m_sourceIdentity = std::move(identity); }

    /// From the database's frame to its scan's. This and the others are rigid, and the identity until they are set.
    Mat4d<float> getTrafo() const;
    void setTrafo(const Mat4d<float>& toScan);
    Mat4d<double> getTrafoToGlobal() const;
    void setTrafoToGlobal(const Mat4d<double>& toGlobal);
    /// From the database's frame to the model's. For a project in map coordinates it takes the large offset away.
    Mat4d<double> getConstructionTimeWorkspaceTrafoIn() const;
    Mat4d<double> getConstructionTimeWorkspaceTrafoOut() const;
    void setConstructionTimeWorkspaceTrafoIn(const Mat4d<double>& toModel);

    /// Of a scan's own database. With it, `getTrafoToGlobal` follows that scan.
    SmartPtr<ScanDataInterf> getSpatialScanInterface() const;
    void setSpatialScanInterface(SmartPtr<ScanDataInterf> scan);

    /// Of a project's database: the scan was part of it and has been taken out.
    bool isScanDeleted(ScanId scan) const;
    void setScanDeleted(ScanId scan, bool deleted);

    // Deleting points. Each owner (a deletion that can be undone, or the final deletions of the model file and of
    // direct edits, which have the owner Permanent) has a share; the database hides exactly their union. The shares
    // belong to the octree, so databases on one octree see the same.

    using ShareOwner = uint64_t;
    static constexpr ShareOwner Permanent = 0;
    /// One that no other share has had in this process.
    static ShareOwner newShareOwner();
    /// Replaces the owner's share.
    void setDeletedShare(ShareOwner owner, DeletedPoints share);
    void removeDeletedShare(ShareOwner owner);
    /// Adds to the permanent share.
    void addPermanentDeletion(const DeletedPoints& deleted);
    /// The union of all shares.
    DeletedPoints getDeletedPoints() const;
    /// Changes with each change of what is hidden.
    uint64_t getDeletionRevision() const;

private:
    struct Deletions;
    ScanPointOctDataBase(Kind kind, std::shared_ptr<ChunkedOctree> octree, std::shared_ptr<Deletions> deletions);
    ScanPointOctDataBase(Kind kind, SmartPtr<OctreeBaseNode> legacyRoot, std::shared_ptr<Deletions> deletions);
    void applyDeletions(const DeletedPoints::LeafPositions& changedLeaves);

    const Kind m_kind;
    const std::shared_ptr<ChunkedOctree> m_octree;
    const std::shared_ptr<Deletions> m_deletions;
    SmartPtr<OctreeBaseNode> m_root;
    std::vector<BoundingBoxTemplate<double>> m_coarseBoxes;
    std::string m_sourceIdentity;

    mutable std::mutex m_stateLock;
    Mat4d<float> m_toScan;
    Mat4d<double> m_toGlobal;
    Mat4d<double> m_toModel;
    SmartPtr<ScanDataInterf> m_scanInterface;
    std::set<ScanId> m_deletedScans;
};

/// The chunks of an octree as boxes with their point counts, fine enough to tell stray points from the cloud.
struct CollectBoundingBoxVisitor2 {
    std::vector<OctreeCell> cells;
    uint64_t totalPoints = 0;

    void run(const ChunkedOctree& octree) { cells = octree.cells(), totalPoints = octree.pointCount(); }
};

} // namespace Yx
