/*
 * Builds the one room that the sample scans look at, out of painted boxes, cylinders and spheres,
 * and lists the planes, pipes and spheres in it that count as features, along with the spots for
 * stations. PlantRoom gathers everything in one SiteGeometry: its add methods place the equipment
 * through small helpers, which range from single solids to whole pipelines with elbows. Parts that
 * join simply run into each other; nothing is cut out of a solid. SiteGeometry::the() builds the
 * room on first use and shares it from then on.
 */
#include "points/site/SiteGeometry.h"

namespace Yx {
namespace {

using Point = Vec3d<double>;
using Pattern = SitePaint::Pattern;

constexpr SitePaint Floor{{176, 174, 168}, Pattern::Floor}, Wall{{232, 224, 208}, Pattern::Wall};
constexpr SitePaint Hazard{{}, Pattern::Hazard}, TankShell{{222, 228, 232}, Pattern::Tank};
constexpr SitePaint Concrete{{196, 192, 184}}, Steel{{168, 176, 186}}, DarkSteel{{78, 88, 102}}, White{{255, 255, 255}};
constexpr SitePaint Blue{{48, 122, 204}}, Red{{208, 58, 48}}, Yellow{{244, 196, 40}}, Green{{58, 160, 104}};
constexpr SitePaint Orange{{236, 124, 44}}, Teal{{36, 142, 158}}, Enamel{{212, 216, 212}}, Wood{{196, 154, 102}};

// The inner faces of the walls, in metres and with the floor's surface at z = 0: a room of 18 by
// 12 by 5.
constexpr double West = -9, East = 9, South = -6, North = 6, WallHeight = 5, WallThickness = 0.25;
// The deck fills the north-west corner, 5.5 by 3.5, and its surface lies at DeckHeight.
constexpr double DeckEast = -3.5, DeckSouth = 2.5, DeckHeight = 2.6;
constexpr Point X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};

class PlantRoom {
public:
    // Works once for each PlantRoom, since the result is moved out. The order of the calls is the
    // order of the solids, which can decide between two that a ray hits at the same distance.
    SiteGeometry build()
    {
        addShell();
        addMezzanine();
        addStairs();
        addTanks();
        addHeatExchanger();
        addPumps();
        addCabinets();
        addStores();
        addTargets();
        // Stations take these spots in order, so the default eight leave out the last two. The
        // fourth stands 2.1 above the deck.
        m_site.stations = {{1.2, -3.4, 3.2}, {-6.0, -2.6, 2.4}, {8.0, -5.4, 3.0},  {-4.7, 3.6, 4.7}, {3.2, 1.0, 4.4},
                           {8.6, 1.2, 3.3},  {-2.7, 1.2, 1.7},  {-2.4, -5.7, 3.0}, {-6.8, 1.4, 1.6}, {-0.8, 4.0, 1.7}};
        return std::move(m_site);
    }

private:
    void block(const Point& min, const Point& max, SitePaint paint)
    {
        m_site.solids.push_back({SiteBlock(min, max), paint});
    }
    void rod(const Point& start, const Point& end, double radius, SitePaint paint)
    {
        m_site.solids.push_back({SitePipe{start, end, radius}, paint});
    }
    void ball(const Point& center, double radius, SitePaint paint)
    {
        m_site.solids.push_back({SiteSphere{center, radius}, paint});
    }
    // `axis` must have length 1, or the thickness is scaled with it.
    void disc(const Point& center, const Point& axis, double radius, double thickness, SitePaint paint)
    {
        rod(center - axis * (thickness / 2), center + axis * (thickness / 2), radius, paint);
    }

    /// Rods with round joints.
    void bentRod(const std::vector<Point>& path, double radius, SitePaint paint)
    {
        // Each rod gets a ball at its end only, so the start of the path stays flat unless the
        // caller rounds it, as `arc` does. Fewer than two points add nothing.
        for (size_t i = 1; i < path.size(); ++i) {
            rod(path[i - 1], path[i], radius, paint);
            ball(path[i], radius, paint);
        }
    }

