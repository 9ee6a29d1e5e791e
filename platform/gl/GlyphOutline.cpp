/*
 * Turns a FreeType outline into polygons, and those into triangles. The constructor lets FreeType
 * walk the outline through a table of callbacks, which split curves into chords and append the
 * points to the contours; it then drops closing duplicates and settles the direction.
 * Triangulation feeds these contours to the GLU tessellator, whose callbacks collect the corners
 * of the triangles.
 */
#include "gl/GlyphOutline.h"

#include <GL/glu.h>
#include <deque>
#include <ft2build.h>
#include <memory>
#include FT_OUTLINE_H

namespace Yx {
namespace {

/// How far, in ems, a polygon may stray from its curve: under half a pixel for text 200 pixels high.
constexpr float Tolerance = 0.002f;

/// Receives FreeType's segments.
struct Flattener {
    std::vector<GlyphOutline::Contour>& contours;
    float scale;

    Vec2f point(const FT_Vector* v) const { return Vec2f(float(v->x), float(v->y)) * scale; }
    // Needs an open contour, which FreeType's move_to makes before any segment.
    Vec2f pen() const { return contours.back().back(); }

    void lineTo(Vec2f end)
    {
        if (end != pen())
            contours.back().push_back(end);
    }

    void cubicTo(Vec2f b, Vec2f c, Vec2f d)
    {
        // With n even steps the error is at most 3/4 of the largest second difference, over n squared.
        const Vec2f a = pen();
        // A bend of 0.24 gives sqrt(0.75 * 0.24 / 0.002) = 9.49, so 10 steps. Evenly spaced points
        // on a straight line give 0, and only the end point is added.
        const float bend = std::max((a - b * 2 + c).length(), (b - c * 2 + d).length());
        const int steps = int(std::ceil(std::sqrt(0.75f * bend / Tolerance)));
        for (int i = 1; i < steps; ++i) {
            const float t = float(i) / float(steps), s = 1 - t;
            lineTo(a * (s * s * s) + b * (3 * s * s * t) + c * (3 * s * t * t) + d * (t * t * t));
        }
        // Added as it is, not computed, so that rounding cannot shift the point where the next
        // segment starts.
        lineTo(d);
    }

    // A quadratic curve is also a cubic one: with the pen at 0, control 3 and end 6, the inner
    // points become 2 and 4.
    void conicTo(Vec2f control, Vec2f end) { cubicTo((pen() + control * 2) / 3, (end + control * 2) / 3, end); }
};

Flattener& flattener(void* user)
{
    return *static_cast<Flattener*>(user);
}

// A callback that returned anything but 0 would stop the decomposition.
constexpr FT_Outline_Funcs FlattenerCalls = {
    .move_to =
        [](const FT_Vector* to, void* user) {
            flattener(user).contours.push_back({flattener(user).point(to)});
            return 0;
        },
    .line_to =
        [](const FT_Vector* to, void* user) {
            flattener(user).lineTo(flattener(user).point(to));
            return 0;
        },
    .conic_to =
        [](const FT_Vector* control, const FT_Vector* to, void* user) {
            Flattener& self = flattener(user);
            self.conicTo(self.point(control), self.point(to));
            return 0;
        },
    .cubic_to =
        [](const FT_Vector* first, const FT_Vector* second, const FT_Vector* to, void* user) {
            Flattener& self = flattener(user);
            self.cubicTo(self.point(first), self.point(second), self.point(to));
            return 0;
        }};

/// Receives the tessellator's output. It keeps pointers to the corners, hence the deque.
struct Tessellation {
    std::deque<Vec3d<double>> corners;
    std::vector<Vec2f> triangles;

    static void emit(const Vec3d<double>* corner, Tessellation* self)
    {
        self->triangles.emplace_back(float(corner->x), float(corner->y));
    }

    // Called where edges cross or corners merge. The new corner must live as long as the others,
    // since it comes back through `emit`.
    static void intersect(const GLdouble* at, void**, const GLfloat*, void** corner, Tessellation* self)
    {
        *corner = &self->corners.emplace_back(at[0], at[1], 0);
    }

    /// Listening for edge flags makes the tessellator give separate triangles instead of fans and strips.
    static void flagEdge(GLboolean) {}
};

} // namespace

GlyphOutline::GlyphOutline(FT_Outline& outline, float scale)
{
    Flattener flattener{m_contours, scale};
    FT_Outline_Decompose(&outline, &FlattenerCalls, &flattener);
    const bool inkIsOnTheRight = FT_Outline_Get_Orientation(&outline) == FT_ORIENTATION_FILL_RIGHT;
    for (Contour& contour : m_contours) {
        // The polygon closes itself, so a last point equal to the first would add an edge of no
        // length. A contour of one point becomes empty here.
        if (contour.front() == contour.back())
            contour.pop_back();
        // Outer contours and holes are all reversed, so they stay opposite to each other.
        if (inkIsOnTheRight)
            std::ranges::reverse(contour);
    }
}

std::vector<Vec2f> GlyphOutline::triangulate() const
{
    const std::unique_ptr<GLUtesselator, decltype(&gluDeleteTess)> owner(gluNewTess(), gluDeleteTess);
    GLUtesselator* tessellator = owner.get();
    gluTessCallback(tessellator, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(Tessellation::emit));
    gluTessCallback(tessellator, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(Tessellation::intersect));
    gluTessCallback(tessellator, GLU_TESS_EDGE_FLAG, reinterpret_cast<_GLUfuncptr>(Tessellation::flagEdge));
    // Overlapping contours of the same direction merge, while a hole, which runs the other way,
    // brings the winding back to 0 and stays open.
    gluTessProperty(tessellator, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tessellator, 0, 0, 1);

    Tessellation result;
    gluTessBeginPolygon(tessellator, &result);
    for (const Contour& contour : m_contours) {
        gluTessBeginContour(tessellator);
        for (const Vec2f point : contour) {
            // The coordinates are read as three doubles in a row from `x`; the last argument is
            // what `emit` receives as its corner.
            Vec3d<double>& corner = result.corners.emplace_back(point.x, point.y, 0);
            gluTessVertex(tessellator, &corner.x, &corner);
        }
        gluTessEndContour(tessellator);
    }
    gluTessEndPolygon(tessellator);
    return std::move(result.triangles);
}

} // namespace Yx
