// Message::MoveTo: an object that is asked to move below another one, named by its path.

#include "model/Exception.h"
#include "model/Object.h"
#include "model/RootObject.h"

namespace Yx {
namespace {

/// The parent, or else the object that holds this one in a field, as a scene root holds its camera.
SmartPtr<Object> above(const Object& object)
{
    if (auto parent = object.retainParent())
        return parent;
    return SmartPtr<Object>(dynamicCast<Object>(object.getHostContainer()));
}

/// How many ancestors of `mover`, counted from the top, `candidate` shares with it.
size_t sharedAncestry(const Object& mover, const Object& candidate)
{
    std::vector<const Object*> chain;
    for (SmartPtr<Object> node(const_cast<Object*>(&mover)); node; node = above(*node))
        chain.push_back(node);
    for (SmartPtr<Object> node(const_cast<Object*>(&candidate)); node; node = above(*node)) {
        if (const auto found = std::ranges::find(chain, node.get()); found != chain.end())
            return size_t(chain.end() - found);
    }
    return 0;
}

/// Every object below `node` that the segments of the path from `from` on name.
void collectMatches(const SmartPtr<Object>& node, const String& path, size_t from, ObjectList& matches)
{
    if (from > path.length()) {
        matches.push_back(node);
        return;
    }
    size_t slash = path.find("/", from);
    if (slash == String::npos)
        slash = path.length();
    const String name = path.substr(from, slash - from);
    for (const auto& child : node->getChildren()) {
        if (child->getName() == name)
            collectMatches(child, path, slash + 1, matches);
    }
}

/// The object at the top of the tree that `object` is in.
SmartPtr<Object> topOf(const Object& object)
{
    SmartPtr<Object> top(const_cast<Object*>(&object));
    while (auto next = above(*top))
        top = std::move(next);
    return top;
}

void reportRefusal(const Object& object, Result code, const String& path)
{
    const Exception refusal(code, object.getName(), path);
    if (RootObject* root = object.findRoot())
        root->addException(refusal);
    else
        ExceptionManager::addException(refusal);
}

} // namespace

SmartPtr<Object> Object::resolveObjPath(const String& path) const
{
    if (path.isEmpty() || path == "/")
        return topOf(*this);
    SmartPtr<Object> best;
    size_t bestDepth = 0;
    for (const auto& match : resolveObjPaths(path)) {
        const size_t depth = sharedAncestry(*this, *match);
        if (!best || depth > bestDepth)
            best = match, bestDepth = depth;
    }
    return best;
}

ObjectList Object::resolveObjPaths(const String& path) const
{
    ObjectList matches;
    if (path.isEmpty() || path == "/")
        return matches;
    collectMatches(topOf(*this), path, path.startsWith("/") ? 1 : 0, matches);
    return matches;
}

bool Object::moveByRequest(const String& request)
{
    String path = request.substr(AttrStrings::key(Message::MoveTo).length() + 1);
    const bool keepPlace = path.endsWith(" 1");
    if (keepPlace)
        path = path.substr(0, path.length() - 2);
    const auto target = resolveObjPath(path);
    if (!target) {
        reportRefusal(*this, Result::Missing, path);
        return false;
    }
    return moveTo(target, keepPlace);
}

bool Object::moveTo(Object* target, bool keepPlace)
{
    const SmartPtr<Object> previous = retainParent();
    if (target == previous)
        return true;
    if (!target || !target->isMatchingChild(this) || target == this || target->isDescendandOf(this) ||
        !target->addChild(SmartPtr<Object>(this))) {
        reportRefusal(*this, Result::WrongKind, target ? target->inqObjPath() : String());
        return false;
    }
    if (keepPlace)
        adjustToKeepGlobalCoord(previous);
    return true;
}

void Object::adjustToKeepGlobalCoord(const Object* previousParent)
{
    const SmartPtr<Object> parent = retainParent();
    if (previousParent && parent && previousParent != parent)
        adjustGlobalParamsToTrafo(previousParent->calcTrafoTo(parent));
}

} // namespace Yx
