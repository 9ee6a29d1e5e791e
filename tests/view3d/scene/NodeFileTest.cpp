/*
 * These tests write geometry and transform blocks as text and read them back, or feed handwritten
 * text to a fresh object and check the result code. Writing and reading each use a context of
 * their own, so nothing but the text passes from one to the other. Buffers are compared element by
 * element after the round trip. The rest deals with older forms of the text and with records that
 * have to be refused without leaving a buffer behind.
 */
#include "Tile.h"
#include "storage/FormatContexts.h"
#include "storage/ModelInFormat.h"
#include "storage/ModelOutFormat.h"
#include "view3d/scene/_3Transform.h"

#include <gmock/gmock.h>

namespace Yx3d {
namespace {

using testing::ElementsAre;

Result write(const Yx::AttrContainer& container, std::string& text)
{
    Yx::WriteContextBase context;
    Yx::ModelOutFormat out(context);
    const Result result = container.writeTo(out);
    text = out.text();
    return result;
}

Result read(Yx::AttrContainer& container, std::string_view text)
{
    Yx::ReadContextBase context;
    Yx::ModelInFormat in(text, context);
    return container.readFrom(in);
}

// A null buffer gives an empty vector, the same as a buffer without elements. Where the difference
// matters, the tests compare the pointer with nullptr instead.
template <class T>
std::vector<T> elementsOf(const _3BufferItem* buffer)
{
    const auto elements = buffer ? buffer->getElements<T>() : std::span<const T>();
    return {elements.begin(), elements.end()};
}

TEST(GeometryBlock, KeepsStaticBuffersAndTheirStages)
{
    // One third has no short decimal form, so the exact comparison at the end would fail if the
    // text rounded a float.
    const std::vector<Vec2f> coordinates{{0, 0}, {1, 0}, {1, 1.0f / 3}, {0, 1}};
    const auto original = makeSquare();
    original->setName("Floor");
    original->setMeshType(MeshType::TriangleFan);
    original->setCullingMode(CullingMode::None);
    original->setColorBuffer(_3BufferItem::from(std::vector<Rgb8>(4, {255, 32, 10})));
    // The only buffer here made as Dynamic. The copy is expected to come back without normals,
    // while the buffers made without a kind survive.
    original->setNormalBuffer(_3BufferItem::from(std::vector<Vec3f>(4), BufferKind::Dynamic));
    original->setTexCoordBuffer(_3BufferItem::from(coordinates), 0);
    // Stage 1 stays empty on purpose: the copy must keep stage 2 as stage 2 and not close the gap.
    original->setTexCoordBuffer(_3BufferItem::from(coordinates), 2);

    std::string text;
    const auto copy = make<_3Geometry>();
    ASSERT_EQ(write(*original, text), Result::Ok);
    ASSERT_EQ(read(*copy, text), Result::Ok) << text;

    EXPECT_EQ(copy->getName(), "Floor");
    EXPECT_EQ(copy->getMeshType(), MeshType::TriangleFan);
    EXPECT_EQ(copy->getCullingMode(), CullingMode::None);
    EXPECT_EQ(elementsOf<Vec3f>(copy->getVertexBuffer()), elementsOf<Vec3f>(original->getVertexBuffer()));
    EXPECT_THAT(elementsOf<uint32_t>(copy->getIndexBuffer()), ElementsAre(0, 1, 2, 0, 2, 3));
    EXPECT_EQ(elementsOf<Rgb8>(copy->getColorBuffer()), std::vector<Rgb8>(4, {255, 32, 10}));
    EXPECT_EQ(copy->getNormalBuffer(), nullptr);
    EXPECT_EQ(copy->getTexCoordBuffer(1), nullptr);
    EXPECT_EQ(elementsOf<Vec2f>(copy->getTexCoordBuffer(2)), coordinates);

    // As long as this writer is alive on the vertex buffer, writing the geometry has to end in
    // WrongKind.
    const BufferWriter<Vec3f> busy(original->getVertexBuffer());
    EXPECT_EQ(write(*original, text), Result::WrongKind);
}

TEST(GeometryBlock, ReadsTheOlderColourForms)
{
    // Both texts hold the same two colours. The first has four decimal numbers for each, of which
    // the last (64 and 0) is dropped. The second has raw characters, each followed by a space,
    // with one more space after each colour: '}' is 125, ' ' is 32 and '"' is 34. That brace is
    // data and must not end the record.
    for (const char* text : {"Geometry { ColorBuffer { 2 125 32 34 64 97 98 99 0 } }",
                             "Geometry { Color3dubBuffer { 2 }   \"  a b c  } }"}) {
        const auto geometry = make<_3Geometry>();
        EXPECT_EQ(read(*geometry, text), Result::Ok) << text;
        EXPECT_THAT(elementsOf<Rgb8>(geometry->getColorBuffer()), ElementsAre(Rgb8{125, 32, 34}, Rgb8{97, 98, 99}));
    }
}

TEST(GeometryBlock, RefusesWhatCannotBe)
{
    // A huge count with only a few values behind it has to run into the end of the data and give
    // StreamError. A negative or huge first number of TexCoordBuffer is OutOfRange instead.
    const std::pair<const char*, Result> cases[] = {
        {"Param 7 1", Result::OutOfRange},
        {"Param 0 3", Result::OutOfRange},
        {"VertexBuffer { -1 }", Result::OutOfRange},
        {"VertexBuffer { 2000000000 1 2 3 }", Result::StreamError},
        {"Color3dubBuffer { 2000000000 a b c  }", Result::StreamError},
        {"TexCoordBuffer { -1 1 0 0 }", Result::OutOfRange},
        {"TexCoordBuffer { 1000000000 1 0 0 }", Result::OutOfRange},
    };
    for (const auto& [record, result] : cases) {
        const auto geometry = make<_3Geometry>();
        EXPECT_EQ(read(*geometry, std::string("Geometry { ") + record + " }"), result) << record;
        EXPECT_FALSE(geometry->getVertexBuffer() || geometry->getColorBuffer() || geometry->getNumTexCoordBuffers());
    }
}

TEST(TransformBlock, KeepsTheMatrixAndPrefersItsOldKeyword)
{
    const auto original = make<_3Transform>(), copy = make<_3Transform>();
    original->setTrafoOut(Mat4f::translation({1, 2, 3}));
    std::string text;
    ASSERT_EQ(write(*original, text), Result::Ok);
    ASSERT_EQ(read(*copy, text), Result::Ok);
    // Reading the inverse shows that the copy brings both directions in line, not just the matrix
    // that was set.
    EXPECT_EQ(copy->getTrafoIn(), Mat4f::translation({-1, -2, -3}));

    write(*original->getTransformData(), text);
    // The handwritten Trafo, with its translation 7 8 9 in the last row, stands before the record
    // just written, which still says 1 2 3. The later record must not win over it.
    EXPECT_EQ(read(*copy->getTransformData(), "Trafo 1 0 0 0 0 1 0 0 0 0 1 0 7 8 9 1 " + text), Result::Ok);
    EXPECT_EQ(copy->getTrafoOut(), Mat4f::translation({7, 8, 9}));
}

} // namespace
} // namespace Yx3d
