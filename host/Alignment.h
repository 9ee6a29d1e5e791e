#pragma once

#include "base/Mat4d.h"
#include "base/String.h"
#include "base/Uuid.h"
#include "model/Transform.h"

#include <array>
#include <functional>
#include <string_view>
#include <vector>

namespace Yx3d {
class ModelView;
}

namespace Host {

using namespace Kw_1_1;

/// What the user asks of an alignment by points.
struct AlignmentRequest {
    bool withPlane = false; ///< By three points: the third fixes the plane of the first two axes.
    Vec3d<double> origin;   ///< The coordinates that the first picked point gets.
    /// The axes that the picked directions become, as "px", "nx", "py", "ny", "pz" or "nz". By two points only the
    /// first counts, and it lies in the level plane: x or y.
    std::array<String, 2> axes{"px", "py"};
};

/// The application's part in aligning by points. It starts the mode on an object, tells the user what to pick next,
/// and once the last point is picked moves the object into the coordinate system that the picks define: the first
/// pick gets the requested coordinates and the picked directions the requested axes. The move marks the model changed
/// and can be undone. A levelling on a surface, which the view does itself, is told and undone here too. UI thread.
class PointAlignment {
public:
    static PointAlignment& the();

    /// The object that an alignment would move: the one selected, or the whole model when nothing is. Null for a
    /// selected object that cannot be moved, with the reason in `refusal`.
    static SmartPtr<Yx::Transform> target(String& refusal);
    /// "the model", or the object's name in quotes.
    static String nameOf(const Yx::Object& object);
    /// Installs the mode in the view. Throws std::invalid_argument, with a sentence, when the request cannot be used.
    void start(Yx3d::ModelView& view, SmartPtr<Yx::Transform> object, const AlignmentRequest& request);
    /// A message of the mode, or of a levelling. False for another topic.
    bool receive(const String& topic, std::string_view json);

    /// Whether an alignment of the current model is there to undo; those of other models do not count.
    bool canUndo() const;
    /// Puts the object of the latest alignment of the current model back where it was before it.
    void undo();

    /// What the user is to do now, or what was done: for the status bar.
    std::function<void(const String&)> onStatus;

private:
    struct Step {
        SmartPtr<Yx::Transform> object;
        Mat4d<double> before; ///< Its own transformation, in its parent's frame.
    };

    void tell(const String& text) const;
    /// Once the event at hand is over.
    void tellAfterTheClick(const String& text) const;
    /// Keeps the step for Undo Alignment, and lets go of those whose model is closed.
    void remember(Step step);
    /// The latest step of the current model, or the end.
    std::vector<Step>::const_iterator latestOfCurrentModel() const;
    /// What the next pick defines, once `completed` picks are done.
    String prompt(int completed) const;
    String pickWanted(int completed) const;
    /// Why the pick after `completed` ones was not taken, and what to pick instead.
    String refusal(int completed) const;
    void apply(const Yx::Uuid& object, const Mat4d<double>& inDesired);
    /// The view has levelled the object; `before` is its transformation before that.
    void levelled(const Yx::Uuid& object, const Mat4d<double>& before, const Mat4d<double>& after);

    bool m_running = false;
    AlignmentRequest m_request;
    String m_objectName;
    Yx3d::ModelView* m_view = nullptr; ///< While it is known.
    int m_lastStep = 0;
    bool m_prompted = false; ///< The mode has reported its step once since it started.
    std::vector<Step> m_undo;
};

} // namespace Host
