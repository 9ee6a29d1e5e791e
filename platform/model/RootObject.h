#pragma once

#include "model/Exception.h"
#include "model/Transform.h"

#include <optional>

namespace Yx {

class PtSetObject;
class SelectionEntry;

/// The folder that holds the scene roots of the open views. It is neither mirrored nor saved.
class PtSelectionFormula;
class SpatialPointsInput;

class Views : public Object {
    KW_CLASS(Views, Object)
public:
    bool isPersistent() const override { return false; }
};

/// Comes with Message::SelectionChanged, and with Message::Selected and Message::Deselected.
class SelectionListChangedInfo : public ObserverInfo {
    KW_CLASS(SelectionListChangedInfo, ObserverInfo)
public:
    SelectionList changed;  ///< Those that left the selection, then those that entered it.
    SelectionList selected; ///< The whole new selection.

    bool isSelected(const Object* object) const;
};

/// Comes with Message::Click and Message::DoubleClick. The pixel counts from the bottom of the view.
class View2dPosInfo : public ObserverInfo {
    KW_CLASS(View2dPosInfo, ObserverInfo)
public:
    explicit View2dPosInfo(Vec2i position) : position(position) {}
    Vec2i position;
};

/// Asks the 3D side not to follow a change of position.
class InfoNotifyRestriction : public ObserverInfo {
    KW_CLASS(InfoNotifyRestriction, ObserverInfo)
};

/// The top of a model's tree. Its transformation takes the model to global coordinates. Any thread.
class RootObject : public Transform {
    KW_CLASS(RootObject, Transform)
public:
    void init(CreateType type, const AttrContainer* source) override;

    /// The special folders are the root's children with a standard name: references, measurements, models,
    /// documentation, clipping boxes, viewpoints, layout plans, maps and survey points.
    SmartPtr<Transform> getSpecialFolder(ObjName name, bool create = false);
    /// Where pictures taken in a headset go.
    SmartPtr<Transform> getScreenshotsFolder(bool create) { return getSpecialFolder(ObjName::Screenshots, create); }
    MutableObjectList<Transform> getSpecialFolders() const;
    bool isSpecialFolder(const Object* object) const;
    bool isDescendandOfSpecialFolder(const Object* object) const;
    bool isSpecialFolderOrDescendand(const Object* object) const;

    /// Null when it is not in the model. Searches the whole tree.
    SmartPtr<Object> findObject(const Uuid& uuid);

    SmartPtr<Views> findViews() const;
    SmartPtr<Views> inqViews();

    SelectionList getSelectionList() const;
    /// Sends Message::Deselected and Message::Selected to the objects concerned, then Message::SelectionChanged.
    void setSelection(SelectionList selection, Observer* who = nullptr);
    void deselectSubtree(const Object* top);

    /// Frees memory for `scan`: unloads the loaded scan, other than it, that was shown the longest time ago. False
    /// when there is none. Defined with the scans.
    bool unloadNextScan(const SmartPtr<PtSetObject>& scan, bool askUser);

    /// The points that are selected in a picture of one scan, if any.
    SmartPtr<SelectionEntry> getSelectedPoints2d() const;
    void setSelectedPoints2d(SmartPtr<SelectionEntry> points);

    /// Keeps the exception and reports it, at once or at the end of the enclosing HandleExceptions. Without `report`
    /// it is only kept, for a caller that tells the user in its own way.
    void addException(const Exception& exception, bool report = true);
    /// Removes the latest one with the same code and texts; false when there is none.
    bool removeException(const Exception& exception);
    std::vector<Exception> getExceptions() const;
    size_t getNumExceptions() const;
    /// False past the end.
    bool removeException(size_t index);
    void clearExceptions();

    void markModified() override
    {
        m_modified = true;
        ++m_modifications;
    }
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }
    /// Grows with every change, saved or not: a caller that takes a change back can tell whether others came since.
    uint64_t getModificationCount() const { return m_modifications; }

    /// The current selection of scan points and the formula that made it; null for none. Defined with the point
    /// selections.
    SmartPtr<PtSelectionFormula> getCurrentSelectionFormula() const;
    SmartPtr<SpatialPointsInput> getCurrentPointsInput() const;
    /// The formula's evaluation: a PtSelectionOctree, or null.
    SmartPtr<BaseNode> getCurrentSelection() const;
    void setCurrentSelectionFormula(SmartPtr<PtSelectionFormula> formula, SmartPtr<SpatialPointsInput> pointsInput);

private:
    SmartPtr<BaseNode> m_selectionFormula, m_pointsInput;

    friend class HandleExceptions;
    void reportExceptions();

    mutable std::mutex m_mutex;
    SelectionList m_selection;
    SmartPtr<BaseNode> m_points2d; ///< A SelectionEntry.
    std::vector<Exception> m_exceptions;
    size_t m_reportedExceptions = 0;
    std::atomic<int> m_exceptionScopes = 0;
    std::atomic<bool> m_modified = false;
    std::atomic<uint64_t> m_modifications = 0;
};

/// Lets the tool that made an object and may take it back again leave the model as unchanged as it was before, where
/// nothing else has changed since. Under the model lock.
class TakeBackMark {
public:
    /// After the object was made, with whether the model had no changes before it.
    void remember(const RootObject* root, bool unchangedBefore)
    {
        m_changes = unchangedBefore && root ? std::optional(root->getModificationCount()) : std::nullopt;
    }
    /// Before a change that the tool itself makes, whose marks count as its own.
    void beforeOwnChange(const RootObject* root) { m_before = root ? root->getModificationCount() : 0; }
    void afterOwnChange(const RootObject* root)
    {
        if (m_changes && root)
            *m_changes += root->getModificationCount() - m_before;
    }
    /// Before the object is taken back: whether nothing else has changed since it was made.
    bool onlyItChanged(const RootObject* root) const { return root && m_changes == root->getModificationCount(); }

private:
    std::optional<uint64_t> m_changes;
    uint64_t m_before = 0;
};

/// Holds back the exceptions that a root collects, and reports them when the outermost scope ends.
class HandleExceptions {
public:
    explicit HandleExceptions(RootObject* root);
    HandleExceptions(const HandleExceptions&) = delete;
    ~HandleExceptions();

private:
    SmartPtr<RootObject> m_root;
};

} // namespace Yx
