#pragma once

#include "base/Uuid.h"
#include "view3d/interaction/AlignmentHandler.h"
#include "view3d/interaction/_3AlignmentVis.h"

#include <array>

namespace Yx3d {

/// What the two ways of aligning by points share: the settings from the host, the frame that the picks define, its
/// visual, and the messages that report the configured object's transformation in the frame being defined. The first
/// pick sets the origin; each release of the left button completes a pick and sends a message. The step advances only
/// when the press gave a point that the frame takes, so that a message with the step unchanged tells of a refused
/// pick. Escape ends the mode. UI thread.
template <class Traits>
class PointAlignmentBehaviour : public AlignmentHandlerBehaviour {
public:
    using Current = AlignmentHandlerMath::Vec<CS::current>;
    using View = AlignmentHandlerMath::Vec<CS::view>;
    using LocalToGlobal = AlignmentHandlerMath::Trafo<CS::desired, CS::current>;

    enum Step : uint8_t { Origin = 0, FirstDirection = 1, Plane = 2, Finished = 255 };

    struct Config {
        enum Axis : int8_t { PlusX = 1, MinusX = -1, PlusY = 2, MinusY = -2, PlusZ = 3, MinusZ = -3 };

        /// Reads "x", "y", "z", the axes, "Object" and "step", in any letter case. Throws std::out_of_range for a
        /// missing key and std::invalid_argument for a value that cannot be used.
        static Config readConfig(const Settings& settings);
        /// "p" or "n", then an axis letter; what follows is not looked at.
        static Axis readAxis(const String& text);
        static Vec3d<double> axisVector(int axis);

        SmartPtr<Yx::Object> object; ///< The transform whose transformation is reported.
        double x = 0, y = 0, z = 0;  ///< What the origin's coordinates shall be.
        /// Axis values.
        std::array<int8_t, Traits::NumAxes> axes = Traits::DefaultAxes;
        uint8_t step = Origin;
    };

    /// What the picks have defined so far, in global coordinates.
    struct SelectedCS {
        Vec3d<double> origin;
        Vec3d<double> axis1 = Traits::DefaultAxis1, axis2 = Traits::DefaultAxis2;

        Vec3d<double>& getAxis1() { return axis1; }
        Vec3d<double>& getAxis2() { return axis2; }
        /// False, and nothing changes, for a pick too close to the origin or, for a direction, to the first axis.
        /// A new first axis keeps the second at a right angle to it.
        bool update(uint8_t step, const Current& point);
        std::pair<bool, Vec3d<double>> computeAxis1(const Current& point) const;
        std::pair<bool, Vec3d<double>> computeAxis2(const Current& point) const;
    };

    /// The visual in the view.
    struct Representation {
        SmartPtr<typename Traits::Visual> visual;

        void addToScene(const LocalToGlobal& trafo, OglViewer& view);
        void removeFromScene(OglViewer& view) const;
        void update(OglViewer& view, const AlignmentHandlerMath::Trafo<CS::desired, CS::view>& trafo);
        void update(const Current& point, OglViewer& view, const LocalToGlobal& trafo, uint8_t step);
    };

    struct Notification {
        uint8_t step = Origin;
        Yx::Uuid object;
        Mat4d<double> transformation; ///< From the object's frame to the one being defined.
        void send() const;
    };

    PointAlignmentBehaviour();
    ~PointAlignmentBehaviour() override;

    void addToScene(OglViewer& view) override;
    void reconfigure(const Settings& settings, OglViewer& view) override;
    void reconfigure(Config config, OglViewer& view);

    void processLButtonDown(unsigned flags, Vec2i cursor) override;
    void processLButtonMove(unsigned flags, Vec2i& current, Vec2i previous) override;
    void processLButtonUp(unsigned flags, Vec2i cursor) override;
    bool processKeyUp(unsigned key) override;
    Yx::CursorShape getCursorShapeUp() const override;
    Yx::CursorShape getCursorShapeDown() const override { return Yx::CursorId::PickFirstPoint; }

    static uint8_t cycle(uint8_t step);
    /// Takes the configured axes onto the first and second axes of the picked frame.
    static Mat4d<double> computeAxisPermutation(const Config& config);
    /// From the frame being defined to global coordinates.
    LocalToGlobal globalToLocalTransformation(const Config& config) const;
    /// The configured object's transformation in the frame being defined.
    AlignmentHandlerMath::Trafo<CS::local, CS::desired> globalToGlobalTransformation(const Config& config) const;

    const Config& getConfig() const { return m_config; }
    const SelectedCS& getSelectedCS() const { return m_selected; }
    const Representation& getRepresentation() const { return m_representation; }

private:
    void processPoint(const Vec2i& cursor);
    void sendNotification() const;

    Config m_config;
    Representation m_representation;
    SelectedCS m_selected;
    /// Since the press, a point was picked that the frame took.
    bool m_pickTaken = false;
};

struct TwoPointsAlignmentTraits {
    using Visual = _3TwoPointsAlignmentVis;
    static constexpr size_t NumAxes = 1, NumPoints = 2;
    static constexpr const char* AxisKeys[] = {"axis"};
    static constexpr const char* AxisLetters = "xy";
    static constexpr const char* Topic = "TwoPointAlignment";
    static constexpr const char* AxisError = "Supplied wrong argument to TwoPointsAlignmentBehaviour::Axis readAxis";
    static constexpr Vec3d<double> DefaultAxis1{0, 0, 1}, DefaultAxis2{1, 0, 0};
    static constexpr std::array<int8_t, 1> DefaultAxes{1};
};

struct ThreePointsAlignmentTraits {
    using Visual = _3ThreePointsAlignmentVis;
    static constexpr size_t NumAxes = 2, NumPoints = 3;
    static constexpr const char* AxisKeys[] = {"axis1", "axis2"};
    static constexpr const char* AxisLetters = "xyz";
    static constexpr const char* Topic = "ThreePointAlignment";
    static constexpr const char* AxisError = "Supplied wrong argument to ThreePointsAlignmentBehaviour::Axis readAxis";
    static constexpr Vec3d<double> DefaultAxis1{1, 0, 0}, DefaultAxis2{0, 1, 0};
    static constexpr std::array<int8_t, 2> DefaultAxes{1, 2};
};

/// The first pick is the origin; the second gives one axis, level, with global Z kept as the frame's Z.
class TwoPointsAlignmentBehaviour : public PointAlignmentBehaviour<TwoPointsAlignmentTraits> {};

/// The first pick is the origin, the second the first axis, the third the plane of the first two axes.
class ThreePointsAlignmentBehaviour : public PointAlignmentBehaviour<ThreePointsAlignmentTraits> {};

} // namespace Yx3d
