#pragma once

#include "model/AppInterface.h"
#include "view3d/embed/ModelView.h"

#include <QVariant>

#include <map>
#include <string>
#include <vector>

namespace Host {

/// How the user likes the views to draw: the application's numbered settings of effects and point sizes, and the
/// occlusion shading, kept between runs in the program's settings file. One belongs to a run of the program, and sees
/// all of its views. Main thread.
///
/// The file holds the user's latest choice of each setting. Other runs share it, and each view of a run draws in its
/// own way, so a run writes only what the user changed in the view where it was changed, over what the file holds then.
class Preferences {
public:
    /// Into the application's settings, before the first view opens. A stored value that is not one of the setting's
    /// is passed over, and the setting keeps what it had.
    void load(Yx::AppInterface& app);
    /// Switches on what a new view does not take from the application's settings by itself: gap filling and occlusion.
    static void applyTo(Yx3d::ModelView& view);
    /// Takes what the user changed in the view since it was last seen as their preferences, into the application's
    /// settings and the file. A view not seen before began with what the application's settings held.
    void keepFrom(Yx3d::ModelView& view);
    /// Notes how the open views draw that have not been seen yet, from where their changes count; those that are no
    /// longer open are forgotten.
    void see(const std::vector<Yx3d::ModelView*>& open);

private:
    /// Settings by their keys in the file, with the values that the file would hold.
    using Values = std::map<std::string, QVariant>;

    static Values drawingOf(Yx3d::ModelView& view);
    Values drawingOfNewView() const;
    void write(const Values& changes);

    /// What the occlusion effect of a new view is.
    int m_occlusion = 0;
    /// How each view drew when it was last seen.
    std::map<const Yx3d::ModelView*, Values> m_seen;
    /// The folder of settings could not be written, and the user knows.
    bool m_toldCannotKeep = false;
};

} // namespace Host
