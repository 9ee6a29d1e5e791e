#pragma once

#include "model/Transform.h"

namespace Yx {

/// A folder whose scans are registered against each other: a PtSetFolder, or the model's root. It keeps the surveyed
/// objects that they are registered to in a child named ObjName::References. Under the model lock.
class RegistrationFolderInterface {
public:
    /// Wraps nothing when `object` is no such folder.
    explicit RegistrationFolderInterface(Object* object);

    /// The nearest above `object`.
    static RegistrationFolderInterface getNextParentFolder(const Object& object);
    /// That of the nearest folder above `object` that has one.
    static SmartPtr<Transform> findNextParentReferenceFolder(const Object& object);

    Transform* getFolder() const { return m_folder; }
    SmartPtr<Transform> findReferenceFolder() const;

private:
    Transform* m_folder;
};

struct ReferenceObjectConflict {
    /// The group that a scan is registered in; null for a scan outside a model.
    static Transform* getNextParentCluster(const Object& scan)
    {
        return RegistrationFolderInterface::getNextParentFolder(scan).getFolder();
    }
};

} // namespace Yx
