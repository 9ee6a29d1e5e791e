// Puts a plane into a model and saves a picture of it. Needs no display.

#include <model/Models.h>
#include <model/RootObject.h>
#include <model/Shapes.h>
#include <storage/ImageIO.h>
#include <view3d/Library.h>
#include <view3d/embed/ModelView.h>
#include <window/OffscreenSurface.h>

#include <iostream>

using namespace Kw_1_1;

static bool photographPlane(Yx::RootObject& root, const char* file)
{
    // A view shows the current model, and follows it from then on.
    const auto view = Yx3d::ModelView::open(make<Yx::OffscreenSurface>(Vec2i(640, 480)));
    view->lookAt({1.0, -1.4, 1.0}, {0, 0, 0});

    const auto plane = make<Yx::Plane>();
    plane->setName("Floor");
    plane->set(Yx::Plane::Normal, {0, 0, 1});
    root.addChild(plane);

    const auto picture = view->takePicture();
    view->destroyWindow();
    return picture && Yx::ImageIO::saveImage(*picture, file) == Result::Ok;
}

int main(int argc, char* argv[])
{
    const char* file = argc > 1 ? argv[1] : "plane.png";
    Yx3d::attach();
    const auto model = Yx::Models::the()->newContext();
    model->makeCurrent();

    bool saved = false;
    try {
        saved = photographPlane(*model->root(), file);
        std::cout << (saved ? "Wrote " : "Could not write ") << file << '\n';
    } catch (const Yx::Exception& error) {
        std::cerr << error.what() << '\n';
    }

    Yx::Models::the()->rmContext(model->getId());
    Yx3d::detach();
    return saved ? 0 : 1;
}
