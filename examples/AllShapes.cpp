// Draws docs/shapes.png: every kind of shape, each with a label. Needs no display.
// Most are objects of the model, which any view mirrors. The others exist only as nodes, and go straight into a scene.

#include <model/AppInterface.h>
#include <model/ClippingBox.h>
#include <model/Models.h>
#include <model/RootObject.h>
#include <model/Shapes.h>
#include <storage/ImageIO.h>
#include <view3d/Library.h>
#include <view3d/camera/Camera.h>
#include <view3d/embed/ModelView.h>
#include <view3d/scene/ShapeParts.h>
#include <view3d/scene/_3Root.h>
#include <view3d/shapes/_3Box.h>
#include <view3d/shapes/_3Cone.h>
#include <view3d/shapes/_3LabelObject.h>
#include <view3d/shapes/_3Polygon2d.h>
#include <view3d/shapes/_3SphereSegment.h>
#include <view3d/viewer/AllocScene.h>
#include <view3d/viewer/OglViewer.h>
#include <window/OffscreenSurface.h>

#include <iostream>

using namespace Yx3d;

namespace {

using Point = Vec3d<double>;
using Matrix = Mat4d<double>;
using std::numbers::pi;

// The surface is made in this size and pixelOf projects with it; the two must agree, or the screen
// polygon misses its place.
constexpr Vec2i PictureSize{1320, 760};

/// Stands shapes side by side before the camera, in rows from the upper left.
class Showcase {
public:
    Showcase(Yx::Object& model, ModelView& view) : m_model(model), m_view(view)
    {
        // Six columns of 2.2 units take 13.2 of the width of 14, which leaves a narrow margin. The
        // camera is set up here, before any place is handed out, because pixelOf depends on it.
        view.lookAt(m_towardsEye * Distance, {});
        view.camera()->setWidth(Width, Distance);
    }

    /// The next free place, with a label at `anchor` unless the caption is empty. It is about 2 units wide.
    SmartPtr<Yx::Transform> nextPlace(const String& caption, const Vec3f& anchor = {}, const Matrix& pose = {})
    {
        const int row = m_count / Columns, column = m_count % Columns;
        ++m_count;
        // Two unit vectors at right angles to the line of sight, so that the places lie in a plane
        // facing the camera and none looks larger for being nearer. This needs a direction to the
        // eye that is not vertical; otherwise the first cross product would be zero.
        const Point right = Point(0, 0, 1).cross(m_towardsEye).normalized(), up = m_towardsEye.cross(right);
        const auto place = make<Yx::Transform>();
        // The pose acts first, about the shape's own origin, and the translation then carries the
        // result to its place. Columns 0 to 5 lie at -5.5 to 5.5 units from the middle, rows 0 to
        // 2 at 2.31, 0.11 and -2.09 units of height.
        place->setDTrafoOut(pose * Matrix::translation((right * (column - 2.5) + up * (1.05 - row)) * Spacing));
        // The place has to be in the model before a label is hung on it, as addNode looks up the
        // node that mirrors it.
        m_model.addChild(place);

        if (!caption.isEmpty()) {
            const auto label = make<_3LabelObject>();
            label->setCaption(caption);
            // The anchor is in the frame of the place, so the pose moves it too: the plane's
            // anchor of 0.5 along y, scaled by 1.4, ends 0.7 from the centre.
            label->getPrimitiveAttrContainer()->set(_3PrimitiveAttrContainer::Position, anchor);
            addNode(place, label);
        }
        return place;
    }

    // Hangs a node that has no object in the model under the node mirroring `place`, so that it
    // takes over the place's transformation. `place` must come from nextPlace or otherwise be in
    // the model that the view shows.
    void addNode(const Yx::Object* place, _3Object* node)
    {
        // Held until the method ends, so that the lookup and the insertion happen under the same
        // write access to the scene.
        const AllocScene lock(&m_view.ogl(), AllocScene::getWriteContext());
        node->setVisible(true);
        m_view.scene().lookupMatchToObject(place)->addChild(node);
    }

