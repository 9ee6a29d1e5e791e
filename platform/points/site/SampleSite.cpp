/*
 * Turns the solids of SiteGeometry into gridded, coloured scans by casting one ray for each cell.
 * scanSampleSite places each station, casts a coarse trial grid to learn what share of its rays
 * hits something, and sizes the real SiteScan by that. A SiteScan keeps no points: a read casts
 * its columns anew in batches, with one Fan for each column that narrows down the solids before
 * its rays are tested. Noise depends on the station and the cell alone, so repeated reads agree
 * whatever the order of the batches.
 */
#include "points/site/SampleSite.h"

#include "base/Parallel.h"
#include "points/site/SiteLight.h"
#include "points/site/SiteNoise.h"

namespace Yx {
namespace {

using Point = Vec3d<double>;

/// Part of the scans' identity. Raise it with every change to the site, or old caches will be taken for new.
constexpr int SiteVersion = 1;

constexpr double Turn = 2 * std::numbers::pi;
/// Angles from the zenith. The rows run downwards, and the tripod hides the rest.
constexpr double HighestRay = toRadians(30.0), LowestRay = toRadians(156.0);
constexpr double RangeNoise = 0.001, ColorNoise = 0.015;
// A batch takes whole columns and so goes slightly beyond this: with 100 rows it has 65536 / 100 +
// 1 = 656 columns, which are 65600 cells.
constexpr size_t CellsPerBatch = 65536;
/// A station's preview has an eighth of its columns and of its rows.
constexpr int PreviewReduction = 8;

struct Station {
    int number;
    Point position;
    double heading;
};

// The first stations stand exactly on the spots of SiteGeometry. Later ones go round the spots
// again, shifted by up to 0.25 along each axis so that they do not coincide: with ten spots, index
// 12 stands near spot 2.
Station placeStation(int index)
{
    const auto& spots = SiteGeometry::the().stations;
    const uint64_t bits = scramble(uint64_t(index) + 1);
    const Point shift = Point(signedUnit(bits, 0), signedUnit(bits, 1), signedUnit(bits, 2)) * 0.25;
    const bool spotIsTaken = size_t(index) >= spots.size();
    return {index + 1, spots[size_t(index) % spots.size()] + (spotIsTaken ? shift : Point()), 0.7 * index};
}

/// The solids that reach into the vertical half plane of one column of rays, nearest first.
class Fan {
public:
    struct Hit {
        double distance = NoHit;
        const SiteSolid* solid = nullptr;
    };

    // `azimuth` is in the site's frame, with the station's heading already added. The boxes are
    // computed once for all fans. The candidates point into SiteGeometry::the(), which outlives
    // every fan.
    Fan(const Point& origin, double azimuth) : m_origin(origin), m_heading(std::cos(azimuth), std::sin(azimuth))
    {
        static const auto bounds = boundsOfSolids();
        for (size_t i = 0; i < bounds.size(); ++i)
            consider(SiteGeometry::the().solids[i], {bounds[i].min - origin, bounds[i].max - origin});
        // `cast` relies on this order to stop early. The stable sort keeps equally near solids in
        // the order of the site, so that the same one wins each time.
        std::ranges::stable_sort(m_candidates, {}, &Candidate::nearest);
    }

    /// `pitch` is the ray's level and upward part.
    SiteRay ray(SVec2d<double> pitch) const
    {
        return {m_origin, {m_heading.x * pitch.x, m_heading.y * pitch.x, pitch.y}};
    }

    Hit cast(SVec2d<double> pitch) const
    {
        const SiteRay beam = ray(pitch);
        const double slope = pitch.y / pitch.x;
        Hit hit;
        for (const Candidate& candidate : m_candidates) {
            // `nearest` is a level distance while a hit is measured along the ray, hence the
            // factor. Once one box begins beyond the hit, so do all that follow.
            if (candidate.nearest > hit.distance * pitch.x)
                break;
            // Skips, without an intersection, a box that this ray passes below or above.
            if (slope < candidate.lowestSlope || slope > candidate.highestSlope)
                continue;
            if (const double distance = candidate.solid->intersect(beam); distance < hit.distance)
                hit = {distance, candidate.solid};
        }
        return hit;
    }

private:
    struct Candidate {
        double nearest, lowestSlope, highestSlope;
        const SiteSolid* solid;
    };

    static std::vector<BoundingBoxTemplate<double>> boundsOfSolids()
    {
        std::vector<BoundingBoxTemplate<double>> bounds;
        for (const SiteSolid& solid : SiteGeometry::the().solids)
            bounds.push_back(solid.bounds());
        return bounds;
    }

