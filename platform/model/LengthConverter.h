#pragma once

#include "base/String.h"

namespace Yx {

/// The numbers are stored in the settings.
enum class LengthUnit { Metre = 0, Centimetre = 1, Millimetre = 2, Foot = 3, Inch = 4, Yard = 5 };

/// 1 for a number that is no unit.
double metresPer(LengthUnit unit);

/// What a length is shown for.
enum class LengthUsage { Unconverted = 0, Main = 1, Small = 2 };

/// Between the model's metres and the unit that the user has chosen for a usage, as it was at construction. Any thread.
class LengthConverterOnUsage {
public:
    explicit LengthConverterOnUsage(LengthUsage usage);

    LengthUnit getUnit() const { return m_unit; }
    String getUnitAbbrev(bool inBrackets = false) const;
    double convert(double metres) const;
    /// The converted value with that many decimals, without the unit.
    String format(double metres, int decimals) const;
    /// To metres.
    double revert(double value) const;

private:
    LengthUnit m_unit = LengthUnit::Metre;
};

} // namespace Yx
