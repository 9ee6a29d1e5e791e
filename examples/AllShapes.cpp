// Draws docs/shapes.png: every kind of shape, each with a label. Needs no display.
// Most are objects of the model, which any view mirrors. The others exist only as nodes, and go straight into a scene.

#include <model/AppInterface.h>
#include <model/ClippingBox.h>
#include <model/Models.h>
#include <model/RootObject.h>
#include <model/Shapes.h>
#include <storage/ImageIO.h>
#include <view3d/Library.h>
#include <view3d/annotation/_3LabelObject.h>
#include <view3d/camera/Camera.h>
#include <view3d/embed/ModelView.h>
#include <view3d/scene/_3Root.h>
#include <view3d/shapes/ShapeParts.h>
#include <view3d/shapes/_3Box.h>
#include <view3d/shapes/_3Cone.h>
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

constexpr Vec2i PictureSize{1400, 900};
constexpr Point Up{0, 0, 1};

/// Stands shapes side by side on a wall, in rows from the upper left.
class Showcase {
public:
    Showcase(Yx::Object& model, ModelView& view) : m_model(model), m_view(view) {}

    void show(const String& caption, Yx::Object* object) { nextPlace(caption)->addChild(object); }

    void showNode(const String& caption, _3Object* node, const Matrix& placement = {})
    {
        const auto place = nextPlace(caption, placement);
        const AllocScene lock(&m_view.ogl(), AllocScene::writeContext);
        node->setVisible(true);
        m_view.scene().lookupMatchToObject(place)->addChild(node);
    }

    /// Where the next shape's centre will be.
    Point nextCentre() const
    {
        return {(m_count % Columns - (Columns - 1) / 2.0) * Spacing, 0, (1 - m_count / Columns) * RowHeight};
    }

    SmartPtr<Yx::Transform> nextPlace(const String& caption, const Matrix& placement = {})
    {
        const Point centre = nextCentre();
        ++m_count;
        const auto place = make<Yx::Transform>();
        place->setDTrafoOut(placement * Matrix::rotation(Up, -0.5) * Matrix::rotation({1, 0, 0}, 0.42) *
                            Matrix::translation(centre));
        m_model.addChild(place);
        if (!caption.isEmpty())
            label(*place, caption, centre + Point(-0.55, -1, -1.3));
        return place;
    }

private:
    static constexpr int Columns = 6;
    static constexpr double Spacing = 2.2, RowHeight = 2.6;

    void label(const Yx::Object& place, const String& caption, const Point& anchor)
    {
        const auto label = make<_3LabelObject>();
        label->setCaption(caption);
        label->setGlobalPosition(Vec3f(anchor));
        const AllocScene lock(&m_view.ogl(), AllocScene::writeContext);
        m_view.scene().lookupMatchToObject(&place)->addChild(label);
    }

    Yx::Object& m_model;
    ModelView& m_view;
    int m_count = 0;
};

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
    showcase.show("Sphere, good fit", sphere);

    const auto pipe = fitted<Yx::Pipe>(Yx::FitState::Fair);
    pipe->set(Yx::Pipe::Axis, {1, 0, 0.4});
    pipe->set(Yx::Pipe::Radius, 0.35);
    pipe->set(Yx::Pipe::Length, 1.4);
    showcase.show("Pipe, fair fit", pipe);

    const auto cone = make<_3ConeAttrContainer>();
    cone->set(_3ConeAttrContainer::Radius, 0.65);
    cone->set(_3ConeAttrContainer::Length, 1.4);
    showcase.showNode("Cone", makeShape<_3Cone>(cone, make<_3Geometry>(), glossy({0.95f, 0.5f, 0.2f})),
                      Matrix::rotation({1, 0, 0}, pi / 2));

    const auto segment = make<_3SphereSegment>();
    segment->getSphereAttrContainer()->set(_3SphereAttrContainer::Radius, 0.85);
    segment->setSegmentBorders({-0.9 * pi, 0.6}, {-0.15 * pi, 0.6}, {-0.9 * pi, -1.1}, {-0.15 * pi, -1.1});
    segment->getGeoContainer()->setAppearance(glossy({0.2f, 0.7f, 0.75f}));
    showcase.showNode("Sphere segment", segment);

    const auto droplet = make<Yx::Droplet>();
    droplet->set(Yx::Droplet::MajorAxis, {0.75, 0, 0.3});
    droplet->set(Yx::Droplet::MinorAxis, {-0.18, 0, 0.45});
    showcase.show("Droplet", droplet);

    const auto box = make<_3Box2>();
    box->getAttrContainer()->set(_3BoxAttrContainer2::Size, {1.2f, 0.9f, 0.9f});
    box->getGeoContainer()->setAppearance(glossy({0.6f, 0.45f, 0.85f}));
    showcase.showNode("Box", box);
}

