/*
 * Turns an image or a bare size into a chain of levels in system memory, and that chain into a GL
 * texture on request. The constructors settle flags, pixel format and level sizes without calling
 * GL, so they need no context. Later getTextureName goes through the cache, which fills in the GL
 * name that the handle then returns. Level bytes and byte counts both follow from m_pixelFormat,
 * so the helpers that map formats have to agree with addLevel.
 */
#include "Renderer3D/GLTextureHandle.h"

#include "Renderer3D/GLTextureCache.h"
#include "Renderer3D/GLTextureManager.h"
#include "base/Log.h"
#include "gl/Gl.h"
#include "gl/ScopedState.h"
#include "storage/Image.h"

#include <bit>
#include <cstring>

namespace Yx3d {

namespace {

GLenum pixelFormatOf(Yx::ImageFormat format)
{
    switch (format) {
    case Yx::ImageFormat::Color: return GL_RGB;
    case Yx::ImageFormat::Grey: return GL_LUMINANCE;
    case Yx::ImageFormat::Alpha: return GL_ALPHA;
    default: return GL_RGBA;
    }
}

int componentCountOf(GLenum pixelFormat)
{
    return pixelFormat == GL_RGBA ? 4 : pixelFormat == GL_RGB ? 3 : 1;
}

// Each factor is widened before multiplying: 32768 x 32768 pixels of 4 bytes make 4294967296, more
// than 32 bits hold.
size_t byteCount(Vec2i size, GLenum pixelFormat)
{
    return size_t(size.x) * size_t(size.y) * size_t(componentCountOf(pixelFormat));
}

Vec2i firstLevelSize(Vec2i imageSize, unsigned flags)
{
    // A side is kept only with driver support and without mipmaps. Otherwise it goes up to a power
    // of two, then down to the limit: 300 x 200 becomes 512 x 256, or 256 x 256 where the limit is
    // 256.
    const bool keepsSize = GLTextureManager::supportsNonPowerOfTwo() && (flags & TextureFlag::NoMipmaps);
    const auto fit = [&](int side) {
        return std::min(keepsSize ? side : int(std::bit_ceil(unsigned(side))), GLTextureManager::getMaxTextureSize());
    };
    return {fit(imageSize.x), fit(imageSize.y)};
}

/// Takes `Count` bytes of each pixel, from byte `first` on.
template <size_t Count>
void pack(std::span<const Rgba8> pixels, size_t first, std::byte* out)
{
    for (const Rgba8& pixel : pixels) {
        std::memcpy(out, reinterpret_cast<const std::byte*>(&pixel) + first, Count);
        out += Count;
    }
}

} // namespace

GLTextureHandle::GLTextureHandle(const Yx::Image& image, unsigned flags)
    : m_flags(flags), m_pixelFormat(pixelFormatOf(image.getFormat()))
{
    try {
        if (!image.isEmpty())
            buildLevels(image);
    } catch (const std::bad_alloc&) {
        // Drops the levels finished so far, so that a failed handle has none at all, just like one
        // made from an empty image.
        m_levels.clear();
        log(LogLevel::Error, "GLTextureHandle::GLTextureHandle: Exception while creating image. Out of memory error?");
    }
}

// m_flags is declared before m_levels, so NoMipmaps is already in it when firstLevelSize reads it.
// The level has a size but no bytes, which is how uploadLevel knows a blank texture.
GLTextureHandle::GLTextureHandle(Vec2i size, unsigned flags)
    : m_flags(flags | TextureFlag::NoMipmaps), m_pixelFormat(GL_RGBA), m_levels{{firstLevelSize(size, m_flags), {}}}
{}

GLTextureHandle::~GLTextureHandle()
{
    // The cache stores plain pointers, so it must drop this one before the memory goes.
    GLTextureCache::remove(this);
}

void GLTextureHandle::buildLevels(const Yx::Image& image)
{
    SmartPtr<Yx::Image> scaled;
    if (const Vec2i size = firstLevelSize(image.getSize(), m_flags); size != image.getSize()) {
        scaled = make<Yx::Image>(image);
        scaled->resize(size.x, size.y);
    }
    const auto level = [&]() -> const Yx::Image& { return scaled ? *scaled : image; };

    addLevel(level());
    // Runs down to 1 x 1, because GL treats a mipmapped texture that lacks a level as incomplete.
    // Each half-size copy is made before the assignment releases the level it came from.
    while (!(m_flags & TextureFlag::NoMipmaps) && level().getSize() != Vec2i(1, 1)) {
        scaled = level().createHalfSizeCopy();
        addLevel(*scaled);
    }
}

void GLTextureHandle::addLevel(const Yx::Image& image)
{
    // Rows follow each other without padding: 4 x 2 pixels in GL_RGB take 24 bytes. Grey is taken
    // from the red byte alone.
    std::vector<std::byte> bytes(byteCount(image.getSize(), m_pixelFormat));
    switch (m_pixelFormat) {
    case GL_RGB: pack<3>(image.pixels(), offsetof(Rgba8, r), bytes.data()); break;
    case GL_LUMINANCE: pack<1>(image.pixels(), offsetof(Rgba8, r), bytes.data()); break;
    case GL_ALPHA: pack<1>(image.pixels(), offsetof(Rgba8, a), bytes.data()); break;
    default: std::memcpy(bytes.data(), image.getImageData(), bytes.size());
    }
    m_levels.push_back({image.getSize(), std::move(bytes)});
}

Vec2i GLTextureHandle::getLevelSize(size_t level) const
{
    return level < m_levels.size() ? m_levels[level].size : Vec2i();
}

std::span<const std::byte> GLTextureHandle::getLevelData(size_t level) const
{
    // The span points into the handle's own vector, so it must not outlive the handle. It is empty
    // for a blank texture too, although that level has a size.
    return level < m_levels.size() ? m_levels[level].bytes : std::span<const std::byte>();
}

int GLTextureHandle::getComponentCount() const
{
    return componentCountOf(m_pixelFormat);
}

size_t GLTextureHandle::getByteSize() const
{
    // Counts from the sizes, since a blank level stores no bytes: 256 x 256 blank pixels still
    // count as 262144.
    size_t total = 0;
    for (const auto& level : m_levels)
        total += byteCount(level.size, m_pixelFormat);
    return total;
}

unsigned GLTextureHandle::getTextureName(GLTextureCache* cache)
{
    if (!cache)
        return 0;
    // Must come before the read below, as the cache is what writes m_glName.
    cache->touch(this);
    return m_glName;
}

unsigned GLTextureHandle::upload() const
{
    // The renderer remembers what it has bound, and is not told of uploads.
    const GLuint previous = Tgx::getInteger(GL_TEXTURE_BINDING_2D);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);

