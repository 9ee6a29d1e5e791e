/*
 * Draws text with bitmap and outline fonts and compares the ink in the swapped frame with the
 * place that the fonts' own metrics give. Each test sets up position and scale first, draws, then
 * swaps and measures the ink.
 */
#include "gl/Font.h"

#include "support/GlTest.h"

using namespace Yx;

namespace {

// The pen counts from the lower left corner. Frames count rows from the top, so the checks turn a
// row into a height with Size.y - row.
constexpr Vec2i Size(640, 120), Pen(10, 40);
// One byte for each character. The j and the p reach below the baseline, which gives the bottom
// edge something to measure.
constexpr std::string_view Sample = "Gr\xE4te 45\xB0 jump";

class FontTest : public GlTest {
protected:
    FontTest() : GlTest(Size) {}

    /// Starts at the pen, with `pixelsPerUnit` pixels to the unit.
    static void usePixels(float pixelsPerUnit)
    {
        // The wide depth range leaves room for extruded glyphs. Depth comes out as 0.5 - z / 2000,
        // with z in pixels.
        glOrtho(0, Size.x, 0, Size.y, -1000, 1000);
        glTranslatef(Pen.x, Pen.y, 0);
        glScalef(pixelsPerUnit, pixelsPerUnit, pixelsPerUnit);
    }

    static void expectInkWhereMetricsSay(const Frame& frame, const auto& font, float scale, float tolerance)
    {
        float pen = 0, right = 0, top = 0, bottom = 0;
        // As a plain char, 0xE4 could be negative and would pick no sensible glyph.
        for (const unsigned char code : Sample) {
            const auto& glyph = font.metrics(code);
            // Overwritten for each glyph, so the last one decides the right edge, while top and
            // bottom are extremes over the text. A black box hangs down from its origin.
            right = pen + glyph.origin.x + glyph.blackBox.x;
            top = std::max<float>(top, glyph.origin.y);
            bottom = std::min<float>(bottom, glyph.origin.y - glyph.blackBox.y);
            pen += glyph.advance.x;
        }
        const Rect ink = inkBounds(frame);
        EXPECT_NEAR(ink.left, Pen.x + font.metrics(Sample[0]).origin.x * scale, tolerance);
        EXPECT_NEAR(ink.right, Pen.x + right * scale, tolerance);
        EXPECT_NEAR(Size.y - ink.top, Pen.y + top * scale, tolerance);
        EXPECT_NEAR(Size.y - ink.bottom, Pen.y + bottom * scale, tolerance);
    }
};

} // namespace

TEST_F(FontTest, BitmapTextLiesWhereItsMetricsSay)
{
    const BitmapFont font({"Courier New", 18, 900});
    glWindowPos2i(Pen.x, Pen.y);
    // Control characters must neither leave ink nor move the pen, or the sample after them would
    // not start where the metrics say.
    font.draw("\n\t\x85");
    font.draw(Sample);
    expectInkWhereMetricsSay(swap(), font, 1, 0);
    EXPECT_EQ(font.metrics('i').advance, font.metrics('W').advance) << "a fixed-width face stands in for it";
    EXPECT_GT(font.metrics(0xE4).origin.y, font.metrics('a').origin.y);
}

TEST_F(FontTest, OutlineTextLiesWhereItsMetricsSayAndFacesTheViewer)
{
    const OutlineFont font({"Verdana", 18});
    // With culling on, letters wound the wrong way round would leave no ink at all.
    glEnable(GL_CULL_FACE);
    usePixels(70);
    font.draw(Sample);
    expectInkWhereMetricsSay(swap(), font, 70, 1);
}

TEST_F(FontTest, AnOutlineKeepsItsHole)
{
    const OutlineFont font({"Verdana", 18});
    usePixels(100);
    font.draw("O");
    const Frame frame = swap();
    const Rect ink = inkBounds(frame);
    const int middle = (ink.top + ink.bottom) / 2;
    // Three pixels in from the left edge lies within the stroke, and the middle of the letter
    // within its hole.
    EXPECT_EQ(frame.at(ink.left + 3, middle).r, 255);
    EXPECT_EQ(frame.at((ink.left + ink.right) / 2, middle).r, 0);
}

TEST_F(FontTest, AnExtrudedGlyphHasWallsThatFaceOutwards)
{
    const OutlineFont font({"Verdana", 18}, 0.5f);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    usePixels(100);
    // Turns the glyph's x axis towards the viewer and its depth to the right: an extrusion of 0.5
    // units at 100 pixels each is 50 pixels wide.
    glRotatef(-90, 0, 1, 0);
    font.draw("I");
    const Rect ink = inkBounds(swap());
    EXPECT_EQ(ink.width(), 50);

    float depth = 0;
    glReadPixels(Pen.x + 20, Pen.y + 20, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    const auto& bar = font.metrics('I');
    // Undoes the projection: x units along the glyph are 100x pixels towards the viewer, so depth
    // is 0.5 - x / 20. The nearest wall is the bar's right edge, and with culling it shows only if
    // it faces outwards.
    EXPECT_NEAR((0.5f - depth) * 20, bar.origin.x + bar.blackBox.x, 0.01) << "the wall on the right is the one seen";
}
