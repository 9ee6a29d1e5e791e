#include "mesh/ObjNumbers.h"

#include <charconv>

namespace Trigon {
namespace {

/// The digits without the one plus sign that C allows and the conversions do not.
std::string_view withoutPlus(std::string_view word)
{
    if (word.starts_with('+') && word.size() > 1 && word[1] != '+' && word[1] != '-')
        word.remove_prefix(1);
    return word;
}

/// Whether a number that a double cannot hold lies below its range rather than above: whether its first significant
/// digit stands below the units by more than its exponent lifts it.
bool liesBelowRange(std::string_view number)
{
    if (number.starts_with('-'))
        number.remove_prefix(1);
    const size_t exponentAt = std::min(number.find_first_of("eE"), number.size());
    int64_t exponent = 0;
    if (exponentAt < number.size()) {
        const std::string_view digits = withoutPlus(number.substr(exponentAt + 1));
        if (std::from_chars(digits.data(), digits.data() + digits.size(), exponent).ec != std::errc())
            return digits.starts_with('-');
    }
    const std::string_view mantissa = number.substr(0, exponentAt);
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    const size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos)
        return true;
    const int64_t order = first < point ? int64_t(point - first - 1) : -int64_t(first - point);
    return order + exponent < 0;
}

} // namespace

NumberRead readNumber(std::string_view word, double& value)
{
    const std::string_view number = withoutPlus(word);
    const char* end = number.data() + number.size();
    const auto [stop, error] = std::from_chars(number.data(), end, value);
    if (stop != end || number.empty())
        return NumberRead::NotANumber;
    if (error == std::errc::result_out_of_range) {
        if (!liesBelowRange(number))
            return NumberRead::OutOfRange;
        value = number.starts_with('-') ? -0.0 : 0.0;
    }
    return NumberRead::Whole;
}

NumberRead readInteger(std::string_view word, int64_t& value)
{
    const std::string_view number = withoutPlus(word);
    const char* end = number.data() + number.size();
    const auto [stop, error] = std::from_chars(number.data(), end, value);
    if (stop != end || number.empty())
        return NumberRead::NotANumber;
    return error == std::errc() ? NumberRead::Whole : NumberRead::OutOfRange;
}

} // namespace Trigon
