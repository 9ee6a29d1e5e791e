/*
 * Climbs from an object through its parents to the folder it is registered in, or to the
 * references kept there.
 */
#include "points/scan/Registration.h"

#include "model/RootObject.h"
#include "points/scan/PtSetObject.h"

namespace Yx {

RegistrationFolderInterface::RegistrationFolderInterface(Object* object)
    : m_folder(isA<PtSetFolder>(object) || isA<RootObject>(object) ? static_cast<Transform*>(object) : nullptr)
{}

// The search starts above the object, so a folder never finds itself; without a match the result
// wraps null.
RegistrationFolderInterface RegistrationFolderInterface::getNextParentFolder(const Object& object)
{
    Object* parent = object.getParent();
    while (parent && !RegistrationFolderInterface(parent).getFolder())
        parent = parent->getParent();
    return RegistrationFolderInterface(parent);
}

SmartPtr<Transform> RegistrationFolderInterface::findNextParentReferenceFolder(const Object& object)
{
    // A folder without references does not end the climb, and other parents wrap null and are
    // passed over.
    for (Object* parent = object.getParent(); parent; parent = parent->getParent()) {
        if (const auto references = RegistrationFolderInterface(parent).findReferenceFolder())
            return references;
    }
    return nullptr;
}

SmartPtr<Transform> RegistrationFolderInterface::findReferenceFolder() const
{
    return m_folder ? dynamicCast<Transform>(m_folder->findChild(ObjNames::key(ObjName::References))) : nullptr;
}

} // namespace Yx
