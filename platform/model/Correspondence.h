#pragma once

#include "model/Object.h"

namespace Yx {

/// How two objects, as a rule of different scans, are known to be the same thing in the world, or not to be.
enum class CorrespondenceType { Anti = 0, Found = 7, Forced = 11 };

/// An object's correspondences. They are kept in custom attributes of both partners, and so saved with the model.
class CorrespondenceObjectInterface {
public:
    explicit CorrespondenceObjectInterface(Object& object) : m_object(object) {}

    void addCorrespondence(Object& partner, CorrespondenceType type);
    /// Each partner once, without those that have left the model.
    ObjectList extractCorrespondingObjects(std::initializer_list<CorrespondenceType> types) const;
    ObjectList extractAntiCorrespondences() const { return extractCorrespondingObjects({CorrespondenceType::Anti}); }

private:
    Object& m_object;
};

/// Chooses the colour of the line between two partners.
class CorrespondenceColoringStrategy : public BaseNode {
    KW_CLASS(CorrespondenceColoringStrategy, BaseNode)
public:
    virtual Vec3f getCorrespondenceColor(const Object& first, const Object& second) const = 0;
};

/// From green for partners that coincide, through yellow, to red at the largest valid distance.
class CTNormalColoringStrategy : public CorrespondenceColoringStrategy {
    KW_CLASS(CTNormalColoringStrategy, CorrespondenceColoringStrategy)
public:
    static constexpr double getDefaultMaxValidDist() { return 0.1; }

    explicit CTNormalColoringStrategy(double maxValidDist = getDefaultMaxValidDist()) : m_maxValidDist(maxValidDist) {}

    double getMaxValidDist() const { return m_maxValidDist; }
    Vec3f getCorrespondenceColor(const Object& first, const Object& second) const override;
    /// Between their positions.
    virtual double getCorrespondenceDistance(const Object& first, const Object& second) const;

private:
    double m_maxValidDist;
};

/// What registration compares of an object: the centre of a point or of a sphere, in the object's parent's frame.
class RegistrationTarget : public BaseNode {
    KW_CLASS(RegistrationTarget, BaseNode)
public:
    RegistrationTarget(SmartPtr<Object> object, const Vec3d<double>& centre)
        : m_object(std::move(object)), m_centre(centre)
    {}

    /// Null for an object that cannot serve as one. `trafo` moves the centre.
    static SmartPtr<RegistrationTarget> createTargetFromObject(Object* object, const Mat4d<double>* trafo = nullptr);

    const SmartPtr<Object>& getObject() const { return m_object; }
    const Vec3d<double>& getCentre() const { return m_centre; }
    SmartPtr<RegistrationTarget> copy() const { return make<RegistrationTarget>(m_object, m_centre); }
    void transform(const Mat4d<double>& trafo) { m_centre = trafo.transformPoint(m_centre); }
    double distanceTo(const RegistrationTarget& other) const { return (m_centre - other.m_centre).length(); }

private:
    SmartPtr<Object> m_object;
    Vec3d<double> m_centre;
};

class CTAntiColoringStrategy : public CorrespondenceColoringStrategy {
    KW_CLASS(CTAntiColoringStrategy, CorrespondenceColoringStrategy)
public:
    Vec3f getCorrespondenceColor(const Object&, const Object&) const override { return {0.6f, 0, 1}; }
};

} // namespace Yx
