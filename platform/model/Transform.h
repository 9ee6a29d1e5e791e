#pragma once

#include "model/Object.h"

namespace Yx {

/// A data-model object with a position in its parent's frame.
class Object2d : public Object {
    KW_CLASS(Object2d, Object)
public:
    static constexpr AttrDefinition<Vec3d<double>> Position{7, "Position"};
    YX_ATTRIBUTES(Position)
};

/// A data-model object that takes up space.
class Object3d : public Object2d {
    KW_CLASS(Object3d, Object2d)
};

/// A folder that places its children.
class Transform : public Object3d {
    KW_CLASS(Transform, Object3d)
public:
    /// The z axis is known to point up.
    static constexpr AttrDefinition<bool> Leveled{8, "Leveled", true};
    static constexpr AttrDefinition<Mat4d<double>> Transformation{9, "Transformation"};
    YX_ATTRIBUTES(Leveled, Transformation)

    bool isLeveled() const { return get(Leveled); }
    void setLeveled(bool leveled) { set(Leveled, leveled); }

    std::optional<Mat4d<double>> getDTrafoOut() const override { return get(Transformation); }
    void setDTrafoOut(const Mat4d<double>& trafo, const Sender& sender = {}) override
    {
        set(Transformation, trafo, sender);
    }
};

/// Comes with a change of a transformation while it is being dragged. `final` marks the last one of a drag.
class InfoTrafo : public ObserverInfo {
    KW_CLASS(InfoTrafo, ObserverInfo)
public:
    explicit InfoTrafo(bool final = false) : m_final(final) {}
    bool isFinal() const { return m_final; }

private:
    bool m_final;
};

/// Run by `parentVisitor` from an object, it multiplies up the transformations from there to the top.
class GatherTrafoOut : public ObjectVisitor {
public:
    int visit(Object* object) override
    {
        if (const auto trafo = object->getDTrafoOut())
            m_trafo *= *trafo;
        return Visit::Continue;
    }
    const Mat4d<double>& getTrafo() const { return m_trafo; }

private:
    Mat4d<double> m_trafo;
};

/// A group whose type tells how its members are treated.
class Container : public Transform {
    KW_CLASS(Container, Transform)
public:
    enum ContainerType : int {
        Plain = 0,
        Auxiliary = 1, ///< Its members take no part in registration.
        Manipulable = 8,
    };

    static constexpr AttrDefinition<int> Type{10, "Type", Manipulable};
    YX_ATTRIBUTES(Type)

    int getType() const { return get(Type); }
};

} // namespace Yx
