/*
 * Moves an object below another one that a text request names by its path from the root.
 * `moveUnder` cuts the request down to the path and the flag, lets `findByPath` walk the names,
 * and changes the tree only after its own checks have passed.
 */
#include "model/AllocMain.h"
#include "model/RootObject.h"

namespace Yx {
namespace {

SmartPtr<Object> findByPath(RootObject& root, const String& path)
{
    SmartPtr<Object> object = &root;
    size_t from = 0;
    while (object && from < path.length()) {
        const size_t slash = path.find("/", from);
        const String name = path.substr(from, slash == String::npos ? String::npos : slash - from);
        // Empty names are skipped, so "/a/b" and "a/b" lead to the same object, and "/" or an
        // empty path yields the root.
        if (!name.isEmpty())
            object = object->findChild(name);
        from = slash == String::npos ? path.length() : slash + 1;
    }
    return object;
}

} // namespace

bool Object::moveUnder(const String& pathAndFlag)
{
    String path = pathAndFlag;
    if (const size_t space = path.find(" "); space != String::npos && !path.startsWith("/"))
        path = path.substr(space + 1);
    // "MoveTo /a/b 1" has become "/a/b 1" here, which gives the flag and "/a/b".
    const bool keepPlace = path.length() >= 2 && path.substr(path.length() - 2) == " 1";
    if (keepPlace)
        path = path.substr(0, path.length() - 2);

    const AllocMain lock;
    RootObject* root = findRoot();
    const SmartPtr<Object> target = root ? findByPath(*root, path) : nullptr;
    const SmartPtr<Object> parent = retainParent();
    if (!target || target == parent)
        return target != nullptr;
    if (target == this || target->isDescendandOf(this) || !target->isMatchingChild(this))
        return false;
    // Between the two parents' frames, so that the object stays where it is.
    const Mat4d<double> oldToNew = parent ? parent->calcTrafoTo(target) : Mat4d<double>();
    // `addChild` takes the object from its old parent, which may hold the last other reference.
    const SmartPtr<Object> keepAlive = this;
    if (!target->addChild(keepAlive))
        return false;
    if (keepPlace)
        adjustGlobalParamsToTrafo(oldToNew);
    return true;
}

} // namespace Yx