    void consider(const SiteSolid& solid, const BoundingBoxTemplate<double>& box)
    {
        // Starting just in front of the scanner drops what lies behind it and keeps the slopes
        // below from dividing by zero.
        double nearest = 1e-6, farthest = NoHit;
        for (size_t axis = 0; axis < 2; ++axis) {
            const double a = box.min[axis] / m_heading[axis], b = box.max[axis] / m_heading[axis];
            nearest = std::max(nearest, std::min(a, b));
            farthest = std::min(farthest, std::max(a, b));
        }
        // Whether an edge looks steepest at its near or its far end depends on its lying above or
        // below the scanner, so both are tried. A box from 2 to 4 away and 1 to 2 above gives
        // slopes from 1 / 4 to 2 / 2.
        if (nearest <= farthest)
            m_candidates.push_back({nearest, std::min(box.min.z / nearest, box.min.z / farthest),
                                    std::max(box.max.z / nearest, box.max.z / farthest), &solid});
    }

    Point m_origin;
    SVec2d<double> m_heading;
    std::vector<Candidate> m_candidates;
};

class SiteScan : public ScanSource {
public:
    SiteScan(const Station& station, double numRays, const Point& origin)
        : ScanSource(makeHeader(station, numRays, origin)), m_station(station)
    {
        // Each ray goes through the middle of its row. Between 30 and 156 degrees the sine stays
        // above 0.4, so Fan can divide by the level part.
        for (int row = 0; row < header().rows; ++row) {
            const double fromZenith = std::lerp(HighestRay, LowestRay, (row + 0.5) / header().rows);
            m_pitches.emplace_back(std::sin(fromZenith), std::cos(fromZenith));
        }
    }

    void read(const Sink& sink) const override
    {
        const size_t rows = m_pitches.size(), columns = size_t(header().columns);
        const size_t columnsPerBatch = CellsPerBatch / rows + 1;
        parallelFor((columns + columnsPerBatch - 1) / columnsPerBatch, [&](size_t batch) {
            const size_t first = batch * columnsPerBatch;
            std::vector<ScanPt> cells(std::min(columnsPerBatch, columns - first) * rows);
            for (size_t i = 0; i * rows < cells.size(); ++i)
                scanColumn(first + i, std::span(cells).subspan(i * rows, rows));
            // Cells lie column by column, which makes this the index of the batch's first cell.
            // The sink is called from within the parallel loop and must accept batches in whatever
            // order they finish.
            sink(first * rows, cells);
        });
    }

    // The origin on the map is not part of it: it moves only the pose in the header, while the
    // points are relative to the scanner.
    std::string identity() const override
    {
        using std::to_string;
        return "Sample site " + to_string(SiteVersion) + ", station " + to_string(m_station.number) + ", " +
               to_string(header().columns) + " x " + to_string(header().rows);
    }

    std::optional<ScanAngles> previewAngles() const override
    {
        // Exactly the directions of the rays, with the columns turning clockwise.
        return ScanAngles{Turn, -Turn, HighestRay, LowestRay - HighestRay};
    }

    /// Casts an eighth of the columns and of the rows.
    std::optional<ScanPreview> readPreview() const override
    {
        // Without the lower limit a tiny grid would shrink to nothing, as 2 rows / 8 is 0.
        const Vec2i size{std::max(header().columns / PreviewReduction, 1),
                         std::max(header().rows / PreviewReduction, 1)};
        ScanPreview preview{size, std::vector<Rgb8>(size_t(size.x) * size_t(size.y)), *previewAngles()};
        const SiteLight& light = SiteLight::the();
        parallelFor(size_t(size.x), [&](size_t column) {
            const double azimuth = Turn * (1 - (double(column) + 0.5) / size.x);
            const Fan fan(m_station.position, m_station.heading + azimuth);
            for (int row = 0; row < size.y; ++row) {
                const double fromZenith = std::lerp(HighestRay, LowestRay, (row + 0.5) / size.y);
                const SVec2d<double> pitch(std::sin(fromZenith), std::cos(fromZenith));
                const auto [distance, solid] = fan.cast(pitch);
                if (!solid)
                    continue;
                const Point point = fan.ray(pitch).at(distance);
                const Vec3f paint = solid->paint.colorAt(point), lit = light.at(point, solid->normalAt(point));
                const auto channel = [&](size_t i) { return uint8_t(std::min(paint[i] * lit[i], 255.f)); };
                preview.colors[column * size_t(size.y) + size_t(row)] = {channel(0), channel(1), channel(2)};
            }
        });
        return preview;
    }

