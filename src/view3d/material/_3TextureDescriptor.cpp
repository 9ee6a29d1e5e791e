#include "view3d/material/_3TextureDescriptor.h"

#include "storage/ImageIO.h"
#include "storage/StgFile.h"
#include "storage/ZipExtStream.h"
#include "view3d/material/_3Texture.h"

namespace Yx3d {
namespace {

constexpr const char* Header = "Texture image";

namespace Key {
constexpr std::string_view Textures = "_3Textures", Texture = "Texture", Param = "Param", Image = "Image";
}

/// How many of a pixel's bytes mean something.
enum class PixelType { Other = 0, Grey = 1, Color = 3, ColorAlpha = 4 };

constexpr std::pair<PixelType, Yx::ImageFormat> PixelFormats[] = {{PixelType::Grey, Yx::ImageFormat::Grey},
                                                                  {PixelType::Color, Yx::ImageFormat::Color},
                                                                  {PixelType::ColorAlpha, Yx::ImageFormat::ColorAlpha}};

/// The prefix keeps a texture's name from being that of another entry that the model writes, such as "Model". An
/// entry of another program's that bears it is renamed by the save.
String entryOf(const String& name)
{
    return String("Textures/") + name;
}

String entryOf(const _3TextureDescriptor& descriptor)
{
    return entryOf(descriptor.getName());
}

/// The block of one texture.
struct StoredTexture {
    SmartPtr<Yx::Image> image;
    unsigned flags = TextureFlag::None;
    /// Why the bytes of the image gave no picture, in the words that every picture that cannot be read gets.
    std::string whyNoPicture;

    void writeTo(Yx::ModelOutFormat& out) const
    {
        const auto* format = std::ranges::find(PixelFormats, image->getFormat(), [](auto row) { return row.second; });
        const PixelType type = format == std::end(PixelFormats) ? PixelType::Other : format->first;
        const Yx::MemBlock encoded = Yx::ImageIO::encodeImage(*image);
        out.writeValue(Key::Param, type, image->getSize(), flags, encoded.size());
        out.writeBlock(Key::Image, [&] { out.writeBytes(encoded); });
    }

    Result readFrom(Yx::ModelInFormat& in)
    {
        PixelType type = PixelType::Other;
        return in.readRecords([&](std::string_view keyword) {
            if (Vec2i size; keyword == Key::Param)
                return in.read(type, size, flags);
            if (keyword == Key::Image)
                return in.readBlock([&] { return readImage(in, type); });
            return keyword == Key::Texture ? in.readBlock([&] { return readFrom(in); }) : Result::Ok;
        });
    }

    Result readImage(Yx::ModelInFormat& in, PixelType type)
    {
        const std::span<const std::byte> encoded = in.readBytes();
        if (in.status() != Result::Ok) {
            // What was there of the picture is no picture, but says nothing of why.
            whyNoPicture = "breaks off within its picture";
            return in.status();
        }
        image = Yx::ImageIO::loadImage(encoded);
        if (!image)
            whyNoPicture = Yx::ImageIO::whyNoPicture(encoded);
        const auto* format = std::ranges::find(PixelFormats, type, [](auto row) { return row.first; });
        if (image && format != std::end(PixelFormats))
            image->setFormat(format->second);
        return in.status();
    }
};

} // namespace

_3TextureDescriptor::_3TextureDescriptor() = default;

_3TextureDescriptor::~_3TextureDescriptor() = default;

void _3TextureDescriptor::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    if (const auto* original = dynamicCast<_3TextureDescriptor>(source)) {
        m_fileName = original->m_fileName;
        m_storedInModel = original->m_storedInModel;
        m_leftInFile = original->m_leftInFile;
        m_image = original->m_image;
    }
}

_3Texture* _3TextureDescriptor::getTexture() const
{
    return field(Texture);
}

Result _3TextureDescriptor::setTexture(_3Texture* texture, Yx::Image* image)
{
    if (!image)
        return Result::Missing;
    m_image = image;
    if (!texture)
        return Result::Missing;
    setField(Texture, texture);
    return Result::Ok;
}

