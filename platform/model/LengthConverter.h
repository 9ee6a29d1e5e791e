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
    /// The display value.
    double operator()(double metres) const { return convert(metres); }
    /// The fewest decimals, at most `maxDecimals`, that show a step of so many metres exactly in the user's unit.
    int getRelevantDecimals(double step, int maxDecimals) const;

private:
    LengthUnit m_unit = LengthUnit::Metre;
};

enum class AngleUnit { Degree = 0, Radian = 1 };

/// Between the model's radians and the unit that the user has chosen for angles, as it was at construction. Any
/// thread.
class AngleConverterOnUsage {
public:
    explicit AngleConverterOnUsage(LengthUsage usage);

    AngleUnit getUnit() const { return m_unit; }
    String getUnitAbbrev(bool inBrackets = false) const;
    double convert(double radians) const;
    double revert(double value) const;
    double operator()(double radians) const { return convert(radians); }
    int getRelevantDecimals(double step, int maxDecimals) const;

private:
    AngleUnit m_unit = AngleUnit::Degree;
};

/// The fewest decimals, at most `maxDecimals`, that show the value exactly.
int relevantDecimals(double value, int maxDecimals);

} // namespace Yx