    // Casts the whole grid, but without noise or colour. The number of cells cannot be zero, since
    // makeHeader gives at least 2 rows and 2 columns.
    double shareOfHits() const
    {
        size_t hits = 0;
        for (size_t column = 0; column < size_t(header().columns); ++column) {
            const Fan fan(m_station.position, m_station.heading + azimuthOf(column));
            hits += size_t(std::ranges::count_if(m_pitches, [&](const auto& pitch) { return fan.cast(pitch).solid; }));
        }
        return double(hits) / double(header().numCells());
    }

private:
    static ScanHeader makeHeader(const Station& station, double numRays, const Point& origin)
    {
        // Makes the angular steps about equal both ways. The rows span 126 of 360 degrees, so
        // 12000 rays give sqrt(12000 * 0.35) = 65 rows and 12000 / 65 = 185 columns, with steps of
        // 1.94 and 1.95 degrees.
        const int rows = std::max(2, int(std::lround(std::sqrt(numRays * (LowestRay - HighestRay) / Turn))));
        auto pose = Mat4d<double>::rotation({0, 0, 1}, station.heading);
        pose.setTranslation(origin + station.position);
        return {"Station " + std::to_string(station.number), std::max(2, int(std::lround(numRays / rows))), rows, pose};
    }

    /// The scanner turns clockwise.
    double azimuthOf(size_t column) const { return Turn * (1 - (double(column) + 0.5) / header().columns); }

    // Works in two frames: the fan needs the heading to meet the site, while the stored points
    // leave it out because the pose in the header adds it. The noise is seeded with the station's
    // number in the upper 16 bits, where 10000 stations fit, and the cell's index below. A cell
    // without a hit keeps its default point.
    void scanColumn(size_t column, std::span<ScanPt> cells) const
    {
        const double azimuth = azimuthOf(column), east = std::cos(azimuth), north = std::sin(azimuth);
        const Fan fan(m_station.position, m_station.heading + azimuth);
        const SiteLight& light = SiteLight::the();
        for (size_t row = 0; row < cells.size(); ++row) {
            const SVec2d<double> pitch = m_pitches[row];
            const auto [distance, solid] = fan.cast(pitch);
            if (!solid)
                continue;
            // Three even draws add up to a bell with a deviation of 1.
            const uint64_t bits = scramble(uint64_t(m_station.number) << 48 | (column * cells.size() + row));
            const double range =
                distance + RangeNoise * (signedUnit(bits, 0) + signedUnit(bits, 1) + signedUnit(bits, 2));
            const float grain = float(1 + ColorNoise * signedUnit(bits, 3));

            // Paint and light are taken at the exact hit; only the stored range is noisy, so the
            // noise does not shift the pattern.
            const Point point = fan.ray(pitch).at(distance);
            const Vec3f paint = solid->paint.colorAt(point) * grain, lit = light.at(point, solid->normalAt(point));
            // Light can take a channel beyond 255, which would not fit into the byte.
            const auto channel = [&](size_t i) { return uint8_t(std::min(paint[i] * lit[i], 255.f)); };
            cells[row] = ScanPt::withColor(Vec3f(Point(east * pitch.x, north * pitch.x, pitch.y) * range),
                                           {channel(0), channel(1), channel(2)});
        }
    }

    Station m_station;
    std::vector<SVec2d<double>> m_pitches;
};

} // namespace

ScanSources scanSampleSite(const SampleSiteOptions& options)
{
    if (options.points < 1 || options.points > options.MaxPoints || options.stations < 1 ||
        options.stations > options.MaxStations)
        throw PointDataError("The sample site takes 1 to " + std::to_string(options.MaxPoints) + " points from 1 to " +
                             std::to_string(options.MaxStations) + " stations.");

    ScanSources scans(size_t(options.stations));
    parallelFor(scans.size(), [&](int index) {
        const Station station = placeStation(index);
        // Divides the points wanted of this station by its share of hits. By default that is
        // 5000000 / 8 = 625000 points; if 80 percent of the trial rays hit, 781250 rays are cast.
        // The origin does not affect the hits, so the trial goes without it.
        const double rays =
            double(options.points) / options.stations / SiteScan(station, options.TrialRays, {}).shareOfHits();
        // Each index writes only its own slot, so the vector needs no lock.
        scans[size_t(index)] = std::make_shared<SiteScan>(station, rays, options.origin);
    });
    return scans;
}

} // namespace Yx
