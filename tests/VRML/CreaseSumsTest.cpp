/*
 * Compares CreaseSums with a plain reference that visits every pair of normals. Generators build
 * sets of normals from fixed seeds or formulas, aimed at places where a search by direction could
 * go astray: poles, the seam of longitude, tight clusters, duplicates and odd lengths. The same
 * normals go to both sides, and the sums must agree exactly, without tolerance. A second test
 * keeps one CreaseSums object across inputs of changing size.
 */
#include "VRML/VRMLCreaseSums.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>

namespace Yx3d {
namespace {

constexpr double Pi = std::numbers::pi;

/// The rule itself, over every pair: a corner's sum holds each normal equal to its own, and each other normal whose
/// dot product with it, in doubles of the floats, exceeds the cosine of the crease angle.
std::vector<ExactSum> everyPair(const std::vector<Vec3f>& normals, float creaseAngle)
{
    const double cosine = std::cos(double(creaseAngle));
    // Adding 0.0f turns -0 into +0, so the two zeros count as equal while other values must match
    // bit for bit.
    const auto same = [](const Vec3f& a, const Vec3f& b) {
        return std::bit_cast<uint32_t>(a.x + 0.0f) == std::bit_cast<uint32_t>(b.x + 0.0f) &&
               std::bit_cast<uint32_t>(a.y + 0.0f) == std::bit_cast<uint32_t>(b.y + 0.0f) &&
               std::bit_cast<uint32_t>(a.z + 0.0f) == std::bit_cast<uint32_t>(b.z + 0.0f);
    };
    std::vector<ExactSum> sums(normals.size());
    for (size_t i = 0; i < normals.size(); ++i) {
        const Vec3f& n = normals[i];
        // The sum of a corner whose own normal is not finite stays as it was created.
        if (!n.isFinite())
            continue;
        // Here m is not screened: an infinite component can make the dot product infinite, which
        // exceeds the cosine and adds the term, whereas a NaN product compares false.
        for (const Vec3f& m : normals) {
            // A product of two floats is exact in double, so only the additions round.
            const double dot = double(n.x) * m.x + double(n.y) * m.y + double(n.z) * m.z;
            // Equality is tested apart from the angle because a short normal can miss its own
            // limit: at length 0.5 its dot product with itself is 0.25, below cos(0.5), about
            // 0.88. At angle 0 equality alone counts.
            if (same(n, m) || (creaseAngle > 0 && dot > cosine)) {
                const ExactSum term = exactly(m);
                for (size_t axis = 0; axis < 3; ++axis)
                    sums[i][axis] += term[axis];
            }
        }
    }
    return sums;
}

// The length must not be zero. The division is done in double, so each component is rounded to
// float just once.
Vec3f unit(double x, double y, double z)
{
    const double length = std::sqrt(x * x + y * y + z * z);
    return Vec3f(float(x / length), float(y / length), float(z / length));
}

using Normals = std::vector<Vec3f>;

Normals scattered(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    // Three independent normal deviates, scaled to length 1, spread evenly over the sphere with no
    // crowding at the poles.
    std::normal_distribution<double> normal;
    Normals normals;
    for (size_t i = 0; i < count; ++i)
        normals.push_back(unit(normal(random), normal(random), normal(random)));
    return normals;
}

/// Normals on a circle about an axis, at a height, a step of `angle / parts` apart: many pairs stand at the angle
/// itself, to within the rounding of floats.
Normals circle(size_t count, double height, double angle, int parts, int axis)
{
    Normals normals;
    // The height must lie within -1 to 1, or the root is not a number.
    const double radius = std::sqrt(1 - height * height);
    for (size_t i = 0; i < count; ++i) {
        // At height 0 the normals lie on a great circle: with angle 0.7 and 7 parts, normals i and
        // i + 7 are 0.7 apart. Large counts run round the circle several times, so 1000 steps of
        // 0.1 make nearly 16 turns.
        const double along = double(i) * angle / parts;
        std::array<double, 3> d{};
        d[size_t(axis)] = height;
        d[size_t(axis + 1) % 3] = radius * std::cos(along);
        d[size_t(axis + 2) % 3] = radius * std::sin(along);
        normals.push_back(unit(d[0], d[1], d[2]));
    }
    return normals;
}

/// Normals at and about the six poles, a little and a very little away.
Normals poles(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> offset(-1, 1);
    Normals normals;
    for (int axis = 0; axis < 3; ++axis)
        for (const double sign : {-1.0, 1.0}) {
            std::array<double, 3> d{};
            d[size_t(axis)] = sign;
            normals.push_back(unit(d[0], d[1], d[2]));
            // The pole itself is added as well, so a count of 1200 gives 6 times 201, or 1206
            // normals.
            for (size_t i = 0; i < count / 6; ++i) {
                // At the two smaller scales the main component rounds to 1 as a float, and only
                // the two small components tell such normals from the pole.
                const double scale = i % 3 == 0 ? 1e-7 : i % 3 == 1 ? 1e-4 : 0.05;
                std::array<double, 3> e = d;
                e[size_t(axis + 1) % 3] = scale * offset(random);
                e[size_t(axis + 2) % 3] = scale * offset(random);
                normals.push_back(unit(e[0], e[1], e[2]));
            }
        }
    return normals;
}

/// Normals in a band about the equator of z, thickest where the longitude turns from π to -π.
Normals seam(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> height(-0.3, 0.3), across(-0.05, 0.05), anywhere(-Pi, Pi);
    Normals normals;
    for (size_t i = 0; i < count; ++i) {
        // Odd entries lie within 0.05 of π; those beyond it come out of sine and cosine with a
        // negative y, which is the -π side of the seam.
        const double longitude = i % 2 ? Pi + across(random) : anywhere(random), z = height(random);
        normals.push_back(unit(std::cos(longitude), std::sin(longitude), z));
    }
    // Exactly on the seam, on either side of zero.
    normals.push_back(unit(-1, 0, 0.1));
    // With x negative, a y of -0 has longitude -π by atan2, while the +0 of the normal before has
    // π.
    normals.push_back(Vec3f(-0.9f, -0.0f, 0.43589f));
    return normals;
}

Normals clustered(size_t count, double spread, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> offset(-spread, spread);
    Normals normals;
    // The centre has a length of about 0.99, so the spread is nearly the size of the cluster in
    // radians.
    for (size_t i = 0; i < count; ++i)
        normals.push_back(unit(0.3 + offset(random), -0.5 + offset(random), 0.8 + offset(random)));
    return normals;
}

Normals repeated(Normals normals, int times)
{
    const size_t count = normals.size();
    for (int t = 1; t < times; ++t)
        normals.insert(normals.end(), normals.begin(), normals.begin() + ptrdiff_t(count));
    return normals;
}

/// Normals that are not of length 1, that have none, or that are not finite, among others.
Normals odd(uint32_t seed)
{
    Normals normals = scattered(600, seed);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // The highest index is 39 * 15 = 585, within the 600 normals. Even steps double the length,
    // odd ones halve it.
    for (size_t i = 0; i < 40; ++i)
        normals[i * 15] = normals[i * 15] * (i % 2 ? 0.5f : 2.0f);
    // The zero normals, -0 included, count as equal to each other. Their dot product with a finite
    // normal is 0, so at angle 0.5 they stay among themselves, and at 2.5, with a cosine of about
    // -0.8, they join the sums of the others too.
    normals.insert(normals.end(), {Vec3f(0, 0, 0), Vec3f(-0.0f, 0, 0), Vec3f(inf, 0, 0), Vec3f(nan, 1, 0),
                                   Vec3f(1, 0, -inf), Vec3f(0, 0, 0)});
    return normals;
}

Normals joined(std::initializer_list<Normals> parts)
{
    Normals all;
    for (const Normals& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct Case {
    const char* name;
    std::function<Normals()> normals;
    std::vector<float> angles;
};

TEST(CreaseSums, EqualTheSumsOverEveryPair)
{
    // Both round up as floats, so the cosine of half is slightly negative; the neighbouring floats
    // in the cases lie on either side of these limits.
    const float half = float(Pi / 2), whole = float(Pi);
    // Angles past π are included: the cosine rises again there, to about -0.85 at 3.7, so that
    // angle gathers fewer normals than π does.
    const std::vector<Case> cases = {
        {"scattered", [] { return scattered(3000, 1); }, {0.5f, 0.05f, 1.2f}},
        {"scattered, few", [] { return scattered(40, 2); }, {0.5f, 2.0f}},
        {"a circle a step of a tenth of the angle apart", [] { return circle(1500, 0.6, 0.5, 10, 2); }, {0.5f}},
        {"a circle about y at the angle's steps", [] { return circle(800, -0.2, 0.3, 1, 1); }, {0.3f}},
        {"a circle through both poles of x", [] { return circle(1000, 0, 0.7, 7, 0); }, {0.7f}},
        {"scattered and at the poles",
         [] {
             return joined({poles(1200, 3), scattered(800, 4)});
         },
         {0.5f, 1e-3f, half, 3.0f}},
        {"only at the poles", [] { return poles(900, 5); }, {1e-4f, 0.04f, half}},
        {"about the seam of longitude", [] { return seam(2000, 6); }, {0.5f, 0.02f, 2.5f}},
        {"near 0, 90 and 180 degrees",
         [] { return scattered(2000, 7); },
         {1e-6f, 1e-4f, std::nextafter(half, 0.0f), half, std::nextafter(half, 4.0f), whole - 1e-3f,
          std::nextafter(whole, 0.0f), whole, 3.7f}},
        {"a cluster, at an angle of its own size", [] { return clustered(2000, 1e-3, 8); }, {1e-3f, 3e-4f, 0.5f}},
        {"each normal four times", [] { return repeated(scattered(700, 9), 4); }, {0.5f}},
        {"of other lengths, none, or not finite", [] { return odd(10); }, {0.5f, 2.5f, 0.0f}},
    };
    for (const Case& test : cases) {
        const Normals normals = test.normals();
        for (const float angle : test.angles) {
            CreaseSums creases(angle);
            std::vector<ExactSum> sums;
            creases.sum(normals, sums);
            const std::vector<ExactSum> expected = everyPair(normals, angle);
            ASSERT_EQ(sums.size(), expected.size());
            size_t wrong = 0, first = 0;
            // The count goes up only on a mismatch, and the first index is kept for the message,
            // so a broken case gives one report instead of thousands.
            for (size_t i = 0; i < sums.size(); ++i)
                if (sums[i] != expected[i] && wrong++ == 0)
                    first = i;
            EXPECT_EQ(wrong, 0u) << test.name << ", angle " << angle << ": first at " << first << " of "
                                 << normals.size();
        }
    }
}

// One object serves one coordinate after another, of any number of normals.
TEST(CreaseSums, ServeOneCoordinateAfterAnother)
{
    CreaseSums creases(0.5f);
    // The sizes fall from 2000 to 5 and 0 and rise again, so anything the object kept from a
    // larger set would show up in the next sums.
    for (const Normals& normals :
         {scattered(2000, 11), scattered(5, 12), Normals{}, circle(300, 0.9, 0.5, 3, 1), scattered(2000, 13)}) {
        std::vector<ExactSum> sums;
        creases.sum(normals, sums);
        EXPECT_EQ(sums, everyPair(normals, 0.5f)) << normals.size();
    }
}

} // namespace
} // namespace Yx3d
