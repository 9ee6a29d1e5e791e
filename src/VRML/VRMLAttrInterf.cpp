/*
 * Feeds the texts of VRML field values into typed node attributes. The factory finds the
 * attribute's type by trying one cast after another, and returns a binder that holds the attribute
 * and a type code; the code selects the token that the scanner reads. The binder then takes the
 * texts one by one, replacing a single value or appending to a list, and a list's spare room is
 * trimmed after the last.
 */
#include "VRML/VRMLAttrInterf.h"

#include "VRML/VRMLScanning.h"
#include "VRMLGrammar.hpp"

namespace Yx3d {
namespace {

/// The codes that a binder keeps of the attribute type that it serves.
enum AttrCode : int {
    Int = 0,
    Double = 9,
    Text = 10,
    Bool = 11,
    Vec3Double = 12,
    Vec3Float = 13,
    Vec4Double = 15,
    Vec4Float = 16,
    Vec2Float = 18,
    TextList = 21,
    Mat4Float = 24,
    Mat4Double = 25,
    DoubleList = 26,
    Vec3DoubleList = 27, ///< No binder is made for it; it has a value type all the same.
    Vec3FloatList = 28,
    Vec2FloatList = 32,
    IntList = 33,
};

// Null if the attribute does not hold a T, which lets the caller go on to the next type. A binder
// left without its code would keep 0, which is `Int`, and so ask for integers.
template <class T, template <class> class Binder>
SmartPtr<VRMLAttrInterf> bind(Yx::Attribute* attribute, int code)
{
    auto* typed = dynamicCast<Yx::Attr<T>>(attribute);
    if (!typed)
        return nullptr;
    SmartPtr<VRMLAttrInterf> binder = make<Binder<T>>(SmartPtr<Yx::Attr<T>>(typed));
    binder->setAttrTypeId(code);
    return binder;
}

/// The text of a value as the attribute reads it. An integer's hexadecimal digits are its 32 bits in VRML, where the
/// attribute would take them for a number that an int may not hold.
std::string asRead(const char* text, bool integer)
{
    if (!integer)
        return text;
    // "0xFFFFFFFF" becomes "-1". A text that does not convert is passed on unchanged.
    const std::optional<int32_t> value = vrmlInt32(text);
    return value ? std::to_string(*value) : text;
}

} // namespace

template <class T>
bool VRMLAttrPrimInterf<T>::addFieldValue(const char* text)
{
    if (!m_attribute || !text)
        return false;
    m_attribute->assignFrom(String(asRead(text, std::is_same_v<T, int>)));
    return true;
}

template <class T>
void VRMLAttrVecInterf<T>::endValues()
{
    // Shrinking may move the whole list, so a modest excess is left alone: 1000 elements may keep
    // a capacity of up to 1141, and an empty list one of 16.
    if (m_attribute && m_attribute->getValue().capacity() > m_attribute->getValue().size() * 9 / 8 + 16)
        m_attribute->storeInPlace([](T& list) { list.shrink_to_fit(); });
}

template <class T>
bool VRMLAttrVecInterf<T>::addFieldValue(const char* text)
{
    if (!m_attribute || !text)
        return false;
    // The element type decides here, so only a list of int has its texts converted.
    const std::string value = asRead(text, std::is_same_v<T, std::vector<int>>);
    m_attribute->storeInPlace([&value](T& list) { Yx::appendFromText(value, list); });
    return true;
}

SmartPtr<VRMLAttrInterf> VRMLAttrInterf::createVRMLAttrInterf(Yx::Attribute* attribute)
{
    SmartPtr<VRMLAttrInterf> binder;
    // The first type that fits wins, and the later calls then do nothing. A new type needs a code,
    // a call here and a case in `getVRMLAttrTypeId`, without which its token is 0.
    const auto tryType = [&]<class T, template <class> class Binder>(int code) {
        if (!binder)
            binder = bind<T, Binder>(attribute, code);
    };
    tryType.operator()<int, VRMLAttrPrimInterf>(Int);
    tryType.operator()<double, VRMLAttrPrimInterf>(Double);
    tryType.operator()<String, VRMLAttrPrimInterf>(Text);
    tryType.operator()<bool, VRMLAttrPrimInterf>(Bool);
    tryType.operator()<Vec3d<double>, VRMLAttrPrimInterf>(Vec3Double);
    tryType.operator()<Vec3f, VRMLAttrPrimInterf>(Vec3Float);
    tryType.operator()<Vec4d<double>, VRMLAttrPrimInterf>(Vec4Double);
    tryType.operator()<Vec4f, VRMLAttrPrimInterf>(Vec4Float);
    tryType.operator()<Vec2f, VRMLAttrPrimInterf>(Vec2Float);
    tryType.operator()<Mat4d<double>, VRMLAttrPrimInterf>(Mat4Double);
    tryType.operator()<Mat4f, VRMLAttrPrimInterf>(Mat4Float);
    tryType.operator()<std::vector<String>, VRMLAttrVecInterf>(TextList);
    tryType.operator()<std::vector<double>, VRMLAttrVecInterf>(DoubleList);
    tryType.operator()<std::vector<int>, VRMLAttrVecInterf>(IntList);
    tryType.operator()<std::vector<Vec3f>, VRMLAttrVecInterf>(Vec3FloatList);
    tryType.operator()<std::vector<Vec2f>, VRMLAttrVecInterf>(Vec2FloatList);
    return binder;
}

// Double and float vectors and matrices share a token, so the precision is the attribute's matter
// and not the scanner's.
int VRMLAttrInterf::getVRMLAttrTypeId() const
{
    switch (m_attrTypeId) {
    case Int: return V_SFINT32;
    case Double: return V_SFFLOAT;
    case Text: return V_SFSTRING;
    case Bool: return V_SFBOOL;
    case Vec3Double:
    case Vec3Float: return V_SFVEC3F;
    case Vec4Double:
    case Vec4Float: return V_SFVEC4F;
    case Vec2Float: return V_SFVEC2F;
    case Mat4Float:
    case Mat4Double: return V_SFMATRIX;
    case TextList: return V_MFSTRING;
    case DoubleList: return V_MFFLOAT;
    case IntList: return V_MFINT32;
    case Vec3DoubleList:
    case Vec3FloatList: return V_MFVEC3F;
    case Vec2FloatList: return V_MFVEC2F;
    default: return 0;
    }
}

} // namespace Yx3d