    /// Part of a circle, from `center + from` towards `center + towards`.
    void arc(const Point& center, const Point& from, const Point& towards, double degrees, double radius,
             SitePaint paint)
    {
        // `from` and `towards` must be perpendicular and equally long to give a circle. A quarter
        // becomes 4 rods and a full circle 16; a remainder below 22.5 degrees is dropped.
        constexpr double DegreesPerRod = 22.5;
        std::vector<Point> path;
        for (int step = 0; step * DegreesPerRod <= degrees; ++step) {
            const double angle = toRadians(step * DegreesPerRod);
            path.push_back(center + from * std::cos(angle) + towards * std::sin(angle));
        }
        ball(path.front(), radius, paint);
        bentRod(path, radius, paint);
    }

    /// A line of pipe with flanged elbows; it turns by right angles. The longest straight of a named one is a feature.
    void pipeline(const std::string& name, const std::vector<Point>& path, double radius, SitePaint paint)
    {
        // Each straight gives up this length at an elbow, so a leg between two elbows must be
        // longer than twice the bend and an end leg longer than once.
        const double bend = 2.2 * radius;
        SitePipe longest;
        for (size_t i = 1; i < path.size(); ++i) {
            const Point along = (path[i] - path[i - 1]).normalized();
            const bool turns = i + 1 < path.size();
            // For the cold main with radius 0.15 the bend is 0.33: the first straight stops at x =
            // 5.9 - 0.33 = 5.57, and the second starts at z = 4.15 - 0.33 = 3.82.
            const SitePipe straight{path[i - 1] + along * (i > 1 ? bend : 0), path[i] - along * (turns ? bend : 0),
                                    radius};
            m_site.solids.push_back({straight, paint});
            for (const Point& end : {straight.start, straight.end})
                disc(end, along, radius + 0.045, 0.05, paint);
            if (turns) {
                const Point next = (path[i + 1] - path[i]).normalized();
                // The centre lies one bend to the side of the straight's end. The arc therefore
                // starts at that end and, after 90 degrees, meets the start of the next straight,
                // which holds for right angles only.
                arc(straight.end + next * bend, -next * bend, along * bend, 90, radius, paint);
            }
            // Compares the shortened straights, without their elbows; of equally long ones the
            // first stays.
            if ((straight.end - straight.start).length() > (longest.end - longest.start).length())
                longest = straight;
        }
        if (!name.empty())
            m_site.pipes.push_back({longest, name});
    }

    // `along` and `stem` must be perpendicular and of length 1. The wheel then lies at right
    // angles to the stem, its hub 0.3 beyond the pipe's surface.
    void valve(const Point& at, const Point& along, const Point& stem, double pipeRadius)
    {
        constexpr double WheelRadius = 0.19;
        ball(at, pipeRadius * 1.45, DarkSteel);
        for (double side : {-1.5, 1.5})
            disc(at + along * (side * pipeRadius), along, pipeRadius + 0.06, 0.05, DarkSteel);
        const Point hub = at + stem * (pipeRadius + 0.3), u = along * WheelRadius, v = stem.cross(u);
        rod(at, hub, 0.025, Steel);
        arc(hub, u, v, 360, 0.022, Red);
        rod(hub - u, hub + u, 0.014, Red);
        rod(hub - v, hub + v, 0.014, Red);
    }

    void railing(const Point& from, const Point& to)
    {
        // Rounds up so that posts stand at most 1.2 apart: a length of 4.2 gives 4 bays of 1.05
        // and 5 posts. The two ends must differ, as the posts are placed by dividing by `bays`.
        const int bays = int(std::ceil((to - from).length() / 1.2));
        for (int post = 0; post <= bays; ++post) {
            const Point foot = from + (to - from) * (double(post) / bays);
            bentRod({foot, foot + Z * 1.05}, 0.028, Yellow);
        }
        // Heights are measured straight up, so the same code serves the sloping stairs.
        for (double height : {0.55, 1.05})
            rod(from + Z * height, to + Z * height, 0.028, Yellow);
    }

