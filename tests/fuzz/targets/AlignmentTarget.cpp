/*
 * Turns lines of text into alignment settings and has the two-point and the three-point behaviour
 * each read them and compute their transformations. The input counts as accepted when at least one
 * of them takes the settings. A refusal by `invalid_argument` or `out_of_range` is an ordinary
 * outcome, whereas other exceptions, and a matrix with an entry that is not finite, leave `run` as
 * failures. The model and its one transform are built once and serve all the runs of a target.
 */
#include "fuzz/targets/Target.h"

#include "model/AppInterface.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "model/Transform.h"
#include "view3d/Library.h"
#include "view3d/interaction/PointAlignmentBehaviours.h"

#include <cmath>

namespace Fuzz {
namespace {

using namespace Yx;
using Settings = Yx3d::AlignmentHandlerBehaviour::Settings;

/// The settings that the host hands to both ways of aligning by points, a key and its value a line, with ObjectMark
/// for the uuid of a transform in the model. What they configure is reported as the mode would report it.
class AlignmentTarget : public Target {
public:
    AlignmentTarget()
    {
        Models::the()->setAppInterface(make<AppInterface>());
        Yx3d::attach();
        m_model->makeCurrent();
        // With this offset the object's local and global coordinates lie far apart, so the two
        // transformations checked in `configures` work on numbers of very different size.
        m_object->setDTrafoOut(Mat4d<double>::translation({500000, 5400000, 300}));
        m_model->root()->addChild(m_object);
        m_objectId = m_object->getUuid().toString().utf8();
    }

    ~AlignmentTarget() override
    {
        SyncAll();
        Models::the()->rmContext(m_model->getId());
        SyncAll();
        Yx3d::detach();
    }

    std::vector<std::string> seeds() override
    {
        const std::string object = "Object " + std::string(ObjectMark) + "\n";
        return {object + "x 1\ny 2\nz 3\naxis px\nstep 0\n",
                object + "x -4.5\ny 0\nz 1e3\naxis1 nz\naxis2 py\nstep 1\n",
                object + "X 12\nY 0\nZ 0\nAxis ny\nAXIS1 px\naxis2 pz\nStep 255\n"};
    }

    bool run(std::string_view input) override
    {
        const Settings settings = settingsOf(input);
        // Both results are computed before they are combined: a direct `||` would skip the
        // three-point behaviour whenever the two-point one accepts.
        const bool two = configures<Yx3d::TwoPointsAlignmentBehaviour>(settings);
        const bool three = configures<Yx3d::ThreePointsAlignmentBehaviour>(settings);
        return two || three;
    }

private:
    static constexpr std::string_view ObjectMark = "$OBJECT";

    Settings settingsOf(std::string_view input) const
    {
        Settings settings;
        while (!input.empty()) {
            std::string_view line = input.substr(0, input.find('\n'));
            // The extra one takes the line break; the minimum covers a last line without one,
            // where removing more than is left would be undefined.
            input.remove_prefix(std::min(input.size(), line.size() + 1));
            // "step 0" gives the key "step" and the value "0"; a line without a blank is a key
            // with an empty value.
            const size_t blank = line.find(' ');
            std::string value(blank == line.npos ? "" : line.substr(blank + 1));
            if (value == ObjectMark)
                value = m_objectId;
            settings[String(line.substr(0, blank))] = String(value);
        }
        return settings;
    }

    /// False when the settings are refused as the mode promises.
    template <class Behaviour>
    static bool configures(const Settings& settings)
    {
        typename Behaviour::Config config;
        try {
            config = Behaviour::Config::readConfig(settings);
        } catch (const std::invalid_argument&) {
            return false;
        } catch (const std::out_of_range&) {
            return false;
        }
        // Outside the `try` on purpose of the check: once a configuration was read, even an
        // `out_of_range` from the computation is a failure and no refusal.
        const Behaviour behaviour;
        checkFinite(behaviour.globalToLocalTransformation(config).matrix);
        checkFinite(behaviour.globalToGlobalTransformation(config).matrix);
        return true;
    }

    static void checkFinite(const Mat4d<double>& matrix)
    {
        for (int i = 0; i < 16; ++i) {
            if (!std::isfinite(matrix[i]))
                throw std::logic_error("Settings that were taken give a transformation that is not finite.");
        }
    }

    const SmartPtr<ModelContext> m_model = Models::the()->newContext();
    const SmartPtr<Transform> m_object = make<Transform>();
    std::string m_objectId;
};

} // namespace

std::unique_ptr<Target> makeAlignmentTarget()
{
    return std::make_unique<AlignmentTarget>();
}

} // namespace Fuzz
