/*
 * Draws a photo as quads with one texture stretched over them, and shares that texture among all
 * its users through a static dictionary of weak pointers. A front needs allocPhotoAppearance to
 * have succeeded, then drawFront, and photoDrawDone once the scan's objects are drawn;
 * m_offsetQuad carries the shifted corners from one to the other. A changed lens or part renews
 * the helper and the cuts, but not the texture. drawBack does without the photo's texture.
 */
#include "view3d/pointcloud/scan/PhotoInfo.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/GlScopes.h"
#include "Renderer3D/RenderScopes.h"
#include "model/AppInterface.h"
#include "view3d/camera/Camera.h"
#include "view3d/material/TextureGenerator.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3Texture.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"

namespace Yx3d {

using Yx::AppInterface;

namespace {

/// From the picture towards its camera.
constexpr Vec3d<double> PhotoNormal = Yx::PhotoCamera::TRAFO_CAMERA2SCAN.transformDirection({0, 0, 1});

/// A photo has its light in it already.
class PhotoState {
public:
    // The attributes are saved in the initialiser list, before the body changes any state. At the
    // end the appearance is dropped first, and only then does m_attributes go.
    PhotoState(iRender3D& renderer, _3Appearance* appearance) : m_renderer(renderer), m_attributes(renderer)
    {
        glUseProgram(0);
        glDisable(GL_CULL_FACE);
        renderer.setLighting(false);
        renderer.setColor(1, 1, 1, 1);
        renderer.applyAppearance(appearance);
    }
    ~PhotoState() { m_renderer.applyAppearance(nullptr); }

private:
    iRender3D& m_renderer;
    ScopedAttribs m_attributes;
};

} // namespace

struct PhotoInfo::SharedAppearance {
    SmartPtr<Yx::PhotoData> photo; ///< Keeps the key from being given to another photo.
    SmartPtr<_3Appearance> appearance;
};

struct PhotoInfo::Dictionary {
    static Dictionary& the()
    {
        static Dictionary photoDictionary;
        return photoDictionary;
    }

    // The caller must hold the mutex. Expired entries are swept here, and an entry whose last
    // owner lets go between the sweep and lock() still comes back as null.
    std::shared_ptr<SharedAppearance> find(const Yx::PhotoData& photo)
    {
        std::erase_if(entries, [](const auto& entry) { return entry.second.expired(); });
        const auto entry = entries.find(&photo);
        return entry == entries.end() ? nullptr : entry->second.lock();
    }

