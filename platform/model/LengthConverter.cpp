#include "model/LengthConverter.h"

#include "model/AppInterface.h"

#include <cmath>
#include <numbers>

namespace Yx {
namespace {

struct UnitInfo {
    const char* abbreviation;
    double metres;
};

/// By LengthUnit.
constexpr UnitInfo Units[] = {{"m", 1}, {"cm", 0.01}, {"mm", 0.001}, {"ft", 0.3048}, {"in", 0.0254}, {"yd", 0.9144}};

} // namespace

double metresPer(LengthUnit unit)
{
    return size_t(unit) < std::size(Units) ? Units[size_t(unit)].metres : 1;
}

LengthConverterOnUsage::LengthConverterOnUsage(LengthUsage usage)
{
    if (usage == LengthUsage::Unconverted)
        return;
    const int unit = theApp()->general().get(usage == LengthUsage::Small ? GeneralSettings::SmallLengthUnit
                                                                         : GeneralSettings::MainLengthUnit);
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
    return String::printf("%.*f", std::clamp(decimals, 0, 12), convert(metres));
}

double LengthConverterOnUsage::revert(double value) const
{
    return value * Units[size_t(m_unit)].metres;
}

int LengthConverterOnUsage::getRelevantDecimals(double step, int maxDecimals) const
{
    return relevantDecimals(convert(step), maxDecimals);
}

AngleConverterOnUsage::AngleConverterOnUsage(LengthUsage usage)
{
    if (usage != LengthUsage::Unconverted &&
        theApp()->general().get(GeneralSettings::AngleUnit) == int(AngleUnit::Radian))
        m_unit = AngleUnit::Radian;
}

String AngleConverterOnUsage::getUnitAbbrev(bool inBrackets) const
{
    const char* abbreviation = m_unit == AngleUnit::Radian ? "rad" : "\u00B0";
    return String::printf(inBrackets ? "[%s]" : "%s", abbreviation);
}

double AngleConverterOnUsage::convert(double radians) const
{
    return m_unit == AngleUnit::Radian ? radians : radians * 180 / std::numbers::pi;
}

double AngleConverterOnUsage::revert(double value) const
{
    return m_unit == AngleUnit::Radian ? value : value * std::numbers::pi / 180;
}

int AngleConverterOnUsage::getRelevantDecimals(double step, int maxDecimals) const
{
    return relevantDecimals(convert(step), maxDecimals);
}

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

} // namespace Yx
