#include "base/FieldFigure.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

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
        // The shortest form reads back as the value; only a negative zero would tell of a sign it lacks.
        return value == 0 ? String("0") : String() << value;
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

} // namespace Kw_1_1