    void addShell()
    {
        constexpr double OuterWest = West - WallThickness, OuterNorth = North + WallThickness;
        block({OuterWest, South, -0.2}, {East, OuterNorth, 0}, Floor);
        // The south and east sides get only a low kerb, and there is no ceiling, so rays can leave
        // the room there.
        block({OuterWest, South - WallThickness, -0.2}, {East + WallThickness, South, 0.35}, Concrete);
        block({East, South, -0.2}, {East + WallThickness, OuterNorth, 0.35}, Concrete);

        block({OuterWest, North, 0}, {East, OuterNorth, WallHeight}, Wall);
        for (double x : {-3.2, 3.9, East - 0.2})
            block({x - 0.2, North - 0.14, 0}, {x + 0.2, North, WallHeight}, Concrete);

        // The doorway is what three blocks of the west wall leave open: one south of it, one north
        // of it and one above.
        constexpr double DoorSouth = -4.2, DoorNorth = -2, DoorHeight = 2.8, Frame = 0.14;
        block({OuterWest, South, 0}, {West, DoorSouth, WallHeight}, Wall);
        block({OuterWest, DoorNorth, 0}, {West, North, WallHeight}, Wall);
        block({OuterWest, DoorSouth, DoorHeight}, {West, DoorNorth, WallHeight}, Wall);
        for (double y : {DoorSouth - Frame, DoorNorth})
            block({West, y, 0}, {West + 0.05, y + Frame, DoorHeight}, Hazard);
        block({West, DoorSouth - Frame, DoorHeight}, {West + 0.05, DoorNorth + Frame, DoorHeight + Frame}, Hazard);
        block({West, -3.45, 3.1}, {West + 0.08, -2.75, 3.38}, Green);

        // A plane is given by its centre and two half edges: the north wall is centred at (0, 6,
        // 2.5) and reaches 9 to each side and 2.5 up and down. The west wall's rectangle runs
        // across the doorway too.
        const Point halfHeight = Z * (WallHeight / 2);
        m_site.planes = {{{{}, X * East, Y * North}, "Floor"},
                         {{Y * North + halfHeight, X * East, halfHeight}, "North wall"},
                         {{X * West + halfHeight, Y * North, halfHeight}, "West wall"}};

        pipeline("Cold main", {{West, 5.5, 4.15}, {5.9, 5.5, 4.15}, {5.9, 5.5, 0}}, 0.15, Blue);
        pipeline("Hot main", {{West, 5.6, 4.62}, {8.2, 5.6, 4.62}, {8.2, 5.6, 0}}, 0.12, Red);
        pipeline("Gas line", {{-8.8, -5.3, 0}, {-8.8, -5.3, 3.8}, {-8.8, 2.1, 3.8}, {-8.8, 2.1, 0}}, 0.07, Yellow);
        rod({-8.65, South + 0.2, 4.45}, {-8.65, 4.9, 4.45}, 0.28, Steel);
        for (double y = South + 0.2; y < 5; y += 1.5)
            disc({-8.65, y, 4.45}, Y, 0.3, 0.05, DarkSteel);
        // The tops at z = 4 meet the underside of the cold main's level run, 4.15 - 0.15.
        for (double x = -7.5; x < 6; x += 2.2)
            block({x, 5.3, 3.92}, {x + 0.08, North, 4}, DarkSteel);
    }

