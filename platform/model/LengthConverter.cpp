/*
 * Converts metres and radians to the units chosen in the settings, and typed text back again. A
 * converter reads its unit once, in its constructor, and its methods work from that member. Text
 * passes through trimmed and parseNumber, while showsValue and revertOrKeep serve both converters
 * and compare at the displayed precision.
 */
#include "model/LengthConverter.h"

#include "model/AppInterface.h"
#include "model/Exception.h"

#include <charconv>
#include <cmath>
#include <numbers>

namespace Yx {
namespace {

struct UnitInfo {
    const char* abbreviation;
    // The length of one unit, so converting to the unit divides by it and reverting multiplies.
    double metres;
};

/// By LengthUnit.
constexpr UnitInfo Units[] = {{"m", 1}, {"cm", 0.01}, {"mm", 0.001}, {"ft", 0.3048}, {"in", 0.0254}, {"yd", 0.9144}};

/// The part of the text between its blanks.
std::string trimmed(const String& text)
{
    std::string narrow = text.utf8();
    const auto first = narrow.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = narrow.find_last_not_of(" \t\r\n");
    return narrow.substr(first, last - first + 1);
}

double parsedOrThrow(const String& text)
{
    if (const auto value = parseNumber(text))
        return *value;
    throw Exception_StringIsInvalidNumber(text);
}

/// Whether the text shows `value`, in the converter's unit, to that many places.
template <class Converter>
bool showsValue(const Converter& converter, const String& text, double value, unsigned places)
{
    // Both sides pass through roundToPlaces, so equal digits give the same double and can be
    // compared with ==. Further digits do not matter: 3.2801 still shows 3.28 at two places.
    const auto shown = parseNumber(text);
    return shown && roundToPlaces(*shown, places) == converter.convert(value, places);
}

/// The value that the text gives; `fallback` itself while the text still shows it, so that an unchanged field
/// keeps every digit, and for a text that is no number.
template <class Converter>
double revertOrKeep(const Converter& converter, const String& text, double fallback, unsigned places)
{
    // One metre in feet at two places reads 3.28. Unedited, it gives back 1; reverting the text
    // would give 3.28 * 0.3048 = 0.999744.
    if (showsValue(converter, text, fallback, places))
        return fallback;
    const auto value = parseNumber(text);
    return value ? converter.revert(*value) : fallback;
}

} // namespace

double metresPer(LengthUnit unit)
{
    // A negative number wraps to a huge size_t, so one comparison turns away both ends of the
    // range.
    return size_t(unit) < std::size(Units) ? Units[size_t(unit)].metres : 1;
}

LengthConverterOnUsage::LengthConverterOnUsage(LengthUsage usage)
{
    if (usage == LengthUsage::Unconverted)
        return;
    const int unit = theApp()->general().get(usage == LengthUsage::Small ? GeneralSettings::SmallLengthUnit
                                                                         : GeneralSettings::MainLengthUnit);
    // A stored number outside the table leaves metres, which keeps the later lookups in Units
    // within bounds.
    if (size_t(unit) < std::size(Units))
        m_unit = LengthUnit(unit);
}

String LengthConverterOnUsage::getUnitAbbrev(bool inBrackets) const
{
    return String::printf(inBrackets ? "[%s]" : "%s", Units[size_t(m_unit)].abbreviation);
}

double LengthConverterOnUsage::convert(double metres) const
{
    return metres / Units[size_t(m_unit)].metres;
}

String LengthConverterOnUsage::format(double metres, int decimals) const
{
    return String::figure(convert(metres), std::clamp(decimals, 0, 12));
}

double LengthConverterOnUsage::revert(double value) const
{
    return value * Units[size_t(m_unit)].metres;
}

double LengthConverterOnUsage::revert(const String& text) const
{
    return revert(parsedOrThrow(text));
}

double LengthConverterOnUsage::revert(const String& text, double fallback, unsigned places) const
{
    return revertOrKeep(*this, text, fallback, places);
}

bool LengthConverterOnUsage::compare(const String& text, double metres, unsigned places) const
{
    return showsValue(*this, text, metres, places);
}

int LengthConverterOnUsage::getRelevantDecimals(double step, int maxDecimals) const
{
    return relevantDecimals(convert(step), maxDecimals);
}

AngleConverterOnUsage::AngleConverterOnUsage(LengthUsage usage)
{
    if (usage == LengthUsage::Unconverted)
        return;
    const int unit = theApp()->general().get(GeneralSettings::AngleUnit);
    // Any other stored number leaves degrees.
    if (unit == int(AngleUnit::Radian) || unit == int(AngleUnit::Gon))
        m_unit = AngleUnit(unit);
}

String AngleConverterOnUsage::getUnitAbbrev(bool inBrackets) const
{
    const char* abbreviation = m_unit == AngleUnit::Radian ? "rad" : m_unit == AngleUnit::Gon ? "gon" : "\u00B0";
    return String::printf(inBrackets ? "[%s]" : "%s", abbreviation);
}

double AngleConverterOnUsage::convert(double radians) const
{
    switch (m_unit) {
    case AngleUnit::Radian: return radians;
    // Half a turn is 200 gon, so a right angle of pi / 2 gives 100.
    case AngleUnit::Gon: return radians * 200 / std::numbers::pi;
    case AngleUnit::Degree: break;
    }
    return radians * 180 / std::numbers::pi;
}

String AngleConverterOnUsage::format(double radians, int decimals) const
{
    return String::figure(convert(radians), std::clamp(decimals, 0, 12));
}

double AngleConverterOnUsage::revert(double value) const
{
    switch (m_unit) {
    case AngleUnit::Radian: return value;
    case AngleUnit::Gon: return value * std::numbers::pi / 200;
    case AngleUnit::Degree: break;
    }
    return value * std::numbers::pi / 180;
}

double AngleConverterOnUsage::revert(const String& text) const
{
    return revert(parsedOrThrow(text));
}

double AngleConverterOnUsage::revert(const String& text, double fallback, unsigned places) const
{
    return revertOrKeep(*this, text, fallback, places);
}

bool AngleConverterOnUsage::compare(const String& text, double radians, unsigned places) const
{
    return showsValue(*this, text, radians, places);
}

int AngleConverterOnUsage::getRelevantDecimals(double step, int maxDecimals) const
{
    return relevantDecimals(convert(step), maxDecimals);
}

// Multiplies by ten until the number is whole within a tolerance that grows with it, as rounding
// errors do: 0.25 goes through 2.5 to 25 and gives 2, or 1 if maxDecimals is 1.
int relevantDecimals(double value, int maxDecimals)
{
    if (!std::isfinite(value))
        return 0;
    double scaled = std::abs(value);
    for (int decimals = 0; decimals < maxDecimals; ++decimals, scaled *= 10) {
        // What is left over after rounding must be far below the next digit.
        if (std::abs(scaled - std::round(scaled)) <= 1e-6 * std::max(1.0, scaled))
            return decimals;
    }
    return maxDecimals;
}

// Works on the magnitude and restores the sign last: -1.25 at one place has whole 1 and fraction
// 3, makes 13 steps of a tenth, and gives -1.3.
double roundToPlaces(double value, unsigned places)
{
    if (!std::isfinite(value))
        return value;
    const double magnitude = std::abs(value);
    const double whole = std::floor(magnitude);
    const double scale = std::pow(10.0, places);
    const double fraction = std::round((magnitude - whole) * scale);
    // Adding the rounded fraction to the whole part could land one step beside the number that the digits name, which
    // then shows with all seventeen of them; one division of the exact count of steps lands on it.
    const double steps = whole * scale + fraction;
    // Below 2^53 a double holds every whole number, so the step count is exact and one division
    // rounds once. Beyond that the count itself may be off, and the parts are added instead.
    const double rounded = steps < 0x1p53 ? steps / scale : whole + fraction / scale;
    return std::copysign(rounded, value);
}

std::optional<double> parseNumber(const String& text)
{
    const std::string narrow = trimmed(text);
    // from_chars takes no leading plus, which users type.
    const char* begin = narrow.data() + (narrow.starts_with('+') ? 1 : 0);
    const char* end = narrow.data() + narrow.size();
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // from_chars stops at the first character that it cannot use, so the comma in 12,5 or a unit
    // behind the number refuses the text. It does read inf and nan, which the last test turns
    // away.
    if (begin == end || error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> parseInteger(const String& text)
{
    const std::string narrow = trimmed(text);
    const char* begin = narrow.data() + (narrow.starts_with('+') ? 1 : 0);
    const char* end = narrow.data() + narrow.size();
    int value = 0;
    // A decimal point stops the scan early, so 12.0 is refused, and a number too large for int
    // comes back as an error.
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (begin == end || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

} // namespace Yx
