// How the picture of a layout plan becomes tiles, and how they are drawn and let go.

#include "Renderer3D/RenderScopes.h"
#include "gl/GlContext.h"
#include "model/AllocMain.h"
#include "model/Exception.h"
#include "model/Shapes.h"
#include "storage/Bitmap.h"
#include "view3d/Strings.h"
#include "view3d/shapes/_3LayoutPlan.h"

#include <epoxy/gl.h>

namespace Yx3d {
namespace {

/// The size of the tile at (x, y) of a picture of that size, for tiles of `side` pixels.
Vec2i tileSizeAt(int x, int y, Vec2i picture, int side)
{
    // Tiles at the right and lower edges take what is left. A picture of 1200 by 700 with side 512
    // gives widths 512, 512 and 176, and heights 512 and 188.
    return {x + side < picture.x ? side : picture.x - x, y + side < picture.y ? side : picture.y - y};
}

/// Row 0 at the top of the unit square, column 0 at its left.
_3LayoutPlan::Tile placeTile(int column, int row, Vec2i size, Vec2i picture, int side)
{
    // Pixels become fractions of the picture, moved by half a unit. In a picture of 1200 by 700
    // with side 512, the tile in column 2, row 1 runs from x = 0.353 to 0.5 and from y = -0.231
    // down to -0.5.
    const float left = float(column * side) / float(picture.x) - 0.5f, right = left + float(size.x) / float(picture.x);
    const float top = 0.5f - float(row * side) / float(picture.y), bottom = top - float(size.y) / float(picture.y);
    return {Vec3f(left, bottom, 0), Vec3f(left, top, 0), Vec3f(right, top, 0), Vec3f(right, bottom, 0)};
}

void deleteTextures(const std::vector<unsigned>& names)
{
    // OpenGL calls need a current context; without one the names are left alone.
    if (!Yx::GlContext::current())
        return;
    for (const unsigned name : names) {
        if (name != _3LayoutPlan::NoTexture)
            glDeleteTextures(1, &name);
    }
}

} // namespace

unsigned _3LayoutPlan::createTexture(const Yx::Bitmap& image, int x, int y, int width, int height, bool mipmaps)
{
    // Both kinds of failure end in NoTexture: an exception, as from cutting out the pixels, and a
    // GL error, after which the name is deleted first, so the caller has nothing to release.
    try {
        const auto part = image.getPixelPart(x, y, width, height);
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // The mipmap filter needs the smaller levels made below. Without them the texture is
        // incomplete and OpenGL does not sample it, so both places must follow the same flag.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_NEAREST_MIPMAP_LINEAR : GL_LINEAR);
        // The bitmap pads its rows to four bytes, and keeps the bottom row first: t = 0 is the bottom of the tile.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // Three bytes a pixel seldom fill a multiple of four: a row of 5 pixels has 15 bytes and
        // takes 16. With another unpack alignment the rows would be read from shifted places.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_BGR, GL_UNSIGNED_BYTE, part->getData());
        if (mipmaps)
            glGenerateMipmap(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        if (glGetError() != GL_NO_ERROR) {
            glDeleteTextures(1, &name);
            return NoTexture;
        }
        return name;
    } catch (const std::exception&) {
        return NoTexture;
    }
}

void _3LayoutPlan::loadTextures(const iRender3D& renderer)
{
    SmartPtr<Yx::LayoutPlan> plan;
    {
        // The lock covers only the lookup; the smart pointer then holds the plan while its image
        // is read.
        const Yx::AllocMain lock;
        plan = getPlan();
    }
    // Reading a large picture takes a while, and needs no lock.
    const auto image = plan ? plan->getImage(true) : nullptr;

    // unrefTextures takes this mutex again, which its recursive type allows. The registry's mutex
    // is a plain one, so unrefTextures must be called before that is locked further down.
    const std::scoped_lock lock(m_lock);
    // A node loads afresh; what it held before goes first, so that it counts once.
    unrefTextures();
    const Vec2i picture = image ? Vec2i(image->sizeCols(), image->sizeRows()) : Vec2i();
    if (!image || picture.x <= 0 || picture.y <= 0) {
        reportFailure(Result::Missing, plan);
        return;
    }

    // A side of 0 would keep the loops below from ever advancing.
    const int side = std::max(1, TEXTURE_SIZE);
    struct Cut {
        int column, row;
        Vec2i size;
    };
    std::vector<Cut> cuts;
    // Columns run outside and rows inside. This order ties tile k to texture k, and nodes that
    // reuse an entry depend on it too.
    for (int x = 0, column = 0; x < picture.x; x += side, ++column) {
        for (int y = 0, row = 0; y < picture.y; y += side, ++row)
            cuts.push_back({column, row, tileSizeAt(x, y, picture, side)});
    }

    Registry& shared = registry();
    const std::scoped_lock registryLock(shared.mutex);
    auto entry = shared.plans.find(plan.get());
    if (entry != shared.plans.end()) {
        // The textures exist already, so this node only adds itself as a user and works out its
        // own corners.
        ++entry->second.second.users;
    } else {
        std::vector<unsigned> names;
        for (const Cut& cut : cuts) {
            const unsigned name =
                createTexture(*image, cut.column * side, cut.row * side, cut.size.x, cut.size.y, renderer.useMipmaps());
            // All or nothing: the textures made so far are deleted, no entry is added, and the
            // node stays without tiles.
            if (name == NoTexture) {
                deleteTextures(names);
                reportFailure(Result::OutOfMemory, plan);
                return;
            }
            names.push_back(name);
        }
        entry = shared.plans.emplace(plan.get(), std::pair(plan, SharedTiles{1, std::move(names)})).first;
    }
    // An entry of an earlier picture may hold another number of tiles.
    const size_t count = std::min(entry->second.second.textures.size(), cuts.size());
    for (size_t k = 0; k < count; ++k)
        m_tiles.push_back(placeTile(cuts[k].column, cuts[k].row, cuts[k].size, picture, side));
    m_sharedPlan = plan;
}

void _3LayoutPlan::drawImage(iRender3D& renderer, const Mat4f& planToEye)
{
    // exchange reads and clears the flag in one step, so a request that arrives during loading
    // stays for a later frame. When both flags are set, this frame loads and the next one unloads.
    if (m_loadRequest.exchange(false))
        loadTextures(renderer);
    else if (m_unloadRequest.exchange(false))
        unrefTextures();

    const std::scoped_lock lock(m_lock);
    if (m_tiles.empty())
        return;
    const SharedTiles textures = getTextureInfo();
    renderer.applyAppearance(nullptr);
    renderer.loadMatrix(planToEye);
    const ScopedAttribs attribs(renderer);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glColor3f(1, 1, 1);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    // Texture coordinates in the order of a Tile's corners: lower left, upper left, upper right,
    // lower right. The two orders must change together, or the picture is turned or mirrored.
    static constexpr std::array<Vec2f, 4> Corners{Vec2f(0, 0), Vec2f(0, 1), Vec2f(1, 1), Vec2f(1, 0)};
    for (size_t k = 0; k < std::min(textures.textures.size(), m_tiles.size()); ++k) {
        glBindTexture(GL_TEXTURE_2D, textures.textures[k]);
        glBegin(GL_QUADS);
        for (size_t corner = 0; corner < Corners.size(); ++corner) {
            glTexCoord2fv(Corners[corner].data());
            glVertex3fv(m_tiles[k][corner].data());
        }
        glEnd();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

void _3LayoutPlan::unrefTextures()
{
    const std::scoped_lock lock(m_lock);
    if (m_tiles.empty())
        return;
    m_tiles.clear();
    // Cleared along with the tiles, so that the destructor does not count this node out a second
    // time.
    const SmartPtr<Yx::LayoutPlan> plan = std::exchange(m_sharedPlan, nullptr);
    Registry& shared = registry();
    std::vector<unsigned> unused;
    {
        const std::scoped_lock registryLock(shared.mutex);
        const auto entry = shared.plans.find(plan.get());
        if (entry == shared.plans.end())
            return;
        SharedTiles& tiles = entry->second.second;
        // With two users the count falls to 1 and the textures stay; the last user goes on to take
        // the names out before the entry is erased.
        if (tiles.users > 1) {
            --tiles.users;
            return;
        }
        unused = std::move(tiles.textures);
        shared.plans.erase(entry);
    }
    // Done after the registry's lock is released, so other nodes need not wait for the GL calls.
    deleteTextures(unused);
}

void _3LayoutPlan::reportFailure(Result code, const Yx::LayoutPlan* plan) const
{
    String text = loadString(StringId::LayoutPlanTextureFailed);
    // The 3 is the length of the placeholder: found at 5, it keeps characters 0 to 4, puts in the
    // name and goes on from 8. A text without a placeholder is reported as it stands.
    if (const size_t at = text.find("%ls"); at != String::npos)
        text = text.substr(0, at) + (plan ? plan->getName() : String()) + text.substr(at + 3);
    Yx::Exception(code, text).report();
}

} // namespace Yx3d