    void addMezzanine()
    {
        block({West, DeckSouth, DeckHeight - 0.06}, {DeckEast, North, DeckHeight}, Steel);
        // The edge beams end 0.01 below the deck's surface and stick out by 0.02, so that neither
        // their tops nor their outer sides coincide with those of the plate.
        block({West, DeckSouth - 0.02, DeckHeight - 0.28}, {DeckEast, DeckSouth + 0.1, DeckHeight - 0.01}, DarkSteel);
        block({DeckEast - 0.1, DeckSouth, DeckHeight - 0.28}, {DeckEast + 0.02, North, DeckHeight - 0.01}, DarkSteel);
        for (const Point& foot : {Point(-6.3, 2.6, 0), Point(-3.6, 2.6, 0), Point(-3.6, 5.6, 0)}) {
            block(foot - Point(0.08, 0.08, 0), foot + Point(0.08, 0.08, DeckHeight - 0.1), DarkSteel);
            // A sleeve, 0.03 wider on each side, that hides the lower part of the post.
            block(foot - Point(0.11, 0.11, 0), foot + Point(0.11, 0.11, 0.9), Hazard);
        }
        // Ends at x = -4.7, the left side of the stairs, to keep the way onto the deck open.
        // `Left` in addStairs has to change with it.
        railing({West + 0.1, DeckSouth + 0.05, DeckHeight}, {-4.7, DeckSouth + 0.05, DeckHeight});
        railing({DeckEast - 0.1, DeckSouth + 0.05, DeckHeight}, {DeckEast - 0.1, North - 0.2, DeckHeight});

        // An air handler, feeding the duct on the west wall.
        block({-8.9, 4, DeckHeight}, {-6.4, 5.1, 3.9}, Teal);
        rod({-8.6, 4.55, 3.9}, {-8.6, 4.55, 4.45}, 0.26, Steel);
        for (double x : {-8.2, -7.1}) {
            disc({x, 4, 3.25}, Y, 0.46, 0.08, Enamel);
            // Smaller but 0.02 thicker than the disc around it, so its face stands out by 0.01
            // instead of being hidden.
            disc({x, 4, 3.25}, Y, 0.38, 0.1, DarkSteel);
            ball({x, 3.98, 3.25}, 0.11, Enamel);
        }
    }

    void addStairs()
    {
        // 13 rises of 0.2 reach the deck, but only 12 treads are made, as the deck itself is the
        // last step. The lowest tread lies at 2.6 - 12 * 0.2 = 0.2.
        constexpr int Steps = 13;
        constexpr double Rise = DeckHeight / Steps, Run = 0.28, Left = -4.7, Right = -3.6;
        for (int step = 1; step < Steps; ++step) {
            const double y = DeckSouth - step * Run, z = DeckHeight - step * Rise;
            block({Left, y, z - 0.05}, {Right, y + Run, z}, Steel);
            block({Left, y + Run - 0.02, z}, {Right, y + Run, z + Rise - 0.05}, DarkSteel);
            // Stands out 0.02 in front and 0.004 above, or the tread would cover it.
            block({Left, y - 0.02, z - 0.05}, {Right, y + 0.04, z + 0.004}, Yellow);
        }
        for (double x : {Left, Right}) {
            // Both ends are shifted alike, so the line climbs by Rise for each Run and stays
            // parallel to the flight.
            const Point top(x, DeckSouth + 0.05, DeckHeight), bottom(x, DeckSouth - (Steps - 1) * Run + 0.05, Rise);
            rod(bottom - Z * 0.18, top - Z * 0.18, 0.07, DarkSteel);
            railing(bottom, top);
        }
    }

    void tank(const std::string& name, const Point& foot, double radius, double height, SitePaint paint)
    {
        const Point shoulder = foot + Z * height;
        rod(foot, foot + Z * 0.25, radius + 0.2, Concrete);
        rod(foot, shoulder, radius, paint);
        // The lower half is hidden in the cylinder and the upper one forms a dome: the storage
        // tank ends at 2.9 + 1.5 = 4.4.
        ball(shoulder, radius, paint);
        for (const Point& seam : {foot + Z * 0.3, shoulder})
            disc(seam, Z, radius + 0.03, 0.08, Steel);
        // The feature begins where the lower seam ends, at 0.3 + 0.04 = 0.34, and leaves out the
        // dome.
        m_site.pipes.push_back({{foot + Z * 0.34, shoulder, radius}, name});
    }

