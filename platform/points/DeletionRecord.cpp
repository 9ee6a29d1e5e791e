// A tree is written depth first: for each node its child mask, its flags and its cell mask, then its children. A
// legacy octree's deletions are, for each leaf with some, its index among the leaves and its deleted positions.

#include "points/DeletionRecord.h"

#include "points/OctreeCache.h"
#include "points/legacy/OctreeLeaf.h"

#include <deque>
#include <memory_resource>

namespace Yx {

namespace {

constexpr std::byte ChunkedTag{'C'}, LegacyTag{'L'};

class Writer {
public:
    void byte(uint8_t value) { bytes.push_back(std::byte(value)); }
    void number(uint64_t value)
    {
        for (int i = 0; i < 8; ++i)
            byte(uint8_t(value >> 8 * i));
    }
    void tree(const selection_tree_node& node)
    {
        byte(node.childMask), byte(node.flags), byte(node.cellMask);
        for (unsigned octant = 0; octant < 8; ++octant) {
            if (node.childMask >> octant & 1)
                tree(*node.child(octant));
        }
    }

    std::vector<std::byte> bytes;
};

class Reader {
public:
    explicit Reader(std::span<const std::byte> bytes) : m_bytes(bytes) {}

    uint8_t byte()
    {
        if (m_next >= m_bytes.size())
            throw PointDataError("The record of deleted points ends too early.");
        return uint8_t(m_bytes[m_next++]);
    }
    uint64_t number()
    {
        uint64_t value = 0;
        for (int i = 0; i < 8; ++i)
            value |= uint64_t(byte()) << 8 * i;
        return value;
    }
    bool atEnd() const { return m_next == m_bytes.size(); }

    struct Storage {
        std::pmr::monotonic_buffer_resource arena;
        selection_tree_node root;
    };

    selection_tree_node tree(Storage& storage, unsigned depth)
    {
        if (depth > OctreeFormat::MaxDepth + 1)
            throw PointDataError("The record of deleted points is nested too deeply.");
        selection_tree_node node{.childMask = byte(), .flags = byte(), .cellMask = byte()};
        if (node.flags & ~selection_tree_node::Unselected)
            throw PointDataError("The record of deleted points has an unknown flag.");
        if (node.childMask == 0)
            return node;
        std::pmr::polymorphic_allocator<selection_tree_node> allocator(&storage.arena);
        auto* children = allocator.allocate(std::popcount(node.childMask));
        for (int i = 0; i < std::popcount(node.childMask); ++i)
            std::construct_at(children + i, tree(storage, depth + 1));
        node.children = children;
        return node;
    }

private:
    std::span<const std::byte> m_bytes;
    size_t m_next = 0;
};

std::vector<OctreeLeaf*> leavesOf(const ScanPointOctDataBase& dataBase)
{
    std::vector<OctreeLeaf*> leaves;
    if (OctreeBaseNode* root = dataBase.getRootNode())
        root->collectLeaves(leaves);
    return leaves;
}

/// What names a legacy octree apart from the files that it was built from; older records hold this alone.
std::string legacyShapeOf(const ScanPointOctDataBase& dataBase)
{
    const OctreeBaseNode* root = dataBase.getRootNode();
    return "legacy octree of " + std::to_string(leavesOf(dataBase).size()) + " leaves and " +
           std::to_string(root ? root->getNumPoints() : 0) + " points";
}

constexpr std::string_view LegacySourceMark = " of\n";

/// Whether a record made for `recorded` serves the octree of `current`. Older records name a chunked octree's files
/// by their size and time alone, and a legacy octree by its shape alone.
bool sameOctree(std::string_view recorded, const std::string& current, const ScanPointOctDataBase& dataBase)
{
    return sameFiles(recorded, current) || recorded == withoutChangeStamps(current) ||
           (!dataBase.isPC2() && recorded == legacyShapeOf(dataBase));
}

} // namespace

std::string DeletionRecord::identityOf(const ScanPointOctDataBase& dataBase)
{
    if (dataBase.isPC2())
        return dataBase.getChunkedOctree()->identity();
    const std::string& source = dataBase.getSourceIdentity();
    return source.empty() ? legacyShapeOf(dataBase) : legacyShapeOf(dataBase) + std::string(LegacySourceMark) + source;
}

DeletionRecord DeletionRecord::of(const ScanPointOctDataBase& dataBase)
{
    const DeletedPoints deleted = dataBase.getDeletedPoints();
    DeletionRecord record{identityOf(dataBase), {}};
    if (deleted.isEmpty())
        return record;
    // A legacy octree is built each time that it is opened; its files are read for their fingerprints only once
    // something of them is deleted, and then once in a process.
    if (!dataBase.isPC2())
        record.identity = withFingerprints(record.identity);
    Writer out;
    if (dataBase.isPC2()) {
        out.bytes.push_back(ChunkedTag);
        out.tree(*deleted.chunked);
    } else {
        out.bytes.push_back(LegacyTag);
        const auto leaves = leavesOf(dataBase);
        out.number(deleted.legacy.size());
        for (size_t index = 0; index < leaves.size(); ++index) {
            const auto found = deleted.legacy.find(leaves[index]);
            if (found == deleted.legacy.end())
                continue;
            out.number(index);
            out.number(found->second.size());
            for (const uint32_t position : found->second)
                out.number(position);
        }
    }
    record.bytes = std::move(out.bytes);
    return record;
}

void DeletionRecord::applyTo(ScanPointOctDataBase& dataBase) const
{
    if (!sameOctree(identity, identityOf(dataBase), dataBase))
        throw PointDataError("The points have changed since the deletions were saved, so all of them are shown.");
    if (bytes.empty())
        return;
    Reader in(bytes);
    DeletedPoints deleted;
    const uint8_t tag = in.byte();
    if (tag == uint8_t(ChunkedTag) && dataBase.isPC2()) {
        auto storage = std::make_shared<Reader::Storage>();
        storage->root = in.tree(*storage, 0);
        deleted.chunked = SelectionTree(storage, &storage->root);
    } else if (tag == uint8_t(LegacyTag) && !dataBase.isPC2()) {
        const auto leaves = leavesOf(dataBase);
        for (uint64_t count = in.number(); count > 0; --count) {
            const uint64_t index = in.number();
            if (index >= leaves.size())
                throw PointDataError("The record of deleted points names a leaf that does not exist.");
            std::vector<uint32_t>& positions = deleted.legacy[leaves[index]];
            const uint64_t numPoints = leaves[index]->getNumPoints();
            for (uint64_t left = in.number(); left > 0; --left) {
                const uint64_t position = in.number();
                if (position >= numPoints || (!positions.empty() && position <= positions.back()))
                    throw PointDataError("The record of deleted points names a point that does not exist.");
                positions.push_back(uint32_t(position));
            }
        }
    } else {
        throw PointDataError("The record of deleted points is of another kind of octree.");
    }
    if (!in.atEnd())
        throw PointDataError("The record of deleted points goes on after its end.");
    dataBase.addPermanentDeletion(deleted);
}

} // namespace Yx
