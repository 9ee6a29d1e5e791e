/*
 * Gives typed access to the six integers that describe a texture stage, three for colour and three
 * for alpha. The getters bundle each three into a Function, which the comparison relies on, and
 * the setters write them back one by one. Reading accepts one record for each value and leaves
 * other keywords to the base class.
 */
#include "view3d/material/TextureSettings.h"

#include "storage/ModelInFormat.h"

namespace Yx3d {

// The stored integers are cast without a check, so a switch over the result needs a default case.
TextureSettings::Function TextureSettings::getRGBFunction() const
{
    return {OPERATOR(get(RgbOperator)), OPERAND(get(RgbOperand1)), OPERAND(get(RgbOperand2))};
}

TextureSettings::Function TextureSettings::getALPHAFunction() const
{
    return {OPERATOR(get(AlphaOperator)), OPERAND(get(AlphaOperand1)), OPERAND(get(AlphaOperand2))};
}

void TextureSettings::setRGBFunction(OPERATOR op, OPERAND operand1, OPERAND operand2)
{
    set(RgbOperator, op);
    set(RgbOperand1, operand1);
    set(RgbOperand2, operand2);
}

void TextureSettings::setALPHAFunction(OPERATOR op, OPERAND operand1, OPERAND operand2)
{
    set(AlphaOperator, op);
    set(AlphaOperand1, operand1);
    set(AlphaOperand2, operand2);
}

bool TextureSettings::isIdentical(const TextureSettings* other) const
{
    return other && getRGBFunction() == other->getRGBFunction() && getALPHAFunction() == other->getALPHAFunction();
}

Result TextureSettings::readRecord(Yx::ModelInFormat& in, std::string_view keyword)
{
    // The older form spells the last name correctly.
    const std::string_view name = keyword == "alpha_operand2" ? AlphaOperand2.name : keyword;
    // The keys' own names are compared, so the misspelt ones match as stored.
    for (const auto& key : {RgbOperator, RgbOperand1, RgbOperand2, AlphaOperator, AlphaOperand1, AlphaOperand2}) {
        if (name == key.name) {
            attr(key).store(in.get<int>());
            return in.status();
        }
    }
    return Base::readRecord(in, keyword);
}

} // namespace Yx3d
