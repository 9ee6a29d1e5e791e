#pragma once

#include "model/Visibility.h"
#include "view3d/scene/_3Object.h"

#include <set>

namespace Yx {
class AllocMain;
class MeasureObject;
class PtReference;
class PtSetObject;
} // namespace Yx

namespace Yx3d {

class _3ScanNode;

/// Mirrors a subtree of the data model below a node of one view: each object with an aspect gets a shared copy of it,
/// and the children of one without go to its nearest ancestor's. For `structureVisitor`, under the view's scene lock.
class Create3dSceneVisitor : public Yx::ObjectVisitor {
public:
    /// Without a manager nothing counts as hidden.
    Create3dSceneVisitor(_3Object* start, Yx::VisibilityManager* manager, unsigned firstLevel = 0,
                         unsigned maxLevel = AllLevels);

    /// Everything is on at first. Without `createAll`, only scans and what belongs to those in the view are built.
    virtual void setupMode(bool createPointSets, bool createAll, bool includeSpecialFolders, bool createClippingBoxes);
    int visit(Yx::Object* object) override;

    /// The aspect of a shape can be a transform with the geometry as its first child, whose copy then takes the nodes
    /// of the shape's children. Null for any other aspect.
    static SmartPtr<_3Object> geometryOf(const _3Object& aspect, const Yx::Object& object);

protected:
    /// Builds nothing for the visited object; its children go where it would have gone.
    int passOver();
    /// Where the children of the object visited last go.
    _3Object* currentParent() const { return m_parentStack.empty() ? nullptr : m_parentStack.back().get(); }

private:
    bool isExcludedByMode(Yx::Object& object) const;
    bool belongsToShownScans(Yx::Object& object) const;
    bool isOnParentStack(const Yx::Object* object) const;
    bool isHiddenByView(const Yx::Object& object) const;
    void leaveFinishedLevels();

    SmartPtr<_3Object> inqAspect(Yx::Object& object, Yx::AllocMain& lock) const;
    static void assignLayer(const Yx::Object& object, _3Object& outer, _3Object* inner);
    SmartPtr<_3Object> mirror(Yx::Object& object, _3Object& aspect);
    void setupScanNode(_3ScanNode& node, Yx::Object& object, Yx::AllocMain& lock) const;

    _3ObjectList m_parentStack; ///< For each level, the node that takes its objects.
    SmartPtr<Yx::VisibilityManager> m_visibilityManager;
    bool m_createPointSets = true, m_createAll = true, m_includeSpecialFolders = true, m_createClippingBoxes = true;
};

/// Builds a folder that a view shows beside its own part of the model, without the measurements that make no sense
/// there.
class Create3dSceneExternalFolders : public Create3dSceneVisitor {
public:
    Create3dSceneExternalFolders(_3Object* start, Yx::VisibilityManager* manager, const String& folderName);
    ~Create3dSceneExternalFolders() override;

    int visit(Yx::Object* object) override;

private:
    bool fitsView(const Yx::MeasureObject& measurement) const;

    SmartPtr<_3Root> m_root;
    SmartPtr<Yx::Object> m_specialFolder; ///< Set only when it is to be left out.
    bool m_isQuickView = false;
};

/// Builds what the quick view of one scan shows of the rest of the model: the other scans, and the references.
class CreateQuickviewExternalScansSceneVisitor : public Create3dSceneVisitor {
public:
    CreateQuickviewExternalScansSceneVisitor(_3Object* start, Yx::VisibilityManager* manager,
                                             const Yx::PtSetObject* scan);

    int visit(Yx::Object* object) override;

protected:
    /// True for what is built.
    bool filterObject(const Yx::Object* object) const;

private:
    const Yx::PtSetObject* m_excludedScan;
    std::set<const Yx::Object*> m_allowedFolders;
};

/// Builds a subtree in which one scan shows only the points that `reference` selects.
class Create3dPtReferenceVisitor : public Create3dSceneVisitor {
public:
    Create3dPtReferenceVisitor(_3Object* start, Yx::VisibilityManager* manager, Yx::PtReference* reference);
    ~Create3dPtReferenceVisitor() override;

    int visit(Yx::Object* object) override;

private:
    SmartPtr<Yx::PtReference> m_reference;
};

} // namespace Yx3d