    void addTanks()
    {
        tank("Storage tank", {6.2, 3.2, 0}, 1.5, 2.9, TankShell);
        // Just outside the storage tank's shell, which is at y = 3.2 - 1.5 = 1.7 here; the disc is
        // thick enough to reach into it.
        const Point hatch(6.2, 1.68, 1);
        disc(hatch, Y, 0.3, 0.3, Steel);
        disc(hatch - Y * 0.15, Y, 0.38, 0.06, DarkSteel);
        for (double y : {2.95, 3.45})
            rod({7.85, y, 0.25}, {7.85, y, 3.7}, 0.028, Yellow);
        for (double z = 0.55; z < 3.5; z += 0.3)
            rod({7.85, 2.95, z}, {7.85, 3.45, z}, 0.02, Yellow);

        tank("Buffer tank", {2.5, 4.2, 0}, 0.8, 2.3, Teal);
        // Starts inside the storage tank's dome and ends inside the buffer tank, whose shell is at
        // y = 4.2 - 0.8 = 3.4, so no gap shows at either end.
        pipeline("Overflow", {{6.2, 3.2, 4.3}, {6.2, 3.2, 5}, {2.5, 3.2, 5}, {2.5, 3.2, 1.2}, {2.5, 3.7, 1.2}}, 0.09,
                 Green);
        pipeline({}, {{2.5, 4.2, 3}, {2.5, 4.2, 3.6}, {2.5, North, 3.6}}, 0.08, Steel);
    }

    void addHeatExchanger()
    {
        constexpr double Radius = 0.62;
        const Point left(3.9, -1.1, 1.1), right(6.7, -1.1, 1.1);
        block({3.3, -1.85, 0}, {7.3, -0.35, 0.15}, Concrete);
        rod(left, right, Radius, Orange);
        for (const Point& end : {left, right}) {
            ball(end, Radius, Orange);
            disc(end, X, Radius + 0.07, 0.1, DarkSteel);
        }
        for (double x : {4.3, 6.1})
            block({x, -1.6, 0.15}, {x + 0.2, -0.6, 0.8}, DarkSteel);
        m_site.pipes.push_back({{left, right, Radius}, "Heat exchanger"});

        // Runs from inside the exchanger, whose top is at 1.1 + 0.62 = 1.72, to just within the
        // storage tank's shell at y = 1.7.
        pipeline("Feed", {{6.2, -1.1, 1.6}, {6.2, -1.1, 2.7}, {6.2, 1.75, 2.7}}, 0.11, Red);
        valve({6.2, 0.3, 2.7}, Y, Z, 0.11);
        // The risers in addPumps end at y = 2.1 and z = 2.5, inside this pipe of radius 0.14
        // around y = 2.2. Move them together.
        pipeline("Pump header",
                 {{4.5, -1.1, 1.6}, {4.5, -1.1, 2.5}, {4.5, 2.2, 2.5}, {-2.4, 2.2, 2.5}, {-2.4, North, 2.5}}, 0.14,
                 Green);
    }

    void addPumps()
    {
        for (double x : {-1.5, 0.1, 1.7}) {
            block({x - 0.45, -0.9, 0}, {x + 0.45, 1.5, 0.18}, Hazard);
            block({x - 0.3, -0.75, 0.18}, {x + 0.3, 1.3, 0.3}, DarkSteel);
            rod({x, -0.7, 0.6}, {x, 0.25, 0.6}, 0.27, Blue);
            // Six rings, each standing out 0.03 from the rod.
            for (double y = -0.5; y < 0.2; y += 0.12)
                disc({x, y, 0.6}, Y, 0.3, 0.04, Blue);
            block({x - 0.12, -0.35, 0.85}, {x + 0.12, -0.05, 1}, Blue);
            rod({x, 0.25, 0.6}, {x, 0.7, 0.6}, 0.12, Yellow);
            disc({x, 0.85, 0.62}, Y, 0.36, 0.3, Green);
            pipeline({}, {{x, 0.85, 0.95}, {x, 0.85, 2.5}, {x, 2.1, 2.5}}, 0.1, Green);
            valve({x, 0.85, 1.55}, Z, -Y, 0.1);
            pipeline({}, {{x, 1, 0.6}, {x, 2.9, 0.6}, {x, 2.9, 0}}, 0.11, Blue);
        }
        for (double x : {-1.9, -0.6, 0.7}) {
            // Starts inside the cold main, whose axis is at y = 5.5 and z = 4.15.
            pipeline({}, {{x, 5.5, 4.1}, {x, 5.5, 0}}, 0.09, Blue);
            valve({x, 5.5, 1.5}, Z, -Y, 0.09);
        }
    }

