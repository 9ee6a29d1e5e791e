/*
 * Checks how appearances, textures, texture stages, layers, stored pictures and 2D mappings keep
 * and convert their state. Appearance cases begin with one textured appearance, duplicate it and
 * alter the duplicate. Descriptor cases save through one object and load through a second one that
 * shares just the entry name and file path, so what comes back must have passed through the file.
 * Mapping cases feed polygons in and read the coordinates that the mapping object has gathered.
 */
#include "storage/ZipExtStream.h"
#include "support/Pictures.h"
#include "support/TempFolder.h"
#include "view3d/material/Texture2dMapping.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3TextureDescriptor.h"
#include "view3d/material/_3TextureLayer.h"
#include "view3d/scene/_3Transform.h"

#include <gmock/gmock.h>

namespace Yx3d {
namespace {

using testing::ElementsAre;
using enum TextureSettings::OPERATOR;
using enum TextureSettings::OPERAND;

// The mix and depth modes set here must differ from those that AnyOneChangeEndsIdentity sets, Add
// against Alpha and Always against LessNoWrite. Otherwise a change there would change nothing and
// its check would fail.
SmartPtr<_3Appearance> texturedAppearance()
{
    auto appearance = _3Appearance::withColor({1, 0, 0});
    appearance->setTexture(textureOf(*plainImage({1, 2, 3, 4})));
    appearance->setMixMode(MixMode::Add);
    appearance->setZBufMode(ZBufMode::Always);
    return appearance;
}

TEST(Appearance, MixModeRoundsAndLimitsTheTransparency)
{
    // The low byte is the transparency times 255, rounded to nearest: 0.5 gives 127.5 and so 128,
    // and 0.4 gives 102. Values outside 0 to 1 are clamped, and NaN, which no comparison would
    // catch as too low or too high, must come out as 0.
    const std::pair<double, uint32_t> cases[] = {{0.5, 128}, {0.4, 102}, {-1, 0}, {2, 255}, {std::nan(""), 0}};
    for (const auto& [transparency, low] : cases)
        EXPECT_EQ(_3Appearance::getMixMode(transparency), 0x4000'0000 + low) << transparency;
}

TEST(Appearance, OnlyTheTextureCanBeTakenAway)
{
    const auto appearance = texturedAppearance();
    // This reference keeps the texture alive after the appearance lets go of it, so its host count
    // can still be read at the end.
    const SmartPtr<_3Texture> texture = appearance->getTexture();
    // A null material is refused and the old one stays in place, while a null texture is a valid
    // value that means no texture.
    EXPECT_EQ(appearance->setMaterial(nullptr), Result::Missing);
    EXPECT_TRUE(appearance->getMaterial());
    EXPECT_EQ(appearance->setTexture(nullptr), Result::Ok);
    EXPECT_FALSE(appearance->getTexture());
    EXPECT_EQ(texture->getNumHosts(), 0u);
}

TEST(Appearance, ACopyHasItsOwnMaterialAndTheSameTexture)
{
    const auto original = texturedAppearance();
    const auto copy = duplicateOf(*original);
    EXPECT_TRUE(copy->isIdentical(original));
    EXPECT_NE(copy->getMaterial(), original->getMaterial());
    EXPECT_EQ(copy->getTexture(), original->getTexture());
    // Original and copy each count as a host of the one texture they share.
    EXPECT_EQ(original->getTexture()->getNumHosts(), 2u);
}

TEST(Appearance, AnyOneChangeEndsIdentity)
{
    using Change = void (*)(_3Appearance&);
    const Change changes[] = {
        [](_3Appearance& a) { a.setZBufMode(ZBufMode::LessNoWrite); },
        [](_3Appearance& a) { a.setMixMode(MixMode::Alpha); },
        [](_3Appearance& a) { a.getMaterial()->setTransparency(0.1); },
        [](_3Appearance& a) { a.setTexture(nullptr); },
        [](_3Appearance& a) { a.setTextureTransform(make<_3Transform>()); },
        [](_3Appearance& a) { a.getTexture()->discardAlphaPixels(true); },
        [](_3Appearance& a) { a.getTexture()->setALPHAFunction(0, REPLACE, TEXTURE_ALPHA, PREVIOUS_ALPHA); },
        [](_3Appearance& a) {
            // The new image has the same pixel as the one it replaces, so equal content alone does
            // not make two textures identical.
            a.getTexture()->setImage(plainImage({1, 2, 3, 4}).get());
        },
    };
    const auto original = texturedAppearance();
    for (const Change& change : changes) {
        const auto copy = duplicateOf(*original);
        // A duplicate shares its texture with the original, so a change to that texture would show
        // on both sides and leave them equal. With a texture of its own the duplicate can differ,
        // and the assertion below proves that the swap itself does not end identity.
        copy->setTexture(duplicateOf(*original->getTexture()));
        ASSERT_TRUE(copy->isIdentical(original));
        change(*copy);
        // Identity is asked from both sides because a comparison could miss a part that just one
        // of the two has. The loop variable is a reference into the array, so the pointer
        // difference gives the index of the failing change.
        EXPECT_FALSE(copy->isIdentical(original) || original->isIdentical(copy)) << "change " << &change - changes;
    }
}

TEST(Texture, StagesAreMadeOnDemandForTheUnitsThatExist)
{
    const auto texture = make<_3Texture>();
    // Two requests for unit 0 must give the same stage, so settings written through one result are
    // seen through the next. Index 4 gives null.
    EXPECT_EQ(texture->getTextureSettings(0).get(), texture->getTextureSettings(0).get());
    EXPECT_FALSE(texture->getTextureSettings(4));
    // Until a driver has been asked, there are three units.
    EXPECT_NE(texture->getTextureSettings(3).get(), texture->getTextureSettings(3).get());

    texture->setTextureFunction(_3Texture::MODULATE_WITH_MATERIAL);
    // The stage is fetched once and held, so the checks after the second setTextureFunction also
    // prove that the existing stage is altered and not replaced by another.
    const auto stage = texture->getTextureSettings(0);
    // Colour is the product of material and texture, while alpha comes from the material alone.
    EXPECT_EQ(stage->getRGBFunction(), TextureSettings::Function(MODULATE, PRIMARY_COLOR, TEXTURE_COLOR));
    EXPECT_EQ(stage->getALPHAFunction(), TextureSettings::Function(REPLACE, PRIMARY_ALPHA, PRIMARY_ALPHA));
    texture->setTextureFunction(_3Texture::REPLACE_WITH_TEXTURE);
    // Replacing with the texture brings the stage back to the state of a newly made one.
    EXPECT_TRUE(stage->isIdentical(make<TextureSettings>()));
}

TEST(Texture, SettingsAreAlsoReadInTheirOlderForm)
{
    Yx::ReadContextBase context;
    // The text names one operator and two second operands. The first operands and the alpha
    // operator are not given, and are expected as TEXTURE_COLOR, TEXTURE_ALPHA and REPLACE.
    Yx::ModelInFormat in("rgb_operator 1 rgb_oprand2 8 alpha_operand2 10", context);
    const auto settings = make<TextureSettings>();
    ASSERT_EQ(settings->readFrom(in), Result::Ok);
    EXPECT_EQ(settings->getRGBFunction(), TextureSettings::Function(MODULATE, TEXTURE_COLOR, PREVIOUS_COLOR));
    EXPECT_EQ(settings->getALPHAFunction(), TextureSettings::Function(REPLACE, TEXTURE_ALPHA, PREVIOUS_ALPHA));
}

TEST(Texture, KeepsItsHandleUnlessSizeOrImageReallyChange)
{
    const auto texture = textureOf(*plainImage({}, {4, 2}), TextureFlag::Framebuffer);
    // Holding the first handle keeps its address in use, so the pointer comparison below cannot be
    // fooled by a new handle at the same place.
    const auto first = texture->getTextureHandle();
    texture->resizeTexture(4, 2);
    // A picture that cannot be read makes setImage return false, and the handle made before must
    // survive the attempt.
    EXPECT_FALSE(texture->setImage(String("/no/such/picture.png")));
    EXPECT_EQ(texture->getTextureHandle().get(), first.get());

    texture->resizeTexture(16, 8);
    EXPECT_EQ(texture->getTextureHandle()->getLevelSize(), Vec2i(16, 8));
    // The flags were given just once, when the texture was made, so the handle for the new size
    // has to take them over.
    EXPECT_EQ(texture->getTextureHandle()->getFlags(), unsigned(TextureFlag::Framebuffer));
}

TEST(TextureLayers, LayersAndTexturesStayPaired)
{
    const auto layers = make<_3TextureLayers>();
    const auto upper = make<_3TextureLayer>();
    const auto upperTexture = make<_3Texture>();
    layers->addLayer(make<_3TextureLayer>(), make<_3Texture>());
    layers->addLayer(upper, upperTexture);
    // Removing index 0 must move both the layer and the texture of the second pair down to 0. If
    // just one list shrank, the upper layer would be drawn with the wrong texture.
    layers->removeTextureLayer(0);
    EXPECT_EQ(layers->getTextureLayer(0), upper.get());
    EXPECT_EQ(layers->getTexture(0), upperTexture.get());
    EXPECT_FALSE(layers->getTexture(1));

    upper->setTextureScroll(0.25f, 0.5f);
    upper->setTextureScale(2, 3);
    // Scale applies before scroll, although scroll was set first: 1 * 2 + 0.25 = 2.25 and 1 * 3 +
    // 0.5 = 3.5. The other order would give 2.5 and 4.5.
    EXPECT_EQ(upper->getTextureTransform().transformPoint({1, 1, 0}), Vec3f(2.25f, 3.5f, 0));
}

class TextureDescriptor : public testing::Test {
protected:
    // Without an image the descriptor holds an empty texture for loadTexture to fill. Name and
    // path are the same for each descriptor made here, so one can read what another has saved.
    SmartPtr<_3TextureDescriptor> descriptor(Yx::Image* image = nullptr, unsigned flags = TextureFlag::None) const
    {
        auto made = make<_3TextureDescriptor>();
        made->setName("Wall");
        made->setFileName(String::fromPath(folder / "site.Yxmod"));
        made->setField(_3TextureDescriptor::Texture, make<_3Texture>());
        if (image)
            made->setTexture(textureOf(*image, flags), image);
        return made;
    }

    // GoogleTest makes a new fixture object for each test, so a file saved in one test does not
    // reach the next.
    Yx::TempFolder folder;
};

TEST_F(TextureDescriptor, PixelsFormatAndFlagsComeBack)
{
    for (const auto format : {Yx::ImageFormat::ColorAlpha, Yx::ImageFormat::Color, Yx::ImageFormat::Grey}) {
        // An entry that is already in the file wins over a later save, so without this removal the
        // second format would read back the picture of the first.
        std::filesystem::remove(folder / "site.Yxmod");
        const auto image = plainImage({90, 90, 90, 255}, {5, 3}, format);
        // One odd pixel away from the middle of a 5 by 3 picture shows up swapped axes and
        // mirrored rows or columns, which a plain picture would hide.
        image->setColor(1, 0, {7, 7, 7, uint8_t(image->hasAlpha() ? 0 : 255)});
        ASSERT_EQ(descriptor(image, TextureFlag::Clamp)->saveTexture(), Result::Ok);

        const auto loaded = descriptor();
        ASSERT_EQ(loaded->loadTexture(), Result::Ok);
        EXPECT_EQ(loaded->getImage()->getFormat(), format);
        EXPECT_EQ(loaded->getImage()->getSize(), image->getSize());
        EXPECT_TRUE(std::ranges::equal(loaded->getImage()->pixels(), image->pixels()));
        // The loading descriptor was made without flags, so Clamp can only have come from the
        // file.
        EXPECT_EQ(loaded->getTexture()->getTextureHandle()->getFlags(), unsigned(TextureFlag::Clamp));
    }
}

TEST_F(TextureDescriptor, TheFirstSaveThatHasAnImageCounts)
{
    EXPECT_EQ(descriptor()->saveTexture(), Result::TextureMissing);
    // The refused save must not leave a file behind, hence CannotOpen and not a complaint about
    // the content.
    EXPECT_EQ(descriptor()->loadTexture(), Result::CannotOpen);
    EXPECT_EQ(descriptor(plainImage({10, 0, 0, 0}))->saveTexture(), Result::Ok);
    // This save also reports Ok, yet the entry keeps the first picture, as the red value of 10
    // below shows.
    EXPECT_EQ(descriptor(plainImage({20, 0, 0, 0}))->saveTexture(), Result::Ok);

    const auto loaded = descriptor();
    EXPECT_EQ(loaded->loadTexture(), Result::Ok);
    EXPECT_EQ(firstRedOf(*loaded->getTexture()), 10);
}

TEST_F(TextureDescriptor, AnEntryWithoutAPictureIsRefused)
{
    // What is wrong with the block comes before a missing end of the entry.
    const struct {
        // The contents go inside the braces of the block, and the ending is what follows the
        // closing brace.
        const char *contents, *ending;
        Result expected;
    } cases[] = {{"_3Textures { Texture { Param 4 1 1 0 0 Image { #0: } } }", " End", Result::NoUsableData},
                 {"_3Textures { Texture { Param 4 1 1 0 3 Image { #3:abc } } }", " End", Result::NoUsableData},
                 {"_3Textures { Texture { Param 4 1 1 0 3 Image { #3:abc } } }", "", Result::NoUsableData},
                 {"Pictures { }", " End", Result::UnexpectedKeyword},
                 {"Pictures { }", "", Result::UnexpectedKeyword},
                 {"", "", Result::StreamError}};
    for (const auto& [contents, ending, expected] : cases) {
        Yx::StgFile file;
        // The entry is written by hand under the path that a descriptor named Wall reads.
        file.setElement("Textures/Wall",
                        std::string("Yxmod \"Texture image\" 1 Version 1 0 0 Start { ") + contents + " }" + ending);
        ASSERT_EQ(file.save(folder / "site.Yxmod"), Result::Ok);
        const auto loaded = descriptor();
        EXPECT_EQ(loaded->loadTexture(), expected) << contents << ending;
        // A refused load must leave the texture without a handle, not with a half-made one.
        EXPECT_FALSE(loaded->getTexture()->getTextureHandle());
    }
}

TEST(TextureMapping, CubeMappingProjectsAlongTheNormal)
{
    // Each call uses a new mapping, so coordinates of an earlier polygon cannot mix with the
    // result.
    const auto map = [](const std::vector<Vec3f>& polygon) {
        Texture2dCubeMapping mapping;
        mapping.computeTextureCoordinates(polygon);
        return mapping.coordinates;
    };
    const auto lowerRightHalf = ElementsAre(Vec2f(0, 0), Vec2f(1, 0), Vec2f(1, 1));
    // The three polygons are the same half square, facing along z, y and x in turn. The axis of
    // the normal is dropped and the other two become u and v, with -1 going to 0 and 1 to 1. In
    // the last one, (5, 1, -1) becomes (1, 0).
    EXPECT_THAT(map({{-1, -1, 5}, {1, -1, 5}, {1, 1, 5}}), lowerRightHalf);
    EXPECT_THAT(map({{-1, 5, -1}, {1, 5, -1}, {1, 5, 1}}), lowerRightHalf);
    EXPECT_THAT(map({{5, -1, -1}, {5, 1, -1}, {5, 1, 1}}), lowerRightHalf);

    // A normal half way between y and z, and no normal at all.
    const auto diagonal = ElementsAre(Vec2f(0, 0), Vec2f(0, 0), Vec2f(1, 1));
    // The normal is (0, -4, 4), so neither y nor z is the largest. The result is then the
    // projection along x, with y as u and z as v, which puts the first two corners on the same
    // spot. A zero normal ends the same way.
    EXPECT_THAT(map({{-1, -1, -1}, {1, -1, -1}, {1, 1, 1}}), diagonal);
    EXPECT_THAT(map({{-1, -1, -1}, {-1, -1, -1}, {7, 1, 1}}), diagonal);
}

TEST(TextureMapping, ScalesAboutTheCentreAndIgnoresWhatIsNoPolygon)
{
    Texture2dMapping mapping;
    mapping.params = {.scaleU = 2, .offsetV = 0.25f};
    // Scaling works about 0.5 and the offset is added afterwards: u = (0.75 - 0.5) * 2 + 0.5 = 1
    // and v = 0.75 + 0.25 = 1. The z of 9 plays no part.
    mapping.computeTextureCoordinates(std::vector<Vec3f>{{0.75f, 0.75f, 9}, {0.5f, 0, 9}, {0, 0, 9}});
    // Two points are no polygon, and the coordinates of the call before must stay as they are.
    mapping.computeTextureCoordinates(std::vector<Vec3f>(2));
    EXPECT_THAT(mapping.coordinates, ElementsAre(Vec2f(1, 1), Vec2f(0.5f, 0.25f), Vec2f(-0.5f, 0.25f)));
}

} // namespace
} // namespace Yx3d
