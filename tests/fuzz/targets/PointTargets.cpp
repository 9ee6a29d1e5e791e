/*
 * Reads scans, point clouds and octree cache files, and uses the points to the full. The shared
 * run() counts a PointDataError as a proper refusal and lets any other exception through as a
 * finding. Scans and clouds are also built into octrees, whose files are then opened and worked
 * like a cache file from the input. Errors in those files are turned into another type on the way,
 * because the program wrote them itself.
 */
#include "fuzz/targets/Target.h"

#include "points/ChunkedSelection.h"
#include "points/PlyFile.h"
#include "points/ScanPointOctDataBase.h"
#include "points/legacy/LegacyOctreeBuilder.h"
#include "points/scan/PtSetObject.h"
#include "points/scan/Ptx.h"
#include "storage/Files.h"
#include "support/MemoryCloud.h"

#include <cstring>

namespace Fuzz {
namespace {

using namespace Yx;
using namespace OctreeFormat;

// Takes an octree through loading, hiding, reading and eviction. The points with x below the
// centre are hidden first, so that reading runs over a partly hidden octree; a point exactly at
// the centre stays visible. The second complete load has to bring back the levels just evicted.
void useWholly(const std::shared_ptr<ChunkedOctree>& octree)
{
    make<ScanPointOctDataBase>(ScanPointOctDataBase::Kind::Scan, octree);
    loadCompletely(*octree);
    const Vec3d<double> center = octree->bounds().getCenter();
    octree->setHidden(selectPoints(*octree, {[&](const Vec3d<double>& point) { return point.x < center.x; }}));
    octree->readPoints([](auto) {});
    for (size_t chunk = 0; chunk < octree->chunkCount(); ++chunk)
        octree->evictFinestLevel(chunk);
    loadCompletely(*octree);
}

class PointTarget : public Target {
public:
    bool run(std::string_view input) override
    {
        try {
            read(input);
            return true;
        } catch (const PointDataError&) {
            return false;
        }
    }

protected:
    // Throws PointDataError to refuse the input; returning normally means that it was accepted.
    virtual void read(std::string_view input) = 0;

    /// The points may be refused, but the file that the builder makes of them may not.
    void buildOctrees(const PointSource& points) const
    {
        if (!std::isfinite(buildLegacyOctree({{{&points}}})->getNodeSize()))
            throw std::logic_error("The legacy octree has no finite size.");
        for (LeafKind leaves : {LeafKind::Solid, LeafKind::OctantPath}) {
            buildOctreeFile(points, m_folder / "octree", {.leaves = leaves});
            try {
                // An error here is thrown on as logic_error, since run() would take a
                // PointDataError for a refused input. The building above stays outside the try, so
                // it can still refuse the points. The octree is passed as a temporary, so none is
                // held here when the next round writes the same file.
                useWholly(ChunkedOctree::open(m_folder / "octree"));
            } catch (const PointDataError& error) {
                throw std::logic_error(error.what());
            }
        }
    }
};

class PtxTarget : public PointTarget {
    std::vector<std::string> seeds() override
    {
        // Map coordinates with exponents and CRLF line ends. At 5400000 neighbouring floats are
        // 0.5 apart, so such points need doubles or an offset. The text joined to itself makes a
        // file of two scans.
        const std::string onTheMap =
            "1\r\n2\r\n5e5 54e5 3\r\n0 1 0\r\n-1 0 0\r\n0 0 1\r\n1 0 0 0\r\n0 1 0 0\r\n0 0 1 0\r\n"
            "0 0 0 1\r\n500001 5400000 4 0.1\r\n500001 5400000 2 0.9\r\n";
        return {std::string(SoundPtx), onTheMap, onTheMap + onTheMap};
    }

