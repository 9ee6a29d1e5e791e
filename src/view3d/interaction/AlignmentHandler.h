#pragma once

#include "base/String.h"
#include "view3d/interaction/ManipulatingHandler.h"

#include <map>
#include <memory>

namespace Yx3d {

class AlignmentHandler;

/// Vectors and transformations that carry the coordinate system they are expressed in, so that the alignment mode
/// cannot mix them up. A transformation is rigid; `then * first` applies `first` before `then`.
namespace AlignmentHandlerMath {

template <class CS>
struct Vec : Vec3d<double> {
    Vec() = default;
    explicit Vec(const Vec3d<double>& v) : Vec3d<double>(v) {}
};

template <class From, class To>
struct Trafo {
    Mat4d<double> matrix;

    Vec<To> applyToPoint(const Vec<From>& p) const { return Vec<To>(matrix.transformPoint(p)); }
    Vec<To> applyToDirection(const Vec<From>& d) const { return Vec<To>(matrix.transformDirection(d)); }
    template <class Before>
    Trafo<Before, To> operator*(const Trafo<Before, From>& first) const
    {
        return {first.matrix * matrix};
    }
    Trafo<To, From> inverse() const;
};

/// The rotation's transpose and the translation that goes with it.
Mat4d<double> rigidInverse(const Mat4d<double>& trafo);
/// Transposes the 3 x 3 part in place; the translation stays.
void transpose3x3(Mat4d<double>& trafo);

template <class From, class To>
Trafo<To, From> Trafo<From, To>::inverse() const
{
    return {rigidInverse(matrix)};
}

} // namespace AlignmentHandlerMath

/// One way of defining a coordinate system by picking points; the alignment handler hosts one.
class AlignmentHandlerBehaviour : public ManipulatingHandlerBehaviour {
public:
    /// The coordinate systems that the mode works in.
    struct CS {
        struct current {}; ///< Global coordinates of the model; picks arrive in them.
        struct desired {}; ///< The one that the user defines.
        struct local {};   ///< That of the configured object.
        struct view {};    ///< The view's scene coordinates, as the host viewer reports them.
    };
    using Settings = std::map<String, String, StringLess2>;

    void setManipulatingHandler(AlignmentHandler* handler) { m_handler = handler; }

    /// Shows the coordinate system in the view. Called on activation.
    virtual void addToScene(OglViewer& view) = 0;
    /// Takes over the host's settings. Throws when they cannot be read, and is then unchanged.
    virtual void reconfigure(const Settings& settings, OglViewer& view) = 0;
    /// A click picks a point of the coordinate system and leaves the selection as it is.
    bool selectsOnClick() const override { return false; }

protected:
    AlignmentHandler* m_handler = nullptr;
};

/// Something that the host configures with a map of texts.
class ConfigurableHandler {
public:
    virtual ~ConfigurableHandler() = default;
    virtual void configure(const AlignmentHandlerBehaviour::Settings& settings, OglViewer& view) = 0;
};

/// The mode in which the user defines a coordinate system by clicking points, with one of the alignment behaviours.
/// The host makes it, configures it and activates it; a configuration with step 255 ends it. UI thread.
class AlignmentHandler : public ConfigurableHandler, public ManipulatingHandler {
public:
    explicit AlignmentHandler(std::shared_ptr<AlignmentHandlerBehaviour> behaviour);
    ~AlignmentHandler() override;

    /// What reading the settings throws reaches the caller.
    void configure(const AlignmentHandlerBehaviour::Settings& settings, OglViewer& view) override;
    /// Activation shows the behaviour's visual; it stays until the behaviour goes.
    void informActivated(bool active) override;
    bool OnKillFocus() override;

    AlignmentHandlerBehaviour* getBehaviour() const { return m_behaviour.get(); }

private:
    std::shared_ptr<AlignmentHandlerBehaviour> m_behaviour;
};

/// Whether a click hit something, and the point in global coordinates; (0, 0, 0) without a hit.
struct AlignmentPick {
    bool hit = false;
    AlignmentHandlerMath::Vec<AlignmentHandlerBehaviour::CS::current> point;
};

/// The surface under the cursor or, where one is in front of it, the centre of a sphere target or a reference point.
AlignmentPick pickAlignmentPoint(const Vec2i& cursor, OglViewer* view);

/// From global coordinates to the view's, through the host viewer; the identity without one.
AlignmentHandlerMath::Trafo<AlignmentHandlerBehaviour::CS::desired, AlignmentHandlerBehaviour::CS::view>
toViewTrafo(const AlignmentHandlerMath::Trafo<AlignmentHandlerBehaviour::CS::desired,
                                              AlignmentHandlerBehaviour::CS::current>& trafo,
            OglViewer* view);
AlignmentHandlerMath::Vec<AlignmentHandlerBehaviour::CS::view>
toViewPoint(const AlignmentHandlerMath::Vec<AlignmentHandlerBehaviour::CS::current>& point, OglViewer* view);

} // namespace Yx3d
