/*
 * Tests the size rules of buffer items and the locks that readers and writers take on them. The
 * kind given at creation decides whether resize has an effect. A reader or writer holds its lock
 * for as long as it lives, and a refused one converts to false, so the scopes in the second test
 * matter.
 */
#include "Renderer3D/_3BufferManager.h"

#include <gmock/gmock.h>

namespace Yx3d {
namespace {

using testing::ElementsAre;

TEST(BufferItem, KindsDecideWhetherItResizes)
{
    const auto manager = make<_3BufferManagerSYS>();
    const auto fixed = manager->createVec3fBuffer(10);
    fixed->resize(3);
    EXPECT_EQ(fixed->getElements<std::byte>().size(), 120u);

    const auto dynamic = manager->createColor3ubBuffer(10, BufferKind::Dynamic);
    EXPECT_EQ(dynamic->getCount(), 0u);
    dynamic->resize(2);
    BufferWriter<Rgb8>(dynamic).back() = {1, 2, 3};
    dynamic->resize(2);
    EXPECT_THAT(dynamic->getElements<Rgb8>().back(), (Rgb8{1, 2, 3}));

    const auto indices = manager->createBufferItem(0, 8, BufferKind::MultipleIndex);
    indices->resize(5);
    // Resizing counts indices of four bytes, 5 * 4 = 20, not units of the 8 passed above.
    EXPECT_EQ(indices->getElements<std::byte>().size(), 20u);

    EXPECT_FALSE(manager->createBufferItem(1, 4, BufferKind(7)));
    // With a 64-bit size_t the product wraps to 20 bytes, which would look like a valid small
    // buffer.
    EXPECT_FALSE(manager->createVec3fBuffer(SIZE_MAX / 12 + 2)) << "the size in bytes wraps round";
}

TEST(BufferItem, ReadersShareItAndAWriterHasItAlone)
{
    const auto item = _3BufferItem::from(std::array<uint32_t, 3>{7, 8, 9});
    {
        const BufferReader<uint32_t> reader(item);
        EXPECT_THAT(std::vector(reader.begin(), reader.end()), ElementsAre(7, 8, 9));
        EXPECT_FALSE(BufferWriter<uint32_t>(item));
        EXPECT_FALSE(item->assign(std::vector<uint32_t>(5)));
        EXPECT_TRUE(BufferReader<uint32_t>(item));
    }
    {
        const BufferWriter<uint32_t> writer(item);
        ASSERT_EQ(writer.size(), 3u);
        EXPECT_TRUE(BufferReader<uint32_t>(item).empty());
        EXPECT_FALSE(BufferWriter<uint32_t>(item));
    }
    // The source is part of the item's own storage, so assign must not lose it before copying.
    EXPECT_TRUE(item->assign(item->getElements<uint32_t>().subspan(1)));
    EXPECT_EQ(item->getCount(), 2u);
    EXPECT_EQ(BufferReader<uint32_t>(item).front(), 8u);
    EXPECT_FALSE(BufferReader<uint32_t>(nullptr));
}

} // namespace
} // namespace Yx3d