    setSamplingParameters();
    // A row of two GL_RGB pixels is 6 bytes here; with GL's default alignment of 4 it would be
    // read as 8, skewing the rows after it.
    const Tgx::ScopedPixelStore packedRows(GL_UNPACK_ALIGNMENT, 1);
    for (int level = 0; level < std::ssize(m_levels); ++level)
        uploadLevel(level);

    glBindTexture(GL_TEXTURE_2D, previous);
    // Another view's context may be the next to draw it.
    glFlush();
    return name;
}

void GLTextureHandle::setSamplingParameters() const
{
    const auto wrap = [&](unsigned clampFlag) { return m_flags & clampFlag ? GL_CLAMP_TO_EDGE : GL_REPEAT; };
    const bool isNearest = m_flags & TextureFlag::Nearest;
    const GLint filter = isNearest ? GL_NEAREST : GL_LINEAR;
    const GLint mipmapFilter = isNearest ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;

    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap(TextureFlag::ClampS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap(TextureFlag::ClampT));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // A mipmap filter on a larger texture with just one level would leave it incomplete, and GL
    // would not sample it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_flags & TextureFlag::NoMipmaps ? filter : mipmapFilter);
}

void GLTextureHandle::uploadLevel(int level) const
{
    const GLTextureData& data = m_levels[level];
    const auto define = [&](GLint internalFormat, GLenum format, GLenum type, const void* pixels) {
        glTexImage2D(GL_TEXTURE_2D, level, internalFormat, data.size.x, data.size.y, 0, format, type, pixels);
    };

    // Stencil is tested first, so a handle with both flags gets the packed format. Neither of
    // these two uses the level's bytes. A blank colour texture is given zeros, because a null
    // pointer would leave its contents undefined.
    if (m_flags & TextureFlag::Stencil)
        define(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, nullptr);
    else if (m_flags & TextureFlag::Depth)
        define(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, nullptr);
    else if (data.bytes.empty())
        define(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, std::vector<std::byte>(byteCount(data.size, GL_RGBA)).data());
    else
        define(GLint(m_pixelFormat), m_pixelFormat, GL_UNSIGNED_BYTE, data.bytes.data());
}

} // namespace Yx3d