    /// From the lower left corner.
    Vec2f pixelOf(const Yx::Transform& place) const
    {
        // The translation is also the global position because places hang directly under the root.
        // nextPlace sets a transformation on each place it returns, so there is one to
        // dereference.
        const Vec3f centre(place.getDTrafoOut()->getTranslation());
        const Vec3f pixel = m_view.camera()->fromWorldToClipSpace(centre, PictureSize.x, PictureSize.y);
        return {pixel.x, pixel.y};
    }

private:
    static constexpr int Columns = 6;
    static constexpr float Spacing = 2.2f, Width = 14, Distance = 30;

    Yx::Object& m_model;
    ModelView& m_view;
    const Point m_towardsEye = Point(0.5, -1, 0.5).normalized();
    // Places handed out so far. The order of the calls alone decides where a shape stands.
    int m_count = 0;
};

// A shape with a fit result as its child, whose state combines the flag for fitted with the grade.
template <class Shape>
SmartPtr<Shape> fitted(int grade)
{
    const auto fit = make<Yx::ObjectFit>();
    fit->set(Yx::ObjectFit::State, Yx::FitState::Fitted | grade);
    auto shape = make<Shape>();
    shape->addChild(fit);
    return shape;
}

SmartPtr<_3Appearance> glossy(const Vec3f& color)
{
    auto appearance = makeShapeAppearance();
    appearance->getMaterial()->setDiffuseColor(color);
    return appearance;
}

void showSolids(Showcase& showcase)
{
    const auto sphere = fitted<Yx::Sphere>(Yx::FitState::Good);
    sphere->set(Yx::Sphere::Radius, 0.7);
    showcase.nextPlace("Sphere, good fit", {0, 0, 0.7f})->addChild(sphere);

    const auto pipe = fitted<Yx::Pipe>(Yx::FitState::Fair);
    pipe->set(Yx::Pipe::Axis, {1, 0, 0.4});
    pipe->set(Yx::Pipe::Radius, 0.35);
    pipe->set(Yx::Pipe::Length, 1.4);
    // The label touches the pipe's upper edge: 0.52 along the normalised axis gives (0.48, 0,
    // 0.19), and the radius of 0.35 across it adds (-0.13, 0, 0.33).
    showcase.nextPlace("Pipe, fair fit", {0.35f, 0, 0.52f})->addChild(pipe);

    const auto cone = make<_3ConeAttrContainer>();
    cone->set(_3ConeAttrContainer::Radius, 0.65);
    cone->set(_3ConeAttrContainer::Length, 1.4);
    showcase.addNode(showcase.nextPlace("Cone", {0, 0.7f, 0}, Matrix::rotation({1, 0, 0}, pi / 2)),
                     makeShape<_3Cone>(cone, make<_3Geometry>(), glossy({0.95f, 0.5f, 0.2f})));

    const auto segment = make<_3SphereSegment>();
    segment->getSphereAttrContainer()->set(_3SphereAttrContainer::Radius, 0.85);
    segment->setSegmentBorders({-pi, 0.35}, {-0.3 * pi, 0.35}, {-pi, -1.3}, {-0.3 * pi, -1.3});
    segment->getGeoContainer()->setAppearance(glossy({0.2f, 0.7f, 0.75f}));
    // The anchor lies on the sphere at the upper border's angle of 0.35: 0.85 × cos 0.35 = 0.8 and
    // 0.85 × sin 0.35 = 0.29.
    showcase.addNode(showcase.nextPlace("Sphere segment", {0, 0.8f, 0.29f}), segment);

    const auto droplet = make<Yx::Droplet>();
    droplet->set(Yx::Droplet::MajorAxis, {0.75, 0, 0.3});
    // At right angles to the major axis, as 0.75 × -0.18 + 0.3 × 0.45 = 0. Whoever tilts one axis
    // has to tilt the other.
    droplet->set(Yx::Droplet::MinorAxis, {-0.18, 0, 0.45});
    showcase.nextPlace("Droplet", {0.4f, 0, 0.53f})->addChild(droplet);

    const auto box = make<_3Box2>();
    box->getAttrContainer()->set(_3BoxAttrContainer2::Size, {1.2f, 0.9f, 0.9f});
    box->getGeoContainer()->setAppearance(glossy({0.6f, 0.45f, 0.85f}));
    showcase.addNode(showcase.nextPlace("Box", {0.6f, 0.45f, 0.45f}), box);
}

void showFlatShapes(Showcase& showcase)
{
    const auto plane = fitted<Yx::Plane>(Yx::FitState::Poor);
    showcase.nextPlace("Plane, poor fit", {0, 0.5f, 0}, Matrix::scaling({1.4, 1.4, 2}))->addChild(plane);

    const auto slab = fitted<Yx::Slab>(Yx::FitState::Good);
    slab->set(Yx::Slab::Thickness, 0.4);
    showcase.nextPlace("Slab", {0, 0.5f, 0}, Matrix::scaling({1.3, 1.3, 1.3}))->addChild(slab);

    const auto rectangle = make<Yx::Rectangle>();
    rectangle->set(Yx::Rectangle::Normal, {0, -1, 0});
    rectangle->set(Yx::Rectangle::MajorAxis, {0.8, 0, 0});
    rectangle->set(Yx::Rectangle::MinorAxis, {0, 0, 0.45});
    showcase.nextPlace("Rectangle", {0, 0, 0.45f})->addChild(rectangle);

    const auto wall = make<Yx::PlaneEx>();
    wall->set(Yx::PlaneEx::Normal, {0, -1, 0});
    wall->set(Yx::PlaneEx::Position, {0, 0, 0.35});
    // A gabled wall. Its label sits on the right slope, at 0.85 - 0.3 × 0.55 / 0.9 = 0.67. The
    // holes below lie within this outline and in the same plane, y = 0.
    wall->set(Yx::PlaneEx::Outline, {{-0.9, 0, -0.6}, {0.9, 0, -0.6}, {0.9, 0, 0.3}, {0, 0, 0.85}, {-0.9, 0, 0.3}});
    wall->set(Yx::PlaneEx::Holes, {{{-0.65, 0, -0.25}, {-0.2, 0, -0.25}, {-0.2, 0, 0.15}, {-0.65, 0, 0.15}},
                                   {{0.2, 0, -0.5}, {0.6, 0, -0.5}, {0.6, 0, 0.15}, {0.2, 0, 0.15}}});
    showcase.nextPlace("Extended plane", {0.3f, 0, 0.67f})->addChild(wall);

    Yx::Polygon3d helix;
    // Three turns of about 50 points each, rising by 0.4 a turn from -0.55 to about 0.65, which
    // roughly centres the helix on its place.
    for (double turns = 0; turns < 3; turns += 0.02)
        helix.emplace_back(0.6 * std::cos(2 * pi * turns), 0.6 * std::sin(2 * pi * turns), 0.4 * turns - 0.55);
    const auto line = make<Yx::Line>();
    line->set(Yx::Line::Polygon, helix);
    showcase.nextPlace("Line", Vec3f(helix.back()))->addChild(line);

    const auto points = showcase.nextPlace("Points", {0.15f, 0, 0.5f});
    // The first position names its type because the list's element type is deduced from it; bare
    // braces alone would not compile.
    for (const Point& position :
         {Point(-0.6, 0, -0.3), {-0.45, 0, 0.3}, {0.15, 0, 0.38}, {0.1, 0, -0.2}, {0.6, 0, 0.1}}) {
        const auto point = make<Yx::Point3d>();
        point->set(Yx::Point3d::Position, position);
        points->addChild(point);
    }
}

void showScreenPolygon(Showcase& showcase)
{
    const auto place = showcase.nextPlace("Screen polygon", {0.2f, 0.1f, 0.55f});
    // The corners are in pixels, so the polygon does not follow the camera. Its centre is right
    // only for the camera as it stands now, which must not move before the picture is taken.
    const SVec2d<double> centre(showcase.pixelOf(*place));
    // Offsets from the centre. With about 94 pixels to a unit, the width of 130 pixels is about
    // 1.4 units and stays within the spacing of 2.2.
    _3Polygon2d::Points corners{{-65, -30}, {-5, -65}, {65, -35}, {25, 0}, {45, 50}, {-40, 50}};
    for (auto& corner : corners)
        corner = corner + centre;

    const auto polygon = make<_3Polygon2d>();
    polygon->setMode(_3Polygon2d::CLOSED_POLYGON);
    polygon->setPolygon(corners, 0, {230, 60, 120, 170});
    showcase.addNode(place, polygon);
}

/// These carry a label of their own.
SmartPtr<Yx::ClippingBox> showClippingBox(Showcase& showcase, const String& name, Yx::ClippingBox::ClippingMode mode)
{
    auto box = make<Yx::ClippingBox>();
    box->setName(name);
    box->set(Yx::ClippingBox::Mode, mode);
    box->setDTrafoOut(Matrix::scaling({1.2, 1, 1}));
    // Takes a place without a caption, since a second label would compete with the one showing the
    // box's name. The box keeps its scaling in its own transformation, apart from the place's.
    showcase.nextPlace({})->addChild(box);
    return box;
}

void showAids(Showcase& showcase, Yx::RootObject& model)
{
    const auto origin = make<Yx::Origin>();
    origin->set(Yx::Origin::Radius, 0.85);
    showcase.nextPlace("Origin", {0, 0, 0.85f})->addChild(origin);

    const auto bounds = make<Yx::BoundsFallbackObject>();
    bounds->set(Yx::Bounds::BoundMin, {-0.55f, -0.45f, -0.45f});
    bounds->set(Yx::Bounds::BoundMax, {0.55f, 0.45f, 0.45f});
    showcase.nextPlace("Bounds", {0, 0.5f, 0.5f})->addChild(bounds);

    showScreenPolygon(showcase);
    showClippingBox(showcase, "Clipping box", Yx::ClippingBox::KeepInside);
    showClippingBox(showcase, "Removes inside", Yx::ClippingBox::RemoveInside);
    // The selection is part of the model and stays set, so the picture shows this box as selected.
    model.setSelection({showClippingBox(showcase, "Selected", Yx::ClippingBox::KeepInside)});
}

SmartPtr<Yx::Image> toImage(const Yx::Frame& frame)
{
    auto image = make<Yx::Image>(frame.size.x, frame.size.y, Yx::ImageFormat::Color);
    for (int y = 0; y < frame.size.y; ++y) {
        for (int x = 0; x < frame.size.x; ++x)
            image->setColor(x, y, frame.at(x, y));
    }
    return image;
}

bool photographShapes(Yx::RootObject& model, const char* file)
{
    Yx::theApp()->set(Yx::AppInterface::BackgroundTopColor, {0.92f, 0.92f, 0.92f});
    Yx::theApp()->set(Yx::AppInterface::BackgroundBottomColor, {0.72f, 0.72f, 0.72f});
    const auto surface = make<Yx::OffscreenSurface>(PictureSize);
    const auto view = ModelView::open(surface);

    Showcase showcase(model, *view);
    // Each of the three calls takes six places and so fills one row; a shape added to one of them
    // shifts all that follow.
    showSolids(showcase);
    showFlatShapes(showcase);
    showAids(showcase, model);

    // The view's own `takePicture` would leave out the compass.
    const bool drawn = view->waitUntilRefined();
    // The frame has to be copied before the window is destroyed. The window goes even if the
    // drawing was not finished, and then no file is written.
    const auto picture = toImage(surface->getFrame());
    view->destroyWindow();
    return drawn && Yx::ImageIO::saveImage(*picture, file) == Result::Ok;
}

} // namespace

int main(int argc, char* argv[])
{
    const char* file = argc > 1 ? argv[1] : "shapes.png";
    attach();
    const auto model = Yx::Models::the()->newContext();
    model->makeCurrent();

    bool saved = false;
    try {
        saved = photographShapes(*model->root(), file);
        std::cout << (saved ? "Wrote " : "Could not write ") << file << '\n';
    } catch (const Yx::Exception& error) {
        // saved is still false here, so the context is removed and the library detached as usual,
        // and the exit status is 1.
        std::cerr << error.what() << '\n';
    }

    Yx::Models::the()->rmContext(model->getId());
    detach();
    return saved ? 0 : 1;
}
