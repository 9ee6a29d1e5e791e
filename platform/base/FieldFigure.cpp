#include "base/FieldFigure.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string_view>

namespace Kw_1_1 {
namespace {

/// The significant digits that name a float's value without its rounding noise.
constexpr int FloatDigits = FLT_DIG + 1;

/// The places that a figure has room for, a whole number of digits before the point.
constexpr int MostDecimals = 12;

String withoutTrailingZeros(const String& text)
{
    std::wstring digits(text.view());
    if (digits.find(L'.') == std::wstring::npos)
        return text;
    digits.erase(digits.find_last_not_of(L'0') + 1);
    if (digits.ends_with(L'.'))
        digits.pop_back();
    return String(std::move(digits));
}

/// Where the first significant digit stands: the digits before the point, or less than one for a figure below 1
/// (-2 for 0.001).
int leadingDigit(double value)
{
    return value == 0 ? 1 : int(std::floor(std::log10(std::abs(value)))) + 1;
}

} // namespace

String fieldFigure(double value, int decimals)
{
    if (!std::isfinite(value))
        return String() << value;
    if (decimals < 0) {
        // The shortest form reads back as the value, written out: a field shows 400000 as typed, not as 4e+05. Only a
        // negative zero would tell of a sign it lacks.
        if (value == 0)
            return "0";
        char digits[DBL_MAX_10_EXP + DBL_DIG + 8];
        return String(
            std::string_view(digits, std::to_chars(digits, std::end(digits), value, std::chars_format::fixed).ptr));
    }
    return withoutTrailingZeros(String::figure(value, std::min(decimals, MostDecimals)));
}

String fieldFigure(float value, int decimals)
{
    if (!std::isfinite(value))
        return String() << double(value);
    const int held = std::max(0, FloatDigits - leadingDigit(value));
    return fieldFigure(double(value), decimals < 0 ? held : std::min(decimals, held));
}

double asWritten(float value)
{
    if (!std::isfinite(value))
        return value;
    char digits[32];
    const char* const end = std::to_chars(digits, std::end(digits), value).ptr;
    double written = value;
    std::from_chars(digits, end, written);
    return written;
}

Vec3d<double> asWritten(const Vec3f& point)
{
    return {asWritten(point.x), asWritten(point.y), asWritten(point.z)};
}

double figureValue(double value, int decimals)
{
    // Only a value between -1 and 0, or a negative zero, can round to a zero with a sign.
    if (!(std::signbit(value) && value > -1))
        return value;
    // Half of the last place decides, and only a value within rounding of it needs the digits to tell: a writer of
    // millions of points asks for every coordinate.
    const double half = 0.5 * std::pow(10.0, -std::max(decimals, 0));
    constexpr double Rounding = 1e-9;
    if (value < -half * (1 + Rounding))
        return value;
    if (value > -half * (1 - Rounding))
        return 0.0;
    // Room for every place that a double between -1 and 0 has.
    constexpr int MostPlaces = 1100;
    char digits[MostPlaces + 4];
    std::snprintf(digits, sizeof digits, "%.*f", std::clamp(decimals, 0, MostPlaces), value);
    return std::string_view(digits).find_first_not_of("-0.,") == std::string_view::npos ? 0.0 : value;
}

} // namespace Kw_1_1
