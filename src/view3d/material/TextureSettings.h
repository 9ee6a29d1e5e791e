#pragma once

#include "view3d/scene/_3AttrContainer.h"

namespace Yx3d {

/// How one texture stage combines its texture with the colour that reaches it. Changed under the scene lock.
class TextureSettings : public _3AttrContainer {
    KW_CLASS(TextureSettings, _3AttrContainer)
public:
    /// Stored values are not checked, so either type may hold a number that is none of its enumerators.
    enum OPERATOR : int { REPLACE, MODULATE, ADD, INTERPOLATE, SUBTRACT, DOT3_RGB, DOT3_RGBA };
    enum OPERAND : int {
        TEXTURE_COLOR,
        TEXTURE_ONE_MINUS_COLOR,
        TEXTURE_ALPHA,
        TEXTURE_ONE_MINUS_ALPHA,
        PRIMARY_COLOR,
        PRIMARY_ONE_MINUS_COLOR,
        PRIMARY_ALPHA,
        PRIMARY_ONE_MINUS_ALPHA,
        PREVIOUS_COLOR,
        PREVIOUS_ONE_MINUS_COLOR,
        PREVIOUS_ALPHA,
        PREVIOUS_ONE_MINUS_ALPHA,
    };

    // The misspelt names are the keys in stored models.
    static constexpr Yx::AttrDefinition<int> RgbOperator{1, "rgb_operator", REPLACE};
    static constexpr Yx::AttrDefinition<int> RgbOperand1{2, "rgb_oprand1", TEXTURE_COLOR};
    static constexpr Yx::AttrDefinition<int> RgbOperand2{3, "rgb_oprand2", PRIMARY_COLOR};
    static constexpr Yx::AttrDefinition<int> AlphaOperator{4, "alpha_operator", REPLACE};
    static constexpr Yx::AttrDefinition<int> AlphaOperand1{5, "alpha_operand1", TEXTURE_ALPHA};
    static constexpr Yx::AttrDefinition<int> AlphaOperand2{6, "alpha_opernad2", PRIMARY_ALPHA};
    YX_ATTRIBUTES(RgbOperator, RgbOperand1, RgbOperand2, AlphaOperator, AlphaOperand1, AlphaOperand2)

    struct Function {
        OPERATOR op;
        OPERAND operand1, operand2;

        bool operator==(const Function&) const = default;
    };

    Function getRGBFunction() const;
    Function getALPHAFunction() const;
    virtual void setRGBFunction(OPERATOR op, OPERAND operand1, OPERAND operand2);
    virtual void setALPHAFunction(OPERATOR op, OPERAND operand1, OPERAND operand2);

    bool isIdentical(const TextureSettings* other) const;

protected:
    /// Also reads the older form, which has one keyword for each value.
    Result readRecord(Yx::ModelInFormat& in, std::string_view keyword) override;
};

} // namespace Yx3d
