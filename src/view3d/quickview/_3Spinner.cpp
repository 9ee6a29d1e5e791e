// The busy spinner, and the logo that the panorama lays over the nadir. Both keep their GL resources in caches of the
// render thread, so that all nodes drawn by one view share them.

#include "view3d/quickview/_3Spinner.h"

#include "Renderer3D/BaseShaderProgram.h"
#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/iRender3D.h"
#include "gl/Geometry.h"
#include "gl/Gl.h"
#include "gl/Material.h"
#include "gl/ScopedState.h"
#include "gl/Texture.h"
#include "model/AllocMain.h"
#include "model/Timer.h"
#include "points/scan/PtSetObject.h"
#include "storage/ImageIO.h"
#include "view3d/DataFiles.h"
#include "view3d/quickview/_3SkySphere.h"

namespace Yx3d {
namespace {

/// What the nodes of one render thread share. Each lives as long as a node holds it.
struct ThreadResources {
    std::weak_ptr<Tgx::Material> spinnerMaterial, logoMaterial;
    std::weak_ptr<Tgx::Geometry> spinnerGeometry, logoGeometry;
    // The logo's picture has no entry of its own, as it is handed straight to the logo's material.
    std::weak_ptr<Tgx::Texture> spinnerTexture;
};

ThreadResources& resources()
{
    // One cache for each thread, so it needs no lock, and a render thread never picks up what
    // another one has made.
    thread_local ThreadResources cache;
    return cache;
}

template <class T, class... Args>
std::shared_ptr<T> makeForRenderThread(const RenderThreadDelete& deleter, Args&&... args)
{
    // The deleter travels with the pointer, so it does not matter which holder lets go last.
    // std::make_shared takes no deleter, hence the plain new.
    return std::shared_ptr<T>(new T(std::forward<Args>(args)...), deleter);
}

template <class T, class Make>
std::shared_ptr<T> cached(std::weak_ptr<T>& entry, Make make)
{
    // Something is made only when no node holds the earlier one any more.
    if (auto alive = entry.lock())
        return alive;
    auto made = make();
    // The cache holds it weakly, so the caller must keep the returned pointer, or the resource
    // goes at once.
    entry = made;
    return made;
}

void attachShaders(Tgx::Material& material, std::initializer_list<std::string_view> names)
{
    for (const std::string_view name : names) {
        const ShaderSource source = ShaderSource::load(name);
        material.attachShader(std::make_shared<Tgx::Shader>(source.text, source.type));
    }
}

/// One of the pictures that ship beside the library; a transparent pixel when it cannot be read.
std::shared_ptr<Tgx::Texture> loadPicture(std::string_view name, unsigned wrapping, const RenderThreadDelete& deleter)
{
    SmartPtr<Yx::Image> image = Yx::ImageIO::loadImage(dataFile(name));
    if (!image) {
        image = make<Yx::Image>(1, 1, Yx::ImageFormat::ColorAlpha);
        image->getImageData()[0] = {0, 0, 0, 0};
    }
    auto texture =
        makeForRenderThread<Tgx::Texture>(deleter, image->getWidth(), image->getHeight(), Tgx::Texture::Format::Rgba,
                                          GL_LINEAR, GL_LINEAR, wrapping, wrapping);
    texture->setData(image->getImageData(), 4);
    return texture;
}

} // namespace

// Lets go of the node's shares before its own deleter. A resource that another spinner still holds
// lives on.
_3Spinner::~_3Spinner()
{
    m_texture.reset();
    m_geometry.reset();
    m_material.reset();
    m_renderThreadDelete.reset();
}

float _3Spinner::angleAt(double seconds)
{
    // Set by the first call and shared by all spinners, so they turn in step and the first angle
    // is 0.
    static const double start = seconds;
    // Whole turns are left out before the angle becomes a float, which then keeps its precision however long it runs.
    return float(std::fmod((seconds - start) * RadiansPerSecond, 2 * std::numbers::pi));
}

void _3Spinner::init3d(OglViewer& view)
{
    Base::init3d(view);
    // Must come before the resources below, which are made with copies of it.
    m_renderThreadDelete.emplace(&view);
    const Tgx::SavedBindings bindings;
    ThreadResources& cache = resources();
    m_material = cached(cache.spinnerMaterial, [&] {
        auto material = makeForRenderThread<Tgx::Material>(*m_renderThreadDelete);
        attachShaders(*material, {"Shader_Spinner_VRT", "Shader_Spinner_FRG"});
        // Set only when the material is made; nodes that find it in the cache share these values.
        material->setUniform("width", m_width);
        material->setUniform("height", m_height);
        return material;
    });
    // Unlike the logo's quad, this strip gets no vertex buffer here.
    m_geometry = cached(cache.spinnerGeometry,
                        [&] { return makeForRenderThread<Tgx::Geometry>(*m_renderThreadDelete, GL_TRIANGLE_STRIP); });
    m_texture = cached(cache.spinnerTexture, [&] {
        return loadPicture(DataFile::QuickViewSpinner, GL_CLAMP_TO_BORDER, *m_renderThreadDelete);
    });
}

int _3Spinner::draw3d(Draw3dInfo& info)
{
    // There is no material until init3d has run.
    if (!isVisible(info) || !m_material)
        return Visit::SkipChildren;
    const Tgx::SavedBindings bindings;
    const Vec2i size = info.getViewSize();
    m_material->setUniform("viewport", Vec2f(float(size.x), float(size.y)));
    // The angle follows the clock and not the number of frames, so the speed stays the same when
    // drawing is slow.
    m_material->setUniform("angle", angleAt(Yx::Timer::now()));
    m_material->setUniform("alpha", 1.0f);
    m_material->setUniform("tex", m_texture);
    {
        const Tgx::ScopedState<Tgx::Blending> blending(true);
        const Tgx::ScopedState<Tgx::BlendFunction> mix(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // The spinner lies over whatever is drawn already and leaves no trace in the depth buffer.
        const Tgx::ScopedState<Tgx::DepthTest> noDepthTest(false);
        const Tgx::ScopedState<Tgx::DepthWrite> noDepthWrites(false);
        info.getRenderer3D()->drawMaterialGeometry(m_material, m_geometry, 0, 4);
    }
    // While it turns, the view goes on drawing.
    if (info.isIdleStopped() == 0)
        info.requestNumRedraw(1);
    return getVisibleFlg() ? Visit::Continue : Visit::SkipChildren;
}

// The logo

void _3SkySphere::generateLogo()
{
    // Needs the render thread, whose cache it uses, and the node's deleter, which must be set
    // before.
    const Tgx::SavedBindings bindings;
    ThreadResources& cache = resources();
    m_logoMaterial = cached(cache.logoMaterial, [&] {
        auto material = makeForRenderThread<Tgx::Material>(*m_renderThreadDelete);
        attachShaders(*material, {"Shader_TexturedQuad_VRT", "Shader_TexturedQuad_FRG"});
        material->setUniform("tex", loadPicture(DataFile::QuickViewLogo, GL_REPEAT, *m_renderThreadDelete));
        return material;
    });
    // A quad that is still alive is taken as it is; the size below is worked out only when there
    // is none.
    if ((m_logoGeometry = cache.logoGeometry.lock()))
        return;

    float edge = 0.55f;
    {
        // The model lock covers only the question of what kind of scan this is, and is released
        // before any GL work.
        const Yx::AllocMain lock;
        if (const auto shown = dynamicCast<Yx::PtSetObject>(getCorrespondingYXObject()); shown && !shown->isVelmoScan())
            edge = 0.475f;
    }
    // Size and distance grow together, so the scale does not change how large the logo looks from
    // the scanner. At scale 1 the quad lies 1.2 below it and reaches 0.66 to each side, or 0.57
    // with the smaller edge, which is about 29 or 25 degrees from the nadir.
    const float distance = 1.2f * m_logoScale, half = distance * edge;
    // In the order of a triangle strip: the two corners on the left, then the two on the right.
    const Vec3f positions[] = {
        {-half, -half, -distance}, {-half, half, -distance}, {half, -half, -distance}, {half, half, -distance}};
    // Entry by entry for the positions above. The first coordinate falls as y grows and the second
    // grows with x, which lays the picture on the quad turned by a quarter.
    const Vec2f texCoords[] = {{1, 0}, {0, 0}, {1, 1}, {0, 1}};

    auto geometry = makeForRenderThread<Tgx::Geometry>(*m_renderThreadDelete, GL_TRIANGLE_STRIP);
    // Position and texture coordinate have a buffer each, bound under the attribute names given
    // here, which the shaders' inputs have to match.
    auto positionBuffer =
        std::make_shared<Tgx::Buffer>(GL_STATIC_DRAW, std::vector<Tgx::Attribute>{{"position", GL_FLOAT, 3}});
    positionBuffer->setData(positions);
    geometry->bindBuffer(std::move(positionBuffer));
    auto texCoordBuffer =
        std::make_shared<Tgx::Buffer>(GL_STATIC_DRAW, std::vector<Tgx::Attribute>{{"texCoord", GL_FLOAT, 2}});
    texCoordBuffer->setData(texCoords);
    geometry->bindBuffer(std::move(texCoordBuffer));
    // The cache is filled before the pointer is moved away, as it would otherwise store an empty
    // one.
    cache.logoGeometry = geometry;
    m_logoGeometry = std::move(geometry);
}

} // namespace Yx3d