    void addCabinets()
    {
        // Cabinets 0.92 wide in steps of 0.95 leave gaps of 0.03.
        for (double y : {-1.3, -0.35, 0.6}) {
            block({West, y, 0}, {-8.4, y + 0.92, 0.12}, DarkSteel);
            block({West, y, 0.12}, {-8.38, y + 0.92, 2.1}, Enamel);
            block({-8.38, y + 0.2, 1.45}, {-8.36, y + 0.72, 1.8}, DarkSteel);
            // Centred on the front face, so only the outer half of the ball shows.
            ball({-8.38, y + 0.3, 1.25}, 0.045, Green);
            ball({-8.38, y + 0.46, 1.25}, 0.045, Red);
            rod({-8.85, y + 0.46, 2.1}, {-8.85, y + 0.46, 3.3}, 0.04, DarkSteel);
        }
        block({West, -1.3, 3.3}, {-8.7, 1.6, 3.38}, Steel);

        for (double x : {-7.9, -6.6, -5.3}) {
            rod({x, 4.9, 0}, {x, 4.9, 1.5}, 0.45, Red);
            ball({x, 4.9, 1.5}, 0.45, Red);
        }
    }

    void addStores()
    {
        const std::pair<Point, SitePaint> drums[] = {
            {{-7.3, -5.3, 0}, Blue}, {{-6.6, -5.35, 0}, Blue}, {{-6.95, -4.7, 0}, Red}, {{-5.85, -5.1, 0}, Yellow}};
        for (const auto& [foot, paint] : drums) {
            rod(foot, foot + Z * 0.88, 0.29, paint);
            for (double z : {0.3, 0.6, 0.87})
                disc(foot + Z * z, Z, 0.305, 0.03, paint);
        }

        for (double x : {0.4, 3.0})
            block({x, -5.55, 0}, {x + 0.15, -4.45, 0.12}, Wood);
        // The lower rods rest on the wood, as 0.26 - 0.14 = 0.12. The upper ones lie in the
        // hollows between them: 0.15 to the side, touching takes a rise of sqrt(0.28 * 0.28 - 0.15
        // * 0.15) = 0.236, and 0.497 gives 0.237.
        for (const Point& start : {Point(0, -5.3, 0.26), Point(0.15, -5, 0.26), Point(-0.1, -4.7, 0.26),
                                   Point(0.05, -5.15, 0.497), Point(0.25, -4.85, 0.497)})
            rod(start, start + X * 3.5, 0.14, Steel);
    }

    void addTargets()
    {
        constexpr double Radius = 0.1;
        for (const Point& center : {Point(-7, -0.6, 1.4), Point(-1.8, -1.8, 1.3), Point(5.2, -5, 1.5),
                                    Point(8.3, -1.8, 1.3), Point(3.9, 1.2, 1.2)}) {
            const Point foot(center.x, center.y, 0);
            rod(foot, foot + Z * 0.04, 0.16, DarkSteel);
            rod(foot, center, 0.018, DarkSteel);
            ball(center, Radius, White);
            // The feature has exactly the centre and radius of the solid ball. Its number follows
            // from the spheres listed so far, so reordering the centres renames the targets.
            m_site.spheres.push_back({{center, Radius}, "Target " + std::to_string(m_site.spheres.size() + 1)});
        }
    }

    SiteGeometry m_site;
};

} // namespace

// The static is initialised once even when several threads ask first at the same time. Fans keep
// pointers to its solids, so these must stay in place.
const SiteGeometry& SiteGeometry::the()
{
    static const SiteGeometry site = PlantRoom().build();
    return site;
}

// Covers the solids only; features and stations do not widen it.
BoundingBoxTemplate<double> SiteGeometry::bounds() const
{
    BoundingBoxTemplate<double> box;
    for (const SiteSolid& solid : solids)
        box.add(solid.bounds());
    return box;
}

// Takes the site as the union of its solids, hence the least of their distances. Each call visits
// every solid, and without any the answer is NoHit.
double SiteGeometry::signedDistance(const Vec3d<double>& point) const
{
    double nearest = NoHit;
    for (const SiteSolid& solid : solids)
        nearest = std::min(nearest, solid.signedDistance(point));
    return nearest;
}

} // namespace Yx
