#pragma once

#include "base/Log.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "storage/ImageIO.h"
#include "support/GlTest.h"
#include "view3d/Library.h"
#include "view3d/camera/Camera.h"
#include "view3d/embed/ModelView.h"
#include "view3d/scene/_3Root.h"
#include "view3d/shapes/_3Compass.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {

/// A test with the library attached and one empty, current model. Settings start at their defaults, except that the
/// background is black and the compass hidden. A logged GL error fails the test.
class ModelTest : public testing::Test {
protected:
    explicit ModelTest(SmartPtr<Yx::AppInterface> application = make<Yx::AppInterface>()) : app(std::move(application))
    {
        app->set(Yx::AppInterface::BackgroundTopColor, {});
        app->set(Yx::AppInterface::BackgroundBottomColor, {});
        Yx::Models::the()->setAppInterface(app);
        attach();
        _3Compass::setDefaultInstanceVisible(nullptr, false);
        context = Yx::Models::the()->newContext();
        context->makeCurrent();
        model = context->root();
    }

    ~ModelTest() override
    {
        Yx::SyncAll();
        closeViewsLeftOpen();
        Yx::Models::the()->rmContext(context->getId());
        Yx::SyncAll();
        model.reset();
        context.reset();
        detach();
    }

    /// Adds the object below the model's root, or below `parent`.
    template <class T>
    SmartPtr<T> add(SmartPtr<T> object, Yx::Object* parent = nullptr)
    {
        EXPECT_TRUE((parent ? parent : model.get())->addChild(object));
        return object;
    }

    /// The log lines so far that contain `text`.
    size_t countLogged(const String& text) const
    {
        std::scoped_lock lock(m_logMutex);
        return std::ranges::count_if(m_log, [&](const String& line) { return line.contains(text); });
    }

    SmartPtr<Yx::AppInterface> app;
    SmartPtr<Yx::ModelContext> context;
    SmartPtr<Yx::RootObject> model;

private:
    /// A view that a test leaves open would go on drawing while its model is removed and the library detached, and
    /// into the end of the process, where it crashes now and then. Each test closes the views that it opens.
    static void closeViewsLeftOpen()
    {
        const auto open = Yx::BaseViewer::getViewerList();
        EXPECT_TRUE(open.empty()) << open.size() << " view(s) left open by the test";
        for (const auto& viewer : open)
            viewer->destroyWindow();
    }

    mutable std::mutex m_logMutex;
    std::vector<String> m_log;
    LogListener m_listener{[this](LogLevel, const String& line) {
        EXPECT_FALSE(line.contains("OpenGL error")) << line;
        std::scoped_lock lock(m_logMutex);
        m_log.push_back(line);
    }};
};

/// A real off-screen view of the current model. Pixels count from the top left.
class TestView {
public:
    explicit TestView(Vec2i size = {320, 240}, Yx::ViewerRole role = Yx::ViewerRole::Main)
        : surface(make<Yx::OffscreenSurface>(size)), host(ModelView::open(surface, role))
    {}
    TestView(const TestView&) = delete;
    ~TestView()
    {
        Yx::SyncAll();
        if (Yx::BaseViewer::isKnownViewer(host))
            host->destroyWindow();
    }

    OglViewer& ogl() const { return host->ogl(); }
    _3Root& scene() const { return host->scene(); }
    SmartPtr<Camera> camera() const { return host->camera(); }
    void lookAt(const Vec3d<double>& eye, const Vec3d<double>& target = {}) { host->lookAt(eye, target); }

    /// This view's node for a data-model object, once deferred changes have arrived; or null.
    SmartPtr<_3Object> nodeOf(const Yx::Object* object) const
    {
        Yx::SyncAll();
        const Yx::AllocMain lock;
        return scene().lookupMatchToObject(object);
    }

    /// Puts a node straight into the scene.
    template <class T>
    SmartPtr<T> addNode(SmartPtr<T> node)
    {
        const AllocScene lock(&ogl(), AllocScene::getWriteContext());
        node->setVisible(true);
        scene().addChild(node);
        return node;
    }

    /// Has frames drawn as for so many chunked clouds. The node that counts the real ones leaves the scene.
    void pretendPointClouds(int count)
    {
        const AllocScene lock(&ogl(), AllocScene::getWriteContext());
        for (const auto& child : Yx::ObjectList(scene().getChildren())) {
            if (child->getClassType() == YxClass::find("_3OctreeVis"))
                scene().rmChild(child);
        }
        ogl().setNumberOfPointClouds(PointCloudVersion::PC2, count);
    }

    /// What the view shows once it rests. It asks for no frame, so a change that forgets to is caught.
    Yx::Frame frame() const
    {
        EXPECT_TRUE(host->waitUntilRefined());
        return surface->getFrame();
    }

    Vec2i pixelOf(const Vec3f& point) const
    {
        const Vec2i size = surface->getSize();
        const Vec3f window = camera()->fromWorldToClipSpace(point, size.x, size.y);
        return {int(std::floor(window.x)), size.y - 1 - int(std::floor(window.y))};
    }

    /// The colour that the resting view shows where `point` is.
    Rgba8 colorAt(const Vec3f& point) const
    {
        const Yx::Frame shown = frame();
        const Vec2i pixel = pixelOf(point);
        return shown.at(pixel.x, pixel.y);
    }

    const SmartPtr<Yx::OffscreenSurface> surface;
    const SmartPtr<ModelView> host;
};

inline bool isBlack(Rgba8 color)
{
    return color.r == 0 && color.g == 0 && color.b == 0;
}

/// How many pixels differ in colour between two frames of one size.
inline size_t countDifferences(const Yx::Frame& a, const Yx::Frame& b)
{
    size_t count = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const Rgba8 first = a.pixels[i], second = b.pixels.at(i);
        count += first.r != second.r || first.g != second.g || first.b != second.b;
    }
    return count;
}

class OneView : public ModelTest {
protected:
    TestView view;
};

class TwoViews : public ModelTest {
protected:
    TestView left, right;
};

} // namespace Yx3d