void showFlatShapes(Showcase& showcase)
{
    const auto plane = fitted<Yx::Plane>(Yx::FitState::Poor);
    showcase.nextPlace("Plane, poor fit", Matrix::scaling({1.4, 1.4, 2}))->addChild(plane);

    const auto slab = fitted<Yx::Slab>(Yx::FitState::Good);
    slab->set(Yx::Slab::Thickness, 0.4);
    showcase.nextPlace("Slab", Matrix::scaling({1.3, 1.3, 1.3}))->addChild(slab);

    const auto rectangle = make<Yx::Rectangle>();
    rectangle->set(Yx::Rectangle::Normal, {0, -1, 0});
    rectangle->set(Yx::Rectangle::MajorAxis, {0.8, 0, 0});
    rectangle->set(Yx::Rectangle::MinorAxis, {0, 0, 0.45});
    showcase.show("Rectangle", rectangle);

    const auto wall = make<Yx::PlaneEx>();
    wall->set(Yx::PlaneEx::Normal, {0, -1, 0});
    wall->set(Yx::PlaneEx::Position, {0, 0, 0.35});
    wall->set(Yx::PlaneEx::Outline, {{-0.9, 0, -0.6}, {0.9, 0, -0.6}, {0.9, 0, 0.3}, {0, 0, 0.85}, {-0.9, 0, 0.3}});
    wall->set(Yx::PlaneEx::Holes, {{{-0.65, 0, -0.25}, {-0.2, 0, -0.25}, {-0.2, 0, 0.15}, {-0.65, 0, 0.15}},
                                   {{0.2, 0, -0.5}, {0.6, 0, -0.5}, {0.6, 0, 0.15}, {0.2, 0, 0.15}}});
    showcase.show("Extended plane", wall);

    Yx::Polygon3d helix;
    for (double turns = 0; turns < 3; turns += 0.02)
        helix.emplace_back(0.6 * std::cos(2 * pi * turns), 0.6 * std::sin(2 * pi * turns), 0.4 * turns - 0.55);
    const auto line = make<Yx::Line>();
    line->set(Yx::Line::Polygon, helix);
    showcase.show("Line", line);

    const auto points = showcase.nextPlace("Points");
    for (const Point& position : {Point(-0.6, 0, -0.3), {-0.2, 0, 0.4}, {0.1, 0, -0.2}, {0.6, 0, 0.3}}) {
        const auto point = make<Yx::Point3d>();
        point->set(Yx::Point3d::Position, position);
        points->addChild(point);
    }
}

/// These carry a label of their own.
SmartPtr<Yx::ClippingBox> showClippingBox(Showcase& showcase, const String& name, Yx::ClippingBox::ClippingMode mode)
{
    auto box = make<Yx::ClippingBox>();
    box->setName(name);
    box->set(Yx::ClippingBox::Mode, mode);
    box->setDTrafoOut(Matrix::scaling({1.2, 1, 1}));
    showcase.show({}, box);
    return box;
}

void showAids(Showcase& showcase, Yx::RootObject& model)
{
    const auto origin = make<Yx::Origin>();
    origin->set(Yx::Origin::Radius, 0.85);
    showcase.show("Origin", origin);

    const auto bounds = make<Yx::BoundsFallbackObject>();
    bounds->set(Yx::Bounds::BoundMin, {-0.55f, -0.45f, -0.45f});
    bounds->set(Yx::Bounds::BoundMax, {0.55f, 0.45f, 0.45f});
    showcase.show("Bounds", bounds);

    showClippingBox(showcase, "Keeps inside", Yx::ClippingBox::KeepInside);
    showClippingBox(showcase, "Removes inside", Yx::ClippingBox::RemoveInside);
    showClippingBox(showcase, "Switched off", Yx::ClippingBox::KeepInside)->set(Yx::ClippingBox::Enabled, false);
    model.setSelection({showClippingBox(showcase, "Selected", Yx::ClippingBox::KeepInside)});
}

bool photographShapes(Yx::RootObject& model, const char* file)
{
    Yx::theApp()->set(Yx::AppInterface::BackgroundTopColor, {0.93f, 0.95f, 0.98f});
    Yx::theApp()->set(Yx::AppInterface::BackgroundBottomColor, {0.72f, 0.76f, 0.82f});
    const auto view = ModelView::open(make<Yx::OffscreenSurface>(PictureSize));
    view->ogl().setEnableEffect(OglViewer::ShaderEffect::SuperSampling, true);
    view->lookAt({0, -30, -0.4}, {0, 0, -0.4});
    view->camera()->setWidth(14, 30);

    Showcase showcase(model, *view);
    showSolids(showcase);
    showFlatShapes(showcase);
    showAids(showcase, model);

    const auto picture = view->takePicture();
    view->destroyWindow();
    return picture && Yx::ImageIO::saveImage(*picture, file) == Result::Ok;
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
        std::cerr << error.what() << '\n';
    }

    Yx::Models::the()->rmContext(model->getId());
    detach();
    return saved ? 0 : 1;
}