Result _3TextureDescriptor::saveTexture() const
{
    if (m_fileName.isEmpty())
        return Result::CannotWrite;
    const Yx::ZipExtOStream entry(m_fileName.path(), entryOf(*this));
    if (entry.exists())
        return Result::Ok;
    const auto handle = getTexture() ? getTexture()->getTextureHandle(0) : nullptr;
    if (!handle || !m_image)
        return m_leftInFile ? Result::Ok : Result::TextureMissing;

    const StoredTexture stored{m_image, handle->getFlags()};
    Yx::WriteContextBase context;
    return entry.write(Header, context, [&](Yx::ModelOutFormat& out) {
        return out.writeBlock(Key::Textures, [&] { out.writeBlock(Key::Texture, [&] { stored.writeTo(out); }); });
    });
}

void _3TextureDescriptor::claimStoredImage() const
{
    if (!m_fileName.isEmpty())
        Yx::ZipExtIStream(m_fileName.path(), entryOf(*this)).claim();
}

void _3TextureDescriptor::leaveStoredImage(const String& keptAs)
{
    if (m_fileName.isEmpty())
        return;
    m_leftInFile = true;
    Yx::ZipExtIStream(m_fileName.path(), entryOf(*this)).leave(entryOf(keptAs));
}

namespace {

/// Why the entry of the descriptor gave no image, from what the container said of it or else from the result.
std::string whyUnread(Result result, const String& entry, const std::string& whyNoPicture)
{
    std::string why = Yx::StgFile::takeFailure();
    if (!why.empty()) {
        // A sentence of the container becomes a clause.
        why[0] = char(std::tolower(static_cast<unsigned char>(why[0])));
        return why.ends_with('.') ? why.substr(0, why.size() - 1) : why;
    }
    const std::string named = "the entry \"" + entry.utf8() + "\"";
    if (!whyNoPicture.empty())
        return named + " " + whyNoPicture;
    switch (result) {
    case Result::NoUsableData: return named + " holds no picture that can be shown";
    // An entry of another kind than a stored texture, which a picture put there is, too.
    case Result::WrongFormat: return named + " is no picture in a known format";
    case Result::CannotOpen: return "the file has no entry \"" + entry.utf8() + "\"";
    case Result::StreamError: return named + " breaks off";
    default: return named + " is damaged";
    }
}

} // namespace

Result _3TextureDescriptor::loadTexture()
{
    m_whyNoPicture.clear();
    const Result result = readStoredImage();
    m_loadFailure = result == Result::Ok ? "" : whyUnread(result, entryOf(*this), m_whyNoPicture);
    return result;
}

Result _3TextureDescriptor::readStoredImage()
{
    if (m_fileName.isEmpty())
        return Result::CannotOpen;
    Yx::ReadContextBase context;
    Result contents = Result::Ok;
    const Result read =
        Yx::ZipExtIStream(m_fileName.path(), entryOf(*this)).read(Header, context, [&](Yx::ModelInFormat& in) {
            return contents = in.readRecords([&](std::string_view keyword) {
                return keyword == Key::Textures ? in.readBlock([&] { return readTexture(in); })
                                                : Result::UnexpectedKeyword;
            });
        });
    // That the image is unusable says more than how the entry ends, and what follows a picture that was read whole is
    // of no concern, as it is after the pool.
    if (contents == Result::NoUsableData || (contents == Result::Ok && read == Result::TrailingData))
        return contents;
    return read;
}

Result _3TextureDescriptor::readTexture(Yx::ModelInFormat& in)
{
    StoredTexture stored;
    const Result read = stored.readFrom(in);
    m_whyNoPicture = stored.whyNoPicture;
    if (read != Result::Ok || !getTexture() || !stored.image || stored.image->isEmpty())
        return Result::NoUsableData;
    m_image = stored.image;
    getTexture()->setImage(m_image.get(), stored.flags);
    return Result::Ok;
}

} // namespace Yx3d
