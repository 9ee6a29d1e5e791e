#pragma once

#include "base/BaseNode.h"
#include "model/Attribute.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

/// Binds the value texts of one VRML field to one attribute of a node. The attribute's type decides which kind of
/// value the scanner reads for the field.
class VRMLAttrInterf : public BaseNode {
    KW_CLASS(VRMLAttrInterf, BaseNode)
public:
    /// The binder for the attribute's type; null for null and for a type that no field value can have.
    static SmartPtr<VRMLAttrInterf> createVRMLAttrInterf(Yx::Attribute* attribute);

    /// One value, or one element of a list. False without an attribute or a text.
    virtual bool addFieldValue(const char* /*text*/) { return false; }
    /// After the field's last value.
    virtual void endValues() {}

    int getAttrTypeId() const { return m_attrTypeId; }
    void setAttrTypeId(int id) { m_attrTypeId = id; }
    /// The value token that the scanner reads for the attribute's type; 0 for none.
    int getVRMLAttrTypeId() const;

private:
    int m_attrTypeId = 0;
};

/// For a single value: each text replaces the value, with the attribute's usual notification.
template <class T>
class VRMLAttrPrimInterf : public VRMLAttrInterf {
public:
    explicit VRMLAttrPrimInterf(SmartPtr<Yx::Attr<T>> attribute) : m_attribute(std::move(attribute)) {}
    bool addFieldValue(const char* text) override;

private:
    SmartPtr<Yx::Attr<T>> m_attribute;
};

/// For a list: each text is one element, appended in place to what the list holds. Nobody is told of each.
template <class T>
class VRMLAttrVecInterf : public VRMLAttrInterf {
public:
    explicit VRMLAttrVecInterf(SmartPtr<Yx::Attr<T>> attribute) : m_attribute(std::move(attribute)) {}
    bool addFieldValue(const char* text) override;
    /// Gives back the room that the list grew into beyond its elements, which a large list would keep until the
    /// import ends.
    void endValues() override;

private:
    SmartPtr<Yx::Attr<T>> m_attribute;
};

} // namespace Yx3d