    std::mutex mutex;
    std::map<const Yx::PhotoData*, std::weak_ptr<SharedAppearance>> entries;
};

Vec2i PhotoInfo::getDefaultTextureSize()
{
    constexpr int Fallback = 512;
    const Vec2i size = Yx::theApp()->get(AppInterface::PhotoTextureSize);
    // Each side falls back by itself: 0 x 1024 gives 512 x 1024.
    return {size.x < 1 ? Fallback : size.x, size.y < 1 ? Fallback : size.y};
}

bool PhotoInfo::isFacing(const Draw3dInfo& info)
{
    // Without culling both sides count as the front. Otherwise a view exactly along the surface,
    // with a product of 0, still counts as facing.
    return !info.getRenderer3D()->isBackFaceCulling() || Vec3d<double>(info.getLocalCamDir()).dot(PhotoNormal) <= 0;
}

SmartPtr<_3Appearance> PhotoInfo::findPhotoAppearance(const Yx::PhotoData& photo)
{
    std::scoped_lock lock(Dictionary::the().mutex);
    const auto shared = Dictionary::the().find(photo);
    return shared ? shared->appearance : nullptr;
}

PhotoInfo::PhotoInfo(Yx::PhotoData& photo, const Rect& cells) : m_helper(PhotoDrawhelper::create(&photo))
{
    buildPhotoInfo(cells);
}

PhotoInfo::~PhotoInfo() = default;

void PhotoInfo::buildPhotoInfo(const Rect& cells)
{
    const auto app = Yx::theApp();
    const auto [mostAtStart, maxLevel] = app->get(AppInterface::PhotoSubdivisionLevels);
    m_helper = PhotoDrawhelper::create(&m_helper->getPhoto());
    m_subdivision.emplace(*m_helper, m_helper->restrictTextureArea(cells),
                          app->get(AppInterface::PhotoSubdivisionTolerance), maxLevel);
    // With cuts down to level 3, a setting of 5 starts at 3 and one of -1 at 0.
    m_startLevel = std::clamp(mostAtStart, 0, m_subdivision->getTopLevel());
}

bool PhotoInfo::allocPhotoAppearance()
{
    if (m_photoAppearance)
        return true;
    Dictionary& dictionary = Dictionary::the();
    // Held while the texture is made, so that two views cannot make one each for the same photo. A
    // view that finds the lock taken gets false and has to ask again.
    const std::unique_lock lock(dictionary.mutex, std::try_to_lock);
    if (!lock)
        return false;
    Yx::PhotoData& photo = m_helper->getPhoto();
    if ((m_photoAppearance = dictionary.find(photo)))
        return true;

    const auto texture = m_helper->createTexture(getDefaultTextureSize(), TextureFlag::Clamp);
    if (!texture)
        return false;
    texture->setTextureFunction(_3Texture::REPLACE_WITH_TEXTURE);
    m_photoAppearance = std::make_shared<SharedAppearance>(&photo, make<_3Appearance>());
    m_photoAppearance->appearance->setTexture(texture);
    dictionary.entries[&photo] = m_photoAppearance;
    return true;
}

PhotoInfo::Quad PhotoInfo::cornersOf(const Rect& cells) const
{
    const auto corner = [this](int x, int y) { return Corner{{x, y}, m_helper->unproject({x, y})}; };
    return {corner(cells.left, cells.top), corner(cells.left, cells.bottom), corner(cells.right, cells.bottom),
            corner(cells.right, cells.top)};
}

void PhotoInfo::emit(const Corner& corner) const
{
    const Vec2i size = m_helper->getPhoto().getImage().getSize();
    // Refers to the whole image even when a part is drawn: pixel 500 of 2000 gives 0.25. It goes
    // before the vertex, which takes the coordinates current at that moment.
    glTexCoord2d(double(corner.pixel.x) / size.x, double(corner.pixel.y) / size.y);
    glVertex3dv(corner.point.data());
}

void PhotoInfo::drawQuad(const Quad& quad) const
{
    const GlPrimitive primitive(GL_QUADS);
    for (const Corner& corner : quad)
        emit(corner);
}

void PhotoInfo::drawTiles(int level, const Rect& part) const
{
    const auto columns = m_subdivision->getCuts(PhotoSubdivision::Columns, level, part.left, part.right);
    const auto rows = m_subdivision->getCuts(PhotoSubdivision::Rows, level, part.top, part.bottom);
    // Two neighbouring row cuts make one strip; 3 column cuts give it 6 vertices and 2 quads.
    // Adjoining strips unproject the same pixels along their common row, so their edges meet.
    for (size_t row = 1; row < rows.size(); ++row) {
        const GlPrimitive strip(GL_QUAD_STRIP);
        for (const int x : columns) {
            for (const int y : {rows[row - 1], rows[row]})
                emit({{x, y}, m_helper->unproject({x, y})});
        }
    }
}

int PhotoInfo::drawFront(Draw3dInfo& info, const std::optional<Rect>& part)
{
    iRender3D& renderer = *info.getRenderer3D();
    const Rect cells = part.value_or(m_subdivision->getArea());

    // With an offset, the photo hides and is hidden as if it hung that much nearer to its camera.
    m_offsetQuad.reset();
    // The quad was cleared first, so that photoDrawDone cannot pick up an earlier frame's when
    // there is no offset now.
    if (const double offset = Yx::theApp()->get(AppInterface::PhotoOffset); offset != 0 && !renderer.isWireframe()) {
        const bool perspective = isA<PerspCamera>(cameraOf(info));
        for (Corner& corner : m_offsetQuad.emplace(cornersOf(cells))) {
            const auto sight = perspective ? Vec3d<double>(info.getLocalCamPos()) - corner.point
                                           : Vec3d<double>(info.getLocalCamDir());
            // Each corner slides along its own line of sight and so keeps its place in the window.
            // Dividing by along makes the shift along the normal equal to the offset: with offset
            // 0.1 and along 2, the corner goes 0.05 of the way to the eye. The sign of along
            // cancels out.
            if (const double along = sight.dot(PhotoNormal); along != 0)
                corner.point += sight * (offset / along);
        }
    }

    // Starting at level 1 of 3, a moving frame draws level 1 and returns 2; at an idle count of 2
    // it is level 3 and 0.
    const int topLevel = m_subdivision->getTopLevel(), level = std::min(m_startLevel + info.getIdleDraw(), topLevel);
    const PhotoState state(renderer, m_photoAppearance->appearance);
    const bool masked = m_offsetQuad && maskWhatLiesBefore(renderer, *m_offsetQuad);
    drawTiles(level, cells);
    if (masked)
        renderer.clearStencil();

    info.getCurStat().totalPhotoTiles += m_subdivision->getTileCount(topLevel);
    info.getCurStat().drawnPhotoTiles += m_subdivision->getTileCount(level);
    return topLevel - level;
}

/// From then on, drawing goes everywhere else, whatever its depth. False without a stencil buffer.
bool PhotoInfo::maskWhatLiesBefore(iRender3D& renderer, const Quad& quad) const
{
    if (!renderer.beginStencilMask())
        return false;
    // Marks the pixels where something drawn earlier is as near as the quad or nearer. The quad
    // writes no depth, because it only asks and is not part of the picture.
    renderer.applyDepthStencilState(ZBufMode::GreaterEqualNoWrite);
    drawQuad(quad);
    renderer.setColorMask(true, true, true, true);
    renderer.applyDepthStencilState(ZBufMode::Always | ZBufMode::OutsideMaskErasing);
    return true;
}

void PhotoInfo::photoDrawDone(Draw3dInfo& info)
{
    const auto quad = std::exchange(m_offsetQuad, std::nullopt);
    if (!quad)
        return;
    // The texture keeps the photo's holes open.
    const PhotoState state(*info.getRenderer3D(), m_photoAppearance->appearance);
    // With colours masked off the quad changes the depth alone, and the picture stays.
    info.getRenderer3D()->setColorMask(false, false, false, false);
    drawQuad(*quad);
}

void PhotoInfo::drawBack(Draw3dInfo& info) const
{
    constexpr double LogoScale = 0.4;
    const Quad quad = cornersOf(m_subdivision->getArea());
    const auto span = [&](int a, int b, int c, int d) {
        return LogoScale * (quad[a].point + quad[b].point - quad[c].point - quad[d].point).length() / 2;
    };
    const double height = span(0, 3, 1, 2), width = span(0, 1, 2, 3);
    // A photo 4 wide and 2 high gives width 1.6 and height 0.8, so side is 6.4 and above 1.6. The
    // coordinates run from -6.4 to 7.4 and from -1.6 to 2.6, which puts the range 0 to 1 in the
    // middle.
    const double side = height > 0 ? 2 * width * width / height : 0, above = 2 * height;
    const std::array<SVec2d<double>, 4> logo{
        {{side + 1, above + 1}, {side + 1, -above}, {-side, -above}, {-side, above + 1}}};

    const auto context = _3Models::context();
    const PhotoState state(*info.getRenderer3D(), context ? context->getLogoAppearance() : nullptr);
    const GlPrimitive primitive(GL_QUADS);
    // The left corners carry the larger horizontal coordinate, which mirrors the logo for a viewer
    // behind the photo. The order is the reverse of drawQuad's.
    for (const int corner : {0, 3, 2, 1}) {
        glTexCoord2d(logo[corner].x, logo[corner].y);
        glVertex3dv(quad[corner].point.data());
    }
    ++info.getCurStat().totalPhotoTiles;
    ++info.getCurStat().drawnPhotoTiles;
}

} // namespace Yx3d
