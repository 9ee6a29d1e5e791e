// The "Geometry" block of a model file.

#include "Renderer3D/_3BufferManager.h"
#include "storage/ModelInFormat.h"
#include "storage/ModelOutFormat.h"
#include "view3d/scene/_3Geometry.h"

namespace Yx3d {
namespace {

using Yx::ModelInFormat;
using Yx::ModelOutFormat;

namespace Key {
// These words are the file format: writeTo emits them and readRecord compares against them, so a
// changed spelling no longer matches models that are already saved.
constexpr std::string_view Geometry = "Geometry";
constexpr std::string_view Param = "Param";
constexpr std::string_view Vertices = "VertexBuffer";
constexpr std::string_view Indices = "IndexBuffer";
constexpr std::string_view Normals = "NormalBuffer";
constexpr std::string_view TexCoords = "TexCoordBuffer";
constexpr std::string_view Colors = "Color3dubNbrBuffer";
// Older forms of the colours, which are only read.
constexpr std::string_view ColorsWithAlpha = "ColorBuffer";
constexpr std::string_view RawColors = "Color3dubBuffer";
} // namespace Key

/// No driver has more sets of texture coordinates.
constexpr int MaxTextureStages = 32;

// Null, dynamic and empty buffers leave no block behind and still count as Ok. Anything in
// `prefix` goes out ahead of the elements; texture coordinates use it for their stage number.
template <class T>
Result writeBuffer(ModelOutFormat& out, std::string_view keyword, const _3BufferItem* buffer, const auto&... prefix)
{
    if (!buffer || buffer->isDynamic())
        return Result::Ok;
    // The reader tests false when the buffer cannot be read as elements of T, and nothing has been
    // written by then.
    const BufferReader<T> elements(buffer);
    if (!elements)
        return Result::WrongKind;
    if (elements.empty())
        return Result::Ok;
    return out.writeBlock(keyword, [&] { (out << ... << prefix) << std::span<const T>(elements); });
}

/// The buffer is made only once the text has proved to hold as many elements as it claims.
template <class T>
Result readElements(ModelInFormat& in, SmartPtr<_3BufferItem>& buffer, const auto& readElement)
{
    const auto count = in.get<int64_t>();
    if (count < 0)
        return Result::OutOfRange;
    // The vector grows with what is really read. A block that claims a million elements but holds
    // three stops at the first failed read, before a buffer of the claimed size is requested.
    std::vector<T> elements;
    while (std::ssize(elements) < count && in.status() == Result::Ok)
        elements.push_back(readElement(in));
    // The element pushed by a failing read is dropped here with the vector, and the caller's
    // buffer keeps its former value.
    if (in.status() != Result::Ok)
        return in.status();

    // Integral elements are taken for indices, which here means uint32_t; vectors and colours
    // become static buffers.
    const BufferKind kind = std::is_integral_v<T> ? BufferKind::SingleIndex : BufferKind::Static;
    buffer = _3BufferManager::the()->createBufferItem(elements.size(), sizeof(T), kind);
    if (!buffer)
        return Result::OutOfMemory;
    std::ranges::copy(elements, BufferWriter<T>(buffer).begin());
    return Result::Ok;
}

template <class T>
T readPlain(ModelInFormat& in)
{
    return in.get<T>();
}

/// Older files hold signed indices.
uint32_t readIndex(ModelInFormat& in)
{
    // The conversion keeps the low 32 bits, so 5 stays 5 and -1 becomes 4294967295. inqBBox skips
    // such an index because it lies past the vertices.
    return static_cast<uint32_t>(in.get<int64_t>());
}

// The alpha is read only to move past it, since colours are kept as Rgb8.
Rgb8 readColorWithAlpha(ModelInFormat& in)
{
    const auto color = in.get<Rgba8>();
    return {color.r, color.g, color.b};
}

/// Each component is one byte after a separator, and one more separator ends the colour.
Rgb8 readRawColor(ModelInFormat& in)
{
    const auto bytes = in.readRaw(7);
    // The bytes at 0, 2, 4 and 6 are separators. An empty result must be caught before the
    // indexing; the black or default colour returned then is only a filler, as readElements goes
    // by the stream's status.
    return bytes.empty() ? Rgb8() : Rgb8{uint8_t(bytes[1]), uint8_t(bytes[3]), uint8_t(bytes[5])};
}

template <class T>
Result readBuffer(ModelInFormat& in, SmartPtr<_3BufferItem>& buffer, T (*readElement)(ModelInFormat&))
{
    return in.readBlock([&] { return readElements<T>(in, buffer, readElement); });
}

} // namespace

Result _3Geometry::writeTo(ModelOutFormat& out) const
{
    return out.writeBlock(Key::Geometry, [&] {
        // Asking for the box may compute and cache it, which is why this const method can change
        // m_box.
        const Yx::Box box = inqBBox();
        // readParameters takes back only the first two values, the mesh type and the culling mode.
        out.writeValue(Key::Param, getMeshType(), m_cullingMode, 0, 0, box.min, box.max);

        Result result = writeBuffer<Vec3f>(out, Key::Vertices, m_vertices);
        // Results are merged instead of returned at once, so a buffer that fails does not keep the
        // later ones from being tried. Only a severe result stops the base class from writing its
        // part.
        result = mergeResults(result, writeBuffer<uint32_t>(out, Key::Indices, m_indices));
        result = mergeResults(result, writeBuffer<Rgb8>(out, Key::Colors, m_colors));
        result = mergeResults(result, writeBuffer<Vec3f>(out, Key::Normals, m_normals));
        for (size_t stage = 0; stage < m_texCoords.size(); ++stage)
            result = mergeResults(result, writeBuffer<Vec2f>(out, Key::TexCoords, m_texCoords[stage], stage));
        return isSevere(result) ? result : Base::writeTo(out);
    });
}

Result _3Geometry::readRecord(ModelInFormat& in, std::string_view keyword)
{
    // The nested block is read into this same object, not into a new one.
    if (keyword == Key::Geometry)
        return in.readBlock([&] { return readFrom(in); });
    if (keyword == Key::Param)
        return readParameters(in);
    // A box that was cached before the buffers were read is not theirs.
    if (keyword == Key::Vertices || keyword == Key::Indices)
        setBBox(Yx::Box());
    if (keyword == Key::Vertices)
        return readBuffer(in, m_vertices, readPlain<Vec3f>);
    if (keyword == Key::Indices)
        return readBuffer(in, m_indices, readIndex);
    if (keyword == Key::Normals)
        return readBuffer(in, m_normals, readPlain<Vec3f>);
    if (keyword == Key::TexCoords)
        return in.readBlock([&] { return readTexCoords(in); });
    // The three spellings of the colours fill the same buffer, so if a file holds more than one,
    // the last one read stays.
    if (keyword == Key::Colors)
        return readBuffer(in, m_colors, readPlain<Rgb8>);
    if (keyword == Key::ColorsWithAlpha)
        return readBuffer(in, m_colors, readColorWithAlpha);
    if (keyword == Key::RawColors)
        return readBuffer(in, m_colors, readRawColor);
    // Keywords not handled above are left to the base class.
    return Base::readRecord(in, keyword);
}

Result _3Geometry::readParameters(ModelInFormat& in)
{
    const auto type = in.get<MeshType>();
    const auto culling = in.get<CullingMode>();
    if (in.status() != Result::Ok)
        return in.status();
    // The comparison relies on the order of the enumerators: a mesh type of 6 is the last valid
    // one, and 7 is refused. Both values are checked before either is stored, so a bad culling
    // mode does not leave a new mesh type behind.
    if (type < MeshType::Triangles || type > MeshType::LineStrip || culling < CullingMode::None ||
        culling > CullingMode::Front)
        return Result::OutOfRange;
    m_meshType = type;
    m_cullingMode = culling;
    return Result::Ok;
}

Result _3Geometry::readTexCoords(ModelInFormat& in)
{
    // The stage comes before the element count. It has to be checked first because
    // setTexCoordBuffer grows its table to stage + 1 slots; stage 31 gives at most 32.
    const auto stage = in.get<int64_t>();
    if (stage < 0 || stage >= MaxTextureStages)
        return Result::OutOfRange;
    // Reading into a local keeps the stage's present buffer when the block turns out to be bad.
    SmartPtr<_3BufferItem> buffer;
    const Result result = readElements<Vec2f>(in, buffer, readPlain<Vec2f>);
    if (result == Result::Ok)
        setTexCoordBuffer(buffer, static_cast<unsigned>(stage));
    return result;
}

} // namespace Yx3d
