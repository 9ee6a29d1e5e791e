/*
 * Supplies what the drawing code of one model shares: special appearances and the environment map,
 * made on first use, plus scan point colours, fonts and call list ids kept per viewer. Colours,
 * fonts and call lists are read and written under m_mutex, so their getters return values or smart
 * pointers, not references into the tables. The appearances and the environment map sit in holders
 * that are filled through getOrMake, outside that mutex. Texture bookkeeping is handed on to
 * m_textureDescriptors.
 */
#include "Renderer3D/iFont.h"
#include "model/AppInterface.h"
#include "storage/ImageIO.h"
#include "view3d/DataFiles.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3Texture.h"
#include "view3d/scene/TextureFolder.h"
#include "view3d/scene/_3ModelContext.h"

namespace Yx3d {
namespace {

constexpr const char* DEFAULT_ENVIRONMENT_MAP_NAME = "Default environment";

SmartPtr<_3Appearance> defaultAppearance()
{
    auto appearance = make<_3Appearance>();
    appearance->setDefault();
    return appearance;
}

/// Null when the file is no picture.
SmartPtr<_3Texture> loadTexture(const std::filesystem::path& file, unsigned flags)
{
    auto texture = make<_3Texture>();
    return texture->setImage(String::fromPath(file), flags) ? texture : nullptr;
}

SmartPtr<_3Texture> loadEnvironmentMap()
{
    const auto load = [](const std::filesystem::path& file, const String& name) {
        auto texture = loadTexture(file, TextureFlag::NoMipmaps | TextureFlag::Nearest);
        if (texture)
            texture->setName(name);
        return texture;
    };
    // A chosen file that gives no texture is passed over for the default map, so the result is
    // null only when both fail to load.
    const auto chosen = Yx::theApp()->get(Yx::AppInterface::EnvironmentMapFile).path();
    if (auto texture = load(chosen, String::fromPath(chosen.filename())))
        return texture;
    return load(dataFile(DataFile::EnvironmentMap), DEFAULT_ENVIRONMENT_MAP_NAME);
}

/// The value, or an empty one.
template <class Map>
typename Map::mapped_type valueIn(const Map& map, const typename Map::key_type& key)
{
    // A plain find leaves the map as it was, where operator[] would add an empty entry for an
    // unknown key and could not be used on a const map.
    const auto entry = map.find(key);
    return entry == map.end() ? typename Map::mapped_type() : entry->second;
}

} // namespace

_3Appearance* _3ModelContext::getSelectAppearance()
{
    return m_selectAppearance.getOrMake(defaultAppearance);
}

_3Appearance* _3ModelContext::getTextAppearance()
{
    return m_textAppearance.getOrMake([] { return _3Appearance::withColor({0, 0, 0}); });
}

_3Appearance* _3ModelContext::getLogoAppearance()
{
    // The return type is spelled out because the lambda returns both nullptr and a SmartPtr, from
    // which no single type can be deduced.
    return m_logoAppearance.getOrMake([]() -> SmartPtr<_3Appearance> {
        const auto texture = loadTexture(dataFile(DataFile::Logo), TextureFlag::NoMipmaps | TextureFlag::Clamp);
        if (!texture)
            return nullptr;
        auto appearance = defaultAppearance();
        appearance->setTexture(texture);
        return appearance;
    });
}

SmartPtr<_3Texture> _3ModelContext::getEnvironmentMapTexture(bool reload)
{
    if (!reload)
        return m_environmentMapTexture.getOrMake(loadEnvironmentMap);
    // The held texture is replaced only after a successful load, so a failed reload leaves the
    // previous one in use.
    if (const auto texture = loadEnvironmentMap())
        m_environmentMapTexture.set(texture);
    return m_environmentMapTexture.get();
}

// Takes one colour from each pixel of row 0, left to right. Without a picture the table becomes
// empty and earlier colours are lost.
void _3ModelContext::generateColorTable()
{
    std::vector<Rgb8> colors;
    if (const auto image = Yx::ImageIO::loadImage(dataFile(DataFile::ScanColors))) {
        for (int x = 0; x < image->getWidth(); ++x) {
            const Rgba8 pixel = image->getColor(x, 0);
            colors.push_back({pixel.r, pixel.g, pixel.b});
        }
        // Only neighbouring repeats are merged: a row A A B A gives A B A, so the order along the
        // row stays and a colour may come back later.
        colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
    }
    // The picture is read before the lock is taken, so other threads wait only for the move.
    const std::scoped_lock lock(m_mutex);
    m_scanPointColors = std::move(colors);
}

std::vector<Rgb8> _3ModelContext::getScanPointColors() const
{
    const std::scoped_lock lock(m_mutex);
    return m_scanPointColors;
}

void _3ModelContext::addFont(int id, i3DFont* font)
{
    const std::scoped_lock lock(m_mutex);
    // The first font under an id stays until removeFonts; a later one with the same id is ignored,
    // as is null.
    if (font)
        m_fonts.try_emplace(id, font);
}

void _3ModelContext::add2DFont(int id, i2DFont* font)
{
    const std::scoped_lock lock(m_mutex);
    if (font)
        m_fonts2D.try_emplace(id, font);
}

SmartPtr<i3DFont> _3ModelContext::getFont(int id) const
{
    // The returned pointer is made under the lock, so the caller's font outlives a removeFonts on
    // another thread.
    const std::scoped_lock lock(m_mutex);
    return valueIn(m_fonts, id);
}

SmartPtr<i2DFont> _3ModelContext::get2DFont(int id) const
{
    const std::scoped_lock lock(m_mutex);
    return valueIn(m_fonts2D, id);
}

void _3ModelContext::removeFonts()
{
    // They are destroyed after the lock is given back.
    decltype(m_fonts) fonts;
    decltype(m_fonts2D) fonts2D;
    // Declared after both maps and therefore destroyed before them; placed higher, it would still
    // be held while the fonts go.
    const std::scoped_lock lock(m_mutex);
    fonts.swap(m_fonts);
    fonts2D.swap(m_fonts2D);
}

void _3ModelContext::storeCallList(unsigned id, const OglViewer* view)
{
    const std::scoped_lock lock(m_mutex);
    m_callLists[view].push_back(id);
}

void _3ModelContext::removeCallList(unsigned id, const OglViewer* view)
{
    const std::scoped_lock lock(m_mutex);
    if (const auto entry = m_callLists.find(view); entry != m_callLists.end()) {
        auto& ids = entry->second;
        // Only the first match goes, and later ids move down: removing 7 from 5, 7, 9 puts 9 at
        // index 1.
        if (const auto position = std::ranges::find(ids, id); position != ids.end())
            ids.erase(position);
    }
}

size_t _3ModelContext::getCallListSize(const OglViewer* view) const
{
    const std::scoped_lock lock(m_mutex);
    const auto entry = m_callLists.find(view);
    return entry == m_callLists.end() ? 0 : entry->second.size();
}

unsigned _3ModelContext::getCallList(const OglViewer* view, size_t index) const
{
    const std::scoped_lock lock(m_mutex);
    const auto entry = m_callLists.find(view);
    // The index is checked here because the list may have shrunk since the caller asked for its
    // size under a separate lock.
    return entry != m_callLists.end() && index < entry->second.size() ? entry->second[index] : NoCallList;
}

std::vector<unsigned> _3ModelContext::releaseCallListMap(const OglViewer* view)
{
    const std::scoped_lock lock(m_mutex);
    // Takes the whole entry out in one step, so a second call for the same view returns an empty
    // vector.
    const auto entry = m_callLists.extract(view);
    return entry ? std::move(entry.mapped()) : std::vector<unsigned>();
}

_3TextureDescriptor* _3ModelContext::addTexture(const String& name, _3Texture* texture, Yx::Image* image)
{
    return m_textureDescriptors->add(name, texture, image);
}

_3TextureDescriptor* _3ModelContext::findTextureDescriptor(const _3Texture* texture) const
{
    return m_textureDescriptors->find(texture);
}

bool _3ModelContext::removeTexture(const _3Texture* texture)
{
    return m_textureDescriptors->remove(texture);
}

void _3ModelContext::removeUnusedTextures()
{
    m_textureDescriptors->removeUnused();
}

Yx::Transform* _3ModelContext::getTextureDescriptors() const
{
    return m_textureDescriptors->folder();
}

} // namespace Yx3d
