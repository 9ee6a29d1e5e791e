/*
 * Checks how numbers are rounded and parsed, how lengths and angles become text in the user's
 * units and come back, how layers are kept, and what a usage record looks like in the log. The
 * unit tests install their own app interface in Models, choose units in its general settings and
 * then build a converter, which works in those units. The tests of numbers, layers and usage
 * records do without that fixture.
 */
#include "base/Log.h"
#include "model/AppInterface.h"
#include "model/Exception.h"
#include "model/LengthConverter.h"
#include "model/Models.h"
#include "model/Visibility.h"

#include <gmock/gmock.h>

#include <numbers>

namespace Yx {
namespace {

class UnitTexts : public testing::Test {
protected:
    UnitTexts() { Models::the()->setAppInterface(app); }
    // Puts a fresh interface in place, so that the units chosen here do not reach later tests.
    ~UnitTexts() override { Models::the()->setAppInterface(make<AppInterface>()); }

    // The tests call this before they build a converter.
    void useUnits(LengthUnit length, AngleUnit angle)
    {
        app->general().set(GeneralSettings::MainLengthUnit, int(length));
        app->general().set(GeneralSettings::AngleUnit, int(angle));
    }

    const SmartPtr<AppInterface> app = make<AppInterface>();
};

TEST(Numbers, RoundingKeepsTheWholePartAndRoundsHalvesAwayFromZero)
{
    EXPECT_EQ(roundToPlaces(1.234567, 5), 1.23457);
    EXPECT_EQ(roundToPlaces(-1.234567, 5), -1.23457);
    EXPECT_EQ(roundToPlaces(2.5, 0), 3);
    // -0.125 is exact in binary and so a true half; rounding halves to even would give -0.12.
    EXPECT_EQ(roundToPlaces(-0.125, 2), -0.13);
    EXPECT_EQ(roundToPlaces(123456789.000004, 5), 123456789.0);
}

TEST(Numbers, ARoundedValueIsTheNumberNearestItsDigitsSoThatItShowsNoMore)
{
    struct Case {
        double value;
        const char* shown;
    };
    // The sum 0.1 + 0.2 is really 0.30000000000000004. Rounding has to return the very double that
    // "0.3" stands for, as a neighbouring one could print a tail of digits.
    for (const Case& c : {Case{-1.715, "-1.715"}, Case{1.715, "1.715"}, Case{2.675, "2.675"}, Case{0.1 + 0.2, "0.3"},
                          Case{7.000014, "7.00001"}}) {
        String shown;
        shown << roundToPlaces(c.value, 5);
        EXPECT_EQ(shown, c.shown) << c.value;
    }
}

TEST(Numbers, OnlyAWholeNumberParses)
{
    EXPECT_EQ(parseNumber(" 2.5 "), 2.5);
    EXPECT_EQ(parseNumber("+3"), 3.0);
    EXPECT_EQ(parseNumber("-1e-3"), -0.001);
    // Refused are a number with something after it, a decimal comma, the words for non-finite
    // values, and blanks alone, although blanks around a number are accepted above.
    for (const char* text : {"", "abc", "2.5m", "1,5", "nan", "inf", " "})
        EXPECT_FALSE(parseNumber(text)) << text;
    EXPECT_EQ(parseInteger("42"), 42);
    // Refused rather than cut down to 4.
    EXPECT_FALSE(parseInteger("4.2"));
}

TEST_F(UnitTexts, LengthsTurnIntoTextAndBack)
{
    useUnits(LengthUnit::Millimetre, AngleUnit::Degree);
    const LengthConverterOnUsage mm(LengthUsage::Main);
    // 0.0012345678 m is 1.2345678 mm; the rounding to 5 places comes after the conversion.
    EXPECT_EQ(mm.convert(0.0012345678, 5u), 1.23457);
    EXPECT_EQ(mm.format(0.25, 1), "250.0");
    EXPECT_DOUBLE_EQ(mm.revert(String("250")), 0.25);
    EXPECT_THROW(mm.revert(String("abc")), Exception_StringIsInvalidNumber);
    // The fallback is in metres, like the result, and comes back unconverted.
    EXPECT_EQ(mm.revert(String("abc"), 0.7, 6), 0.7) << "a text that is no number falls back";
    EXPECT_TRUE(mm.compare("1.5", 0.0015, 6));
    EXPECT_FALSE(mm.compare("1.6", 0.0015, 6));
    // A text that still shows the value gives the value itself, not the value of the rounded text.
    EXPECT_EQ(mm.revert(String("0.333333"), 0.000333333333, 6), 0.000333333333);
}

TEST_F(UnitTexts, AnglesComeInDegreesRadiansAndGon)
{
    const struct {
        AngleUnit unit;
        double rightAngle;
        const char* abbreviation;
    } cases[] = {{AngleUnit::Degree, 90, "[\u00B0]"},
                 {AngleUnit::Radian, std::numbers::pi / 2, "[rad]"},
                 {AngleUnit::Gon, 100, "[gon]"}};
    for (const auto& [unit, rightAngle, abbreviation] : cases) {
        useUnits(LengthUnit::Metre, unit);
        const AngleConverterOnUsage angles(LengthUsage::Main);
        EXPECT_DOUBLE_EQ(angles.convert(std::numbers::pi / 2), rightAngle);
        EXPECT_DOUBLE_EQ(angles.revert(rightAngle), std::numbers::pi / 2);
        EXPECT_EQ(angles.getUnitAbbrev(true), abbreviation);
        // The fallback is in radians whatever the unit: it stays 1.0 even where the text would be
        // read as degrees.
        EXPECT_EQ(angles.revert(String("x"), 1.0, 6), 1.0);
    }
}

TEST(Layers, HaveNamesAnOrderAndAnActiveOne)
{
    LayerManager layers;
    const int pipes = layers.addLayer("Pipes");
    const int walls = layers.addLayer("Walls");
    EXPECT_EQ(layers.getName(pipes), "Pipes");
    // A built-in layer has its ObjName value as id and the matching key as name.
    EXPECT_EQ(layers.getName(int(ObjName::ClippingBoxes)), ObjNames::key(ObjName::ClippingBoxes));
    EXPECT_TRUE(layers.getName(4711).isEmpty());
    const auto ids = layers.getLayerIds();
    EXPECT_EQ(ids.front(), int(ObjName::Workspace));
    // Added layers follow the built-in ones, in the order they were added.
    EXPECT_THAT(std::vector(ids.end() - 2, ids.end()), testing::ElementsAre(pipes, walls));
    EXPECT_EQ(layers.getActiveLayer(), NoLayer);
    EXPECT_TRUE(layers.setActiveLayer(walls));
    // An unknown id is refused and leaves the active layer as it was.
    EXPECT_FALSE(layers.setActiveLayer(4711));
    EXPECT_EQ(layers.getActiveLayer(), walls);
}

TEST(UsageRecords, AreOneLogLineWithThePairsAsJsonInTheirOrder)
{
    std::vector<std::pair<LogLevel, String>> lines;
    // Declared after lines, so it is destroyed before the vector it writes to.
    const LogListener listener([&](LogLevel level, const String& line) { lines.emplace_back(level, line); });
    Models::logCustomizedMsgOnline("stereoEnabled");
    Models::logCustomizedMsgOnline("vr", {{"zeta", "1"}, {"alpha", "say \"hi\"\n"}});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first, LogLevel::Usage);
    // Pins the number itself, so a level inserted before Usage makes this fail.
    EXPECT_EQ(int(LogLevel::Usage), 2);
    EXPECT_EQ(lines[0].second, "stereoEnabled {}");
    // zeta stays ahead of alpha, so the pairs are not sorted. The quotes and the newline are
    // escaped, which keeps the record on one line.
    EXPECT_EQ(lines[1].second, "vr {\"zeta\":\"1\",\"alpha\":\"say \\\"hi\\\"\\n\"}");
}

} // namespace
} // namespace Yx
