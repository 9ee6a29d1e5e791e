#include "VRML/VRMLAttrInterf.h"

namespace Yx3d {
namespace {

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

} // namespace

template <class T>
bool VRMLAttrPrimInterf<T>::addFieldValue(const char* text)
{
    if (!m_attribute || !text)
        return false;
    m_attribute->assignFrom(String(text));
    return true;
}

template <class T>
bool VRMLAttrVecInterf<T>::addFieldValue(const char* text)
{
    if (!m_attribute || !text)
        return false;
    m_attribute->storeInPlace([text](T& list) { Yx::appendFromText(text, list); });
    return true;
}

SmartPtr<VRMLAttrInterf> VRMLAttrInterf::createVRMLAttrInterf(Yx::Attribute* attribute)
{
    SmartPtr<VRMLAttrInterf> binder;
    const auto tryType = [&]<class T, template <class> class Binder>(int code) {
        if (!binder)
            binder = bind<T, Binder>(attribute, code);
    };
    tryType.operator()<int, VRMLAttrPrimInterf>(0);
    tryType.operator()<double, VRMLAttrPrimInterf>(9);
    tryType.operator()<String, VRMLAttrPrimInterf>(10);
    tryType.operator()<bool, VRMLAttrPrimInterf>(11);
    tryType.operator()<Vec3d<double>, VRMLAttrPrimInterf>(12);
    tryType.operator()<Vec3f, VRMLAttrPrimInterf>(13);
    tryType.operator()<Vec4d<double>, VRMLAttrPrimInterf>(15);
    tryType.operator()<Vec4f, VRMLAttrPrimInterf>(16);
    tryType.operator()<Vec2f, VRMLAttrPrimInterf>(18);
    tryType.operator()<Mat4d<double>, VRMLAttrPrimInterf>(25);
    tryType.operator()<Mat4f, VRMLAttrPrimInterf>(24);
    tryType.operator()<std::vector<String>, VRMLAttrVecInterf>(21);
    tryType.operator()<std::vector<double>, VRMLAttrVecInterf>(26);
    tryType.operator()<std::vector<int>, VRMLAttrVecInterf>(33);
    tryType.operator()<std::vector<Vec3f>, VRMLAttrVecInterf>(28);
    tryType.operator()<std::vector<Vec2f>, VRMLAttrVecInterf>(32);
    return binder;
}

int VRMLAttrInterf::getVRMLAttrTypeId() const
{
    switch (m_attrTypeId) {
    case 0: return 281;
    case 9: return 279;
    case 10: return 284;
    case 11: return 277;
    case 12:
    case 13: return 287;
    case 15:
    case 16: return 333;
    case 18: return 286;
    case 24:
    case 25: return 329;
    case 21: return 293;
    case 26: return 289;
    case 33: return 290;
    case 27:
    case 28: return 296;
    case 32: return 295;
    default: return 0;
    }
}

} // namespace Yx3d
