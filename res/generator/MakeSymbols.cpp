// Writes the model files of the symbols and of the manipulator's handles into a folder.

#include "Solid.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "storage/ModelStorage.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/scene/VisualizerDefinition.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Geometry.h"
#include "view3d/scene/_3Transform.h"

#include <iostream>
#include <numbers>

namespace Yx3d {
namespace {

constexpr Vec3f Shell{0.68f, 0.69f, 0.72f}, Graphite{0.28f, 0.29f, 0.32f}, Steel{0.58f, 0.6f, 0.64f};
constexpr Vec3f Glass{0.2f, 0.55f, 0.9f}, Orange{1, 0.52f, 0.08f}, Ochre{0.8f, 0.68f, 0.2f}, Teal{0.12f, 0.66f, 0.52f};

constexpr Vec3f X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};

struct Axis {
    const char* letter;
    Vec3f direction;
    Vec3f color;
};

constexpr Axis AxisX{"x", X, {0.92f, 0.22f, 0.2f}};
constexpr Axis AxisY{"y", Y, {0.3f, 0.78f, 0.25f}};
constexpr Axis AxisZ{"z", Z, {0.22f, 0.45f, 1}};

// A mesh has one appearance and so one colour, which is why the symbols below add up solids by
// colour and not by part: the photo camera's lens, grip and display are one mesh because all three
// are graphite.
SmartPtr<_3Object> mesh(const String& name, const Vec3f& color, const Solid& solid)
{
    const auto appearance = _3Appearance::withColor(color);
    _3Material& material = *appearance->getMaterial();
    // A little glow keeps the colour readable on the side that no light reaches.
    material.setEmissiveColor(color * 0.2f);
    material.setSpecularColor({0.3f, 0.3f, 0.3f});
    material.setShininess(40);

    const auto container = make<_3GeoContainer>();
    container->setGeometry(solid.toGeometry());
    container->setAppearance(appearance);
    const auto node = make<_3Mesh>();
    node->setName(name);
    node->setData(container);
    return node;
}

// An empty list of children gives a bare transform, which writeAll uses for the manipulator
// without handles. The default placement is the identity.
SmartPtr<_3Transform> group(const String& name, const Yx::ObjectList& children, const Mat4f& placement = {})
{
    auto node = make<_3Transform>();
    node->setName(name);
    node->setTrafoOut(placement);
    node->addChildren(children);
    return node;
}

// The scanner and the cameras are in metres, with y up and the origin where their rays meet.

Yx::ObjectList tripod(float top, float floor)
{
    Solid tubes, clamps;
    for (int leg = 0; leg < 3; ++leg) {
        const float angle = 2 * std::numbers::pi_v<float> * float(leg) / 3;
        const Vec3f outwards{std::sin(angle), 0, std::cos(angle)};
        const Vec3f hip = outwards * 0.06f + Y * (top - 0.03f), foot = outwards * 0.52f + Y * floor;
        // A share of 0 is the hip and 1 the foot. The tube thins from 0.019 to 0.012 half way
        // down; the clamp from 0.47 to 0.53 covers that step, and the foot piece starts at 0.94 to
        // take in the tube's end at 0.96.
        const auto down = [&](float share) { return hip + (foot - hip) * share; };
        tubes += Solid::rod(hip, down(0.5f), 0.019f) + Solid::rod(down(0.5f), down(0.96f), 0.012f);
        clamps += Solid::rod(down(0.47f), down(0.53f), 0.026f) + Solid::rod(down(0.94f), foot, 0.018f);
    }
    return {mesh("Legs", Steel, tubes),
            mesh("Head and clamps", Graphite, clamps + Solid::cylinder(0.095f, top - 0.05f, top).along(Y))};
}

Yx::ObjectList scanner()
{
    const Solid tower = Solid::box({0.1f, 0.24f, 0.15f}, 0.025f), panel = Solid::box({0.01f, 0.11f, 0.09f}, 0.004f);
    // The towers fill x from 0.05 to 0.15 on either side, which leaves a gap 0.1 wide for the
    // mirror at the origin. The base reaches up to y = -0.08 and the towers down to -0.145, so
    // they overlap instead of merely touching.
    const Solid housing = tower.at({-0.1f, -0.025f, 0}) + tower.at({0.1f, -0.025f, 0}) +
                          Solid::box({0.3f, 0.09f, 0.15f}, 0.025f).at(Y * -0.125f);
    const Solid trim = Solid::cylinder(0.05f, -0.052f, -0.035f).along(X) +
                       Solid::cylinder(0.05f, 0.035f, 0.052f).along(X) + panel.at({-0.148f, -0.02f, 0}) +
                       panel.at({0.148f, -0.02f, 0});

    // The origin is 1.5 above the floor. The tripod's top at -0.22 is also the turntable's lower
    // end, so a change to one height needs the other.
    Yx::ObjectList parts = tripod(-0.22f, -1.5f);
    parts.push_back(mesh("Housing", Orange, housing));
    parts.push_back(mesh("Trim", Graphite, trim));
    parts.push_back(mesh("Mirror", Glass, Solid::sphere(0.042f)));
    parts.push_back(mesh("Turntable", Shell, Solid::cylinder(0.07f, -0.22f, -0.165f).along(Y)));
    return parts;
}

/// Looks along +z, as a photo's camera does once its scan node has placed the symbol.
Yx::ObjectList photoCamera()
{
    const Solid body = Solid::box({0.3f, 0.19f, 0.1f}, 0.022f).at(Z * -0.17f) +
                       Solid::box({0.1f, 0.06f, 0.09f}, 0.018f).at({0, 0.1f, -0.17f});
    // The profile climbs the outside of the barrel to the rim at z = 0, then turns inwards and
    // back to radius 0.058 at -0.015, where the glass begins with the same point. Its open rear
    // end at -0.125 is hidden in the body, whose front is at -0.12.
    const Solid lens = Solid::lathe(
        {{0.066f, -0.125f}, {0.066f, -0.05f}, {0.075f, -0.045f}, {0.075f, 0}, {0.062f, 0}, {0.058f, -0.015f}});
    const Solid grip = Solid::box({0.065f, 0.15f, 0.06f}, 0.02f).at({-0.11f, -0.01f, -0.115f});
    const Solid display = Solid::box({0.18f, 0.12f, 0.01f}, 0.004f).at(Z * -0.218f);
    return {mesh("Body", Ochre, body), mesh("Lens and grip", Graphite, lens + grip + display),
            mesh("Glass", Glass, Solid::lathe({{0.058f, -0.015f}, {0.035f, -0.006f}, {0, -0.002f}})),
            mesh("Release", Shell, Solid::cylinder(0.016f, 0.09f, 0.11f).along(Y).at({-0.105f, 0, -0.17f}))};
}

/// Looks along -z, as a view's camera does.
Yx::ObjectList viewCamera()
{
    const Solid reel = Solid::cylinder(0.1f, -0.03f, 0.03f).along(X),
                hub = Solid::cylinder(0.03f, -0.036f, 0.036f).along(X);
    const Vec3f front{0, 0.19f, 0.27f}, back{0, 0.19f, 0.48f};
    // The profile is drawn looking along +z, from the narrow end at -0.19 to the opening at 0.
    // Turning it to -z brings the narrow end to +0.19, just inside the body, which starts at 0.18.
    const Solid hood =
        Solid::lathe({{0.055f, -0.19f}, {0.055f, -0.11f}, {0.11f, 0}, {0.1f, 0}, {0.06f, -0.07f}}).along(-Z);
    return {mesh("Body", Teal, Solid::box({0.17f, 0.21f, 0.38f}, 0.025f).at(Z * 0.37f)),
            mesh("Hood and reels", Graphite, hood + reel.at(front) + reel.at(back)),
            mesh("Hubs", Shell, hub.at(front) + hub.at(back)),
            mesh("Glass", Glass, Solid::lathe({{0.06f, -0.07f}, {0.035f, -0.06f}, {0, -0.056f}}).along(-Z))};
}

/// Its arms are 1 long; an origin scales it by its radius.
Yx::ObjectList axisTriad()
{
    Yx::ObjectList parts{mesh("Centre", Shell, Solid::sphere(0.075f))};
    for (const Axis& axis : {AxisX, AxisY, AxisZ})
        parts.push_back(mesh(axis.letter, axis.color, Solid::arrow(1, 0.028f, 0.24f).along(axis.direction)));
    return parts;
}

// Handles are laid out for a cube of edge 1 about the origin. The name of the transform above a handle says what it
// does, so it must hold no x, y or z but its axis. A box moves that transform and replaces its scale.

SmartPtr<_3Transform> handle(const String& name, const Vec3f& color, const Solid& solid, const Mat4f& placement)
{
    // The marker goes on the mesh, while the name and the placement go on the transform above it.
    const auto node = mesh("Handle", color, solid);
    node->addAttribute(Yx::AttrNames::key(Yx::AttrName::Marker),
                       make<Yx::Attr<String>>(Yx::AttrStrings::key(Yx::Message::ManipulatorHandle)));
    return group(name, {node}, placement);
}

Mat4f placed(float scale, const Vec3f& outwards, const Vec3f& position)
{
    // The factors apply from left to right: the solid shrinks about its own origin, turns, and
    // then moves, so the position is neither scaled nor turned.
    return Mat4f::scaling({scale, scale, scale}) * turnZTo(outwards) * Mat4f::translation(position);
}

/// One on each of the two faces that the axis goes through.
Yx::ObjectList faceHandles(const String& kind, const Axis& axis, const Solid& solid, float scale)
{
    const String name = kind + " " + axis.letter;
    return {handle(name, axis.color, solid, placed(scale, axis.direction, axis.direction / 2)),
            handle(name + " negative", axis.color, solid, placed(scale, -axis.direction, -axis.direction / 2))};
}

/// Crossed arrows that lie in the plane in which they move the object.
Yx::ObjectList moveHandles(const Axis& normal)
{
    Solid cross = Solid::sphere(0.075f);
    for (const Vec3f& direction : {X, -X, Y, -Y})
        cross += Solid::arrow(0.45f, 0.028f, 0.18f).along(direction);
    // Halved by the scale, the cross floats 0.04 off the face, just more than its ball's radius of
    // 0.0375, and its arrows reach 0.225 from the middle. The name holds the normal, so the
    // handles for moving in the xy plane are called "Move z".
    return faceHandles("Move", normal, cross.at(Z * 0.08f), 0.5f);
}

Yx::ObjectList scaleHandles(const Axis& axis)
{
    // The stalk starts on the face at z = 0 and ends at 0.6 inside the cube, which begins at
    // 0.525. At a scale of 0.15 the knob stands out by about 0.16.
    const Solid knob = Solid::cylinder(0.09f, 0, 0.6f) + Solid::box({0.55f, 0.55f, 0.55f}, 0.06f).at(Z * 0.8f);
    return faceHandles("Scale", axis, knob, 0.15f);
}

Yx::ObjectList cornerHandles()
{
    const Solid ball = Solid::sphere(0.11f);
    const Vec3f corner{0.5f, 0.5f, 0.5f};
    return {handle("ScaleProp", Orange, ball, placed(0.5f, Z, corner)),
            handle("ScaleProp negative", Orange, ball, placed(0.5f, Z, -corner))};
}

/// A box scales a ring by half its longest face diagonal, so one a little wider than 1 clears it.
Yx::ObjectList rotateHandle(const Axis& axis, Vec2f thickness = {0.024f, 0.024f})
{
    // The inner edge stays at 1.05 whatever the thickness: a half axis of 0.024 puts the middle of
    // the ring at 1.074, one of 0.09 at 1.14.
    const Solid ring = Solid::ring(1.05f + thickness.x, thickness);
    return {handle(String("Rotate ") + axis.letter, axis.color, ring, turnZTo(axis.direction))};
}

bool write(const std::filesystem::path& folder, const VisualizerDefinition& definition, const Yx::ObjectList& parts)
{
    // The save below is given no model, so the new one has to be current before it. A model for
    // each file keeps the symbols of earlier files out of the later ones.
    const auto model = Yx::Models::the()->newContext();
    model->makeCurrent();
    model->root()->addChild(group(definition.objectName, parts));

    const auto file = folder / definition.fileName;
    std::filesystem::create_directories(file.parent_path());
    Yx::ModelStorage storage;
    const bool saved = storage.save(file) == Result::Ok;
    if (!saved)
        std::cerr << storage.getMessage() << '\n';
    // Reached after a failed save too, so the model is removed either way.
    Yx::Models::the()->rmContext(model->getId());
    return saved;
}

bool writeAll(const std::filesystem::path& folder)
{
    // Each pair only refers to its definition but holds its own list of parts, and all the parts
    // are built before the first file is written.
    const std::pair<const VisualizerDefinition&, Yx::ObjectList> files[] = {
        {VIS_SCANPOS, scanner()},
        {VIS_PHOTOCAMPOS, photoCamera()},
        {VIS_CAMERAPOS, viewCamera()},
        {VIS_ORIGINPOS, axisTriad()},
        {VIS_MANIPULATOR_EMPTY, {group("Handles", {})}},
        {VIS_MANIPULATOR_ROT_X, rotateHandle(AxisX)},
        {VIS_MANIPULATOR_ROT_Y, rotateHandle(AxisY)},
        {VIS_MANIPULATOR_ROT_Z, rotateHandle(AxisZ)},
        {VIS_MANIPULATOR_ROT_ZB, rotateHandle(AxisZ, {0.09f, 0.018f})},
        {VIS_MANIPULATOR_MOVE_XY, moveHandles(AxisZ)},
        {VIS_MANIPULATOR_MOVE_XZ, moveHandles(AxisY)},
        {VIS_MANIPULATOR_MOVE_YZ, moveHandles(AxisX)},
        {VIS_MANIPULATOR_SCALE_PROP, cornerHandles()},
        {VIS_MANIPULATOR_SCALE_X, scaleHandles(AxisX)},
        {VIS_MANIPULATOR_SCALE_Y, scaleHandles(AxisY)},
        {VIS_MANIPULATOR_SCALE_Z, scaleHandles(AxisZ)}};
    // Stops at the first file that fails; the ones written before it stay.
    return std::ranges::all_of(files, [&](const auto& file) { return write(folder, file.first, file.second); });
}

} // namespace
} // namespace Yx3d

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "usage: make_symbols FOLDER\n";
        return EXIT_FAILURE;
    }
    return Yx3d::writeAll(argv[1]) ? EXIT_SUCCESS : EXIT_FAILURE;
}