    void read(std::string_view input) override
    {
        const ScanSources scans = openPtx(m_folder.write("scan.ptx", input));
        for (const auto& scan : scans) {
            const auto grid = make<ScanDataXYZ>(scan);
            const auto owner = make<PtSetObject>();
            owner->setPointSet(grid);
            owner->load();
            // The result is dropped: the conversion of the first cell to a direction and back only
            // has to run without throwing.
            grid->directionToCell(grid->cellToDirection({}));
        }
        buildOctrees(ScanPointSource(scans, {}));
    }
};

class PlyTarget : public PointTarget {
    std::vector<std::string> seeds() override
    {
        using namespace std::string_literals;
        writeBinaryPly(MemoryCloud().addWall({}, {1, 0, 0}, {0, 1, 1}, 2, {}), m_folder / "seed", PlyPrecision::Double);
        // Puts a list element before the vertices and another list between x and y, so a reader
        // has to skip data of varying length. In the ASCII seed, "1 2 0 0 2 3" is x = 1, a list of
        // two zeros, y = 2 and z = 3.
        const std::string elements = " 1.0\ncomment lists\nelement face 1\nproperty list uchar short corners\n"
                                     "element vertex 1\nproperty char x\nproperty list int8 uint8 extra\n"
                                     "property ushort y\nproperty float z\nend_header\n";
        // The last literal needs its s suffix: it contains null characters, and as a plain C
        // string it would end at the first.
        return {std::string(SoundPly), *readFile(m_folder / "seed"),
                "ply\nformat ascii" + elements + "1 7\n1 2 0 0 2 3\n",
                "ply\nformat binary_big_endian" + elements + "\1\0\7\1\1\0\0\2\x40\0\0\0"s};
    }

    void read(std::string_view input) override { buildOctrees(PlySource(m_folder.write("cloud.ply", input))); }
};

/// An input is a cache file whose size and checksums are put right first.
class OctreeTarget : public PointTarget {
    std::vector<std::string> seeds() override
    {
        std::vector<std::string> files;
        // Three sizes with both kinds of leaves give six seeds.
        for (int side : {0, 1, 4}) {
            const auto cloud = MemoryCloud().addWall({}, {0.01, 0, 0}, {0, 0.3, 0.1}, side, {});
            for (LeafKind leaves : {LeafKind::Solid, LeafKind::OctantPath}) {
                buildOctreeFile(cloud, m_folder / "seed", {.leaves = leaves});
                files.push_back(*readFile(m_folder / "seed"));
            }
        }
        return files;
    }

    void read(std::string_view input) override
    {
        std::string file(input);
        // A shorter input goes to the reader as it is, because edit() would copy a whole header
        // from beyond its end.
        if (file.size() >= sizeof(Header))
            seal(std::as_writable_bytes(std::span(file)));
        useWholly(ChunkedOctree::open(m_folder.write("octree", file)));
    }

    // Works on a copy, as the bytes need not be aligned for the record. The span must hold at
    // least one whole record.
    template <class Record>
    static void edit(std::span<std::byte> bytes, const auto& change)
    {
        Record record;
        std::memcpy(&record, bytes.data(), sizeof record);
        change(record);
        std::memcpy(bytes.data(), &record, sizeof record);
    }

    // Without this, nearly every changed byte would be stopped by a checksum and the code behind
    // it hardly reached. The order goes from the inside out: the directory's entries first, then
    // the directory that contains them, and the header last.
    static void seal(std::span<std::byte> file)
    {
        // Clamps extents that the input has made too large. In a file of 100 bytes, offset 90 with
        // 50 bytes gives the last 10, and offset 500 gives an empty block.
        const auto blockOf = [&](const Extent& extent) {
            const auto rest = file.subspan(std::min(extent.offset, file.size()));
            return rest.first(std::min(extent.bytes, rest.size()));
        };
        const auto sealBlock = [&](Extent& extent) { extent.checksum = checksumOf(blockOf(extent)); };
        edit<Header>(file, [&](Header& header) {
            // Stops when less than a whole entry is left, so a directory cut short is sealed as
            // far as it goes.
            for (auto rest = blockOf(header.chunkDirectory); rest.size() >= sizeof(Extent);
                 rest = rest.subspan(sizeof(Extent)))
                edit<Extent>(rest, sealBlock);
            std::ranges::for_each(header.topLevels, sealBlock);
            sealBlock(header.identity);
            sealBlock(header.chunkDirectory);
            header.magic = Header::Magic;
            header.fileSize = file.size();
            header.checksum = checksumOf(header);
        });
    }
};

} // namespace

std::unique_ptr<Target> makePtxTarget()
{
    return std::make_unique<PtxTarget>();
}

std::unique_ptr<Target> makePlyTarget()
{
    return std::make_unique<PlyTarget>();
}

std::unique_ptr<Target> makeOctreeTarget()
{
    return std::make_unique<OctreeTarget>();
}

} // namespace Fuzz
