#pragma once

#include "view3d/viewer/PickDescriptor.h"

#include <functional>

namespace Yx3d {

/// Turns a click into a pick, and a pick into a selection of data-model objects. A model has one, which its
/// _3ModelContext hands out. UI thread; `pick` and `makeSelection` wait for the render thread, so their caller holds
/// no lock.
///
/// An entry remembers its whole pick. The pick level, a depth below the scene root, says which node on the way to the
/// hit is the selected one, so a selection can move up and down that path without another pick.
class _3ObjectSelector : public Yx::AttrContainer {
    KW_CLASS(_3ObjectSelector, Yx::AttrContainer)
public:
    /// The bits of a selection mode.
    enum Mode : int { Replace = 0, Add = 1, LevelUp = 2, LevelDown = 4 };
    /// True for a node that must not be picked.
    using Filter = std::function<bool(_3Object*)>;

    /// Drops the entry of an object that is removed.
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;

    /// Looks below `root`, or in the whole scene. `pixel` counts from the top. Labels and measurements come before all
    /// else, and have no hit point. `refine` takes the point from the very pixel instead of its 3 x 3 neighbourhood.
    PickDescriptor pick(OglViewer* viewer, Vec2i pixel, _3Object* root = nullptr, const Filter& filter = {},
                        bool refine = false);
    /// A click. Any mode but Replace keeps the selection and at most steps its level. True when it was announced.
    bool makeSelection(OglViewer* viewer, Vec2i pixel, int mode = Replace);
    /// Selects what was hit, without announcing it. False for no hit, and for an entry that is there already.
    bool select(OglViewer* viewer, const PickDescriptor& hit, int mode = Replace);
    /// Sends Message::Selected for one entry.
    void setSelection(unsigned index);

    int getPickLevel() const { return m_pickLevel; }
    /// Returns the level in force, which stays when the new one would select nothing new.
    int setPickLevel(int level);
    Vec2i getLastPickPoint() const { return m_lastPickPoint; }

    // An index out of range gives null or an empty descriptor, and changes nothing.

    unsigned getNumSelected() const;
    /// The data-model object, or the node itself when it mirrors none.
    SmartPtr<Yx::Object> getSelection(unsigned index) const;
    PickDescriptor getSelectionPickDescriptor(unsigned index) const;
    void rmSelection(unsigned index);
    /// Their manipulators go too.
    void rmSelections();
    void rmManipulator(unsigned index);
    void rmManipulatorAll();

    /// How far below its scene root the hit lies; -1 for no hit.
    static int getPickDepth(const PickDescriptor& hit);
    /// The node at that level on the way to the hit or, unless `sceneObject`, what it mirrors. Null below the hit.
    static SmartPtr<Yx::Object> getObjectAtLevel(const PickDescriptor& hit, int level, bool sceneObject);

private:
    struct SelectedObjectEntry {
        SmartPtr<Yx::Object> object;
        PickDescriptor descriptor;
    };

    SelectedObjectEntry entryAt(unsigned index) const;
    bool selectionExists(const Yx::Object* object, const PickDescriptor& hit) const;
    bool addSelection(Yx::Object* object, const PickDescriptor& hit);
    bool updateSelection(int level);
    bool stepPickLevel(const PickDescriptor& hit, int mode);

    std::vector<SelectedObjectEntry> m_selection; ///< In the order of selecting. Under the model lock.
    int m_pickLevel = 0;
    Vec2i m_lastPickPoint{-1, -1};
};

} // namespace Yx3d
