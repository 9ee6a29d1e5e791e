#include "model/LengthConverter.h"

#include "model/AppInterface.h"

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

} // namespace Yx
