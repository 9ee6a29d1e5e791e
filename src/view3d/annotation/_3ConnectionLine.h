#pragma once

#include "base/Guarded.h"
#include "model/Correspondence.h"
#include "model/Transform.h"
#include "view3d/scene/_3Object.h"

namespace Yx3d {

/// A straight line between the nodes of two data-model objects that correspond, such as one target found in two
/// scans, in a colour that tells how well they agree. It goes when either object leaves. Drawn on the render thread;
/// the setters work on any thread.
class _3ConnectionLine : public _3Object {
    KW_CLASS(_3ConnectionLine, _3Object)
public:
    _3ConnectionLine();
    ~_3ConnectionLine() override;
    /// A copy carries no objects and no colouring.
    void init(CreateType type, const Yx::AttrContainer* source) override;
    /// Removes the line when one of its objects is removed.
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;

    /// False, and nothing changes, for a missing object or the same one twice.
    bool setConnectedObjects(SmartPtr<Yx::Object3d> first, SmartPtr<Yx::Object3d> second);
    void getConnectedObjects(SmartPtr<Yx::Object3d>& first, SmartPtr<Yx::Object3d>& second) const;
    /// Null draws black.
    void setColoringStrategy(const SmartPtr<Yx::CorrespondenceColoringStrategy>& strategy);

    int draw3d(Draw3dInfo& info) override;
    /// The colour of the last frame.
    Vec3f getLastColor() const { return m_lastColor; }

private:
    struct Ends {
        SmartPtr<Yx::Object3d> first, second;
        SmartPtr<_3Object> firstNode, secondNode;
        SmartPtr<Yx::CorrespondenceColoringStrategy> strategy;
    };

    void observe(Yx::Object3d* object, bool on);
    bool findNodes(Ends& ends) const;

    Guarded<Ends> m_ends;
    Guarded<Vec3f> m_lastColor;
};

/// Colours by how far apart two registration targets are, once the first is moved by the relative placement of the
/// two scans. The colour goes from that of distance 0 to that of the largest valid distance.
class CorrespondenceTargetsColoringStrategy : public Yx::CTNormalColoringStrategy {
    KW_CLASS(CorrespondenceTargetsColoringStrategy, Yx::CTNormalColoringStrategy)
public:
    explicit CorrespondenceTargetsColoringStrategy(double maxValidDist = getDefaultMaxValidDist())
        : CTNormalColoringStrategy(maxValidDist)
    {}

    /// Either may be a data-model object or a node of one.
    void init(Yx::Object* first, Yx::Object* second);
    /// Between the nodes of the two targets; twice the largest valid distance when either is no target.
    double getCorrespondenceDistance(const Yx::Object& first, const Yx::Object& second) const override;

private:
    SmartPtr<Yx::RegistrationTarget> m_first, m_second;
};

} // namespace Yx3d
