#pragma once

#include "base/String.h"

#include <optional>

namespace Yx {

/// The numbers are stored in the settings.
enum class LengthUnit { Metre = 0, Centimetre = 1, Millimetre = 2, Foot = 3, Inch = 4, Yard = 5 };

/// 1 for a number that is no unit.
double metresPer(LengthUnit unit);

/// The integer part stays; the fraction is rounded to that many places, halves away from zero. The sign is kept. The
/// result is the double nearest to its digits, so that the shortest text that reads back shows no more of them.
double roundToPlaces(double value, unsigned places);

/// What a length is shown for.
enum class LengthUsage { Unconverted = 0, Main = 1, Small = 2 };

/// Between the model's metres and the unit that the user has chosen for a usage, as it was at construction. Any thread.
class LengthConverterOnUsage {
public:
    explicit LengthConverterOnUsage(LengthUsage usage);

    LengthUnit getUnit() const { return m_unit; }
    String getUnitAbbrev(bool inBrackets = false) const;
    double convert(double metres) const;
    /// The display value rounded to that many places (`roundToPlaces`).
    double convert(double metres, unsigned places) const { return roundToPlaces(convert(metres), places); }
    /// The converted value with that many decimals, without the unit.
    String format(double metres, int decimals) const;
    /// To metres.
    double revert(double value) const;
    /// A typed display value to metres; throws Exception_StringIsInvalidNumber for a text that is no number.
    double revert(const String& text) const;
    /// The same, but a text that is no number gives `fallback`, in metres, unchanged.
    double revert(const String& text, double fallback, unsigned places) const;
    /// Whether the text still shows the value, at that many places.
    bool compare(const String& text, double metres, unsigned places) const;
    /// The display value.
    double operator()(double metres) const { return convert(metres); }
    /// The fewest decimals, at most `maxDecimals`, that show a step of so many metres exactly in the user's unit.
    int getRelevantDecimals(double step, int maxDecimals) const;

private:
    LengthUnit m_unit = LengthUnit::Metre;
};

/// The numbers are stored in the settings.
enum class AngleUnit { Degree = 0, Radian = 1, Gon = 2 };

/// Between the model's radians and the unit that the user has chosen for angles, as it was at construction. Any
/// thread.
class AngleConverterOnUsage {
public:
    explicit AngleConverterOnUsage(LengthUsage usage);

    AngleUnit getUnit() const { return m_unit; }
    String getUnitAbbrev(bool inBrackets = false) const;
    double convert(double radians) const;
    double convert(double radians, unsigned places) const { return roundToPlaces(convert(radians), places); }
    String format(double radians, int decimals) const;
    double revert(double value) const;
    /// Throws Exception_StringIsInvalidNumber for a text that is no number.
    double revert(const String& text) const;
    /// A text that is no number gives `fallback`, in radians, unchanged.
    double revert(const String& text, double fallback, unsigned places) const;
    bool compare(const String& text, double radians, unsigned places) const;
    double operator()(double radians) const { return convert(radians); }
    int getRelevantDecimals(double step, int maxDecimals) const;

private:
    AngleUnit m_unit = AngleUnit::Degree;
};

/// The fewest decimals, at most `maxDecimals`, that show the value exactly.
int relevantDecimals(double value, int maxDecimals);

/// A whole text that is a number, as the user types it: blanks around it, a point as decimal mark, no unit.
std::optional<double> parseNumber(const String& text);
/// The same for a whole number.
std::optional<int> parseInteger(const String& text);

} // namespace Yx
