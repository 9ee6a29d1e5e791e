/*
 * Implements the tree of model objects: parents own their children through counted references, and
 * children point back with a plain pointer that is guarded by its own lock. Changes to the tree
 * are announced to the moved subtree and to the parent, with Leaving sent before an object is
 * detached and Joined after it is attached. Requests written into an object's attributes arrive in
 * the notification handler, which turns them into removal, moves or selection. Walks, searches and
 * transformations work on copies of the child lists or climb by the parent pointers, so the list
 * lock is not held while a visitor runs.
 */
#include "model/Object.h"

#include "base/OnScopeExit.h"
#include "model/AllocMain.h"
#include "model/ObjectNames.h"
#include "model/RootObject.h"
#include "model/Shapes.h"

#include <cctype>
#include <json/value.h>
#include <unordered_set>

namespace Yx {
namespace {

/// The words that the user knows a thing without a name by, for the kinds whose class name is not such words.
const std::pair<std::string_view, const char*> KindWords[] = {
    {"DocumentationObject", "Documentation"},
    {"MeasureObject", "Measurement"},
    {"Point3d", "Point"},
    {"PlaneEx", "Plane"},
    {"PtSetObject", "Scan"},
    {"PointSet", "Scan"},
    {"PtSetFolder", "Scans"},
    {"Transform", "Folder"},
    {"ObjectFit", "Fit"},
    {"RootObject", "Model"},
};

/// The kind in words: from the table, else the class name cut into words at its capitals ("ClippingBox" gives
/// "Clipping Box"), without the prefix of the view's own classes.
String kindInWords(const YxClass& kind)
{
    std::string_view name = kind.getName();
    for (const auto& [className, words] : KindWords)
        if (name == className)
            return words;
    if (name.starts_with("_3"))
        name.remove_prefix(2);
    std::string words;
    for (const char c : name) {
        // The cast is needed because isupper is undefined for negative values. Each capital starts
        // a word, so a run of capitals is split into single letters: "ABc" gives "A Bc".
        if (std::isupper(static_cast<unsigned char>(c)) && !words.empty() && words.back() != ' ')
            words += ' ';
        words += c;
    }
    return words;
}

struct AspectConstructors {
    std::mutex mutex;
    std::map<const YxClass*, SmartPtr<_3DObjectConstructor>> byClass;
};

AspectConstructors& aspectConstructors()
{
    // Allocated and never destroyed, so constructors can still be looked up while other static
    // objects are being torn down.
    static auto& registry = *new AspectConstructors;
    return registry;
}

// Gathers the visited objects of a class or of one derived from it. The list holds references, so
// a hit stays alive even if it leaves the tree before the caller gets to it.
class ClassCollector : public ObjectVisitor {
public:
    ClassCollector(const YxClass* type, unsigned firstLevel, unsigned maxLevel)
        : ObjectVisitor(firstLevel, maxLevel), m_type(type)
    {}

    int visit(Object* object) override
    {
        if (object->getClassType()->isDerivedFrom(m_type))
            found.emplace_back(object);
        return Visit::Continue;
    }

    ObjectList found;

private:
    const YxClass* m_type;
};

/// The product of the transformations from `object` up to, but without, `ancestor`.
Mat4d<double> gatherTrafoOut(const Object* object, const Object* ancestor)
{
    Mat4d<double> product;
    for (SmartPtr<Object> parent; object && object != ancestor; object = parent) {
        // The object's own transformation comes first and its ancestors' follow: for A below B the
        // product is A * B. A null ancestor takes the walk up to the top of the tree.
        if (const auto trafo = object->getDTrafoOut())
            product *= *trafo;
        parent = object->retainParent();
    }
    return product;
}

} // namespace

Object::Object() = default;

Object::~Object()
{
    // A child may outlive its parent through other references, so its pointer back is cleared
    // before this object's memory goes.
    for (const auto& child : m_children)
        child->forgetParent();
    while (!m_children.empty())
        m_children.pop_back();
}

void Object::init(CreateType type, const AttrContainer* source)
{
    Base::init(type, source);
    if (const auto* original = dynamicCast<Object>(source))
        m_manipulatorSupport = original->m_manipulatorSupport.load();
}

SmartPtr<Object> Object::duplicateAll(CreateType type) const
{
    // The children are copied recursively from a snapshot and attached in one call, which keeps
    // their order. The copy itself is returned without a parent.
    BlockUpdateObservers copies;
    auto copy = duplicateOf(*this, type);
    ObjectList children = getChildren();
    for (auto& child : children)
        child = child->duplicateAll(type);
    copy->addChildren(children);
    return copy;
}

ExecReturn Object::changedNotify(const Notification& change)
{
    // Changes of other containers are left alone; only what is written into this object counts as
    // a request to it.
    if (change.container != this)
        return ExecReturn::Ignored;
    if (change.action == Message::Remove)
        leave();
    else if (change.token == ActionAttr && change.action == Message::MoveTo)
        moveByRequest(change.sentValue<String>());
    else if (change.action == Message::ToggleScan)
        // Which scans are shown is up to each view.
        send(Message::ToggleScan, {.who = change.who});
    else if (RootObject* root = change.action == Message::Selected && isPartOfMainTree() ? findRoot() : nullptr)
        root->setSelection({this}, change.who);
    else
        return ExecReturn::Ignored;
    return ExecReturn::Done;
}

void Object::leave()
{
    SmartPtr<Object> aspect;
    {
        AllocMain lock;
        if (AttrContainer* host = m_host) {
            // The host may hold this object in more than one field, so the loop goes on after a
            // hit.
            for (Token token = 0; token < host->getNumFields(); ++token) {
                if (host->getField(token) == this)
                    host->setField(token, nullptr);
            }
        }
    }
    if (const auto parent = retainParent())
        parent->rmChild(this);

    // The aspect takes along the copies that the parent's nodes did not reach.
    {
        AllocMain lock;
        // The aspect is taken out under the lock but removed after it, and a second call finds
        // null and does nothing.
        std::swap(aspect, m_aspect);
    }
    if (aspect)
        aspect->remove();
}

SmartPtr<Object> Object::retainParent() const
{
    // A parent that is being destroyed must take this same lock in forgetParent, so while it is
    // held, m_parent points to memory that still exists or is null.
    std::scoped_lock lock(m_parentLock);
    return SmartPtr<Object>::ifAlive(m_parent);
}

void Object::forgetParent()
{
    std::scoped_lock lock(m_parentLock);
    m_parent = nullptr;
}

size_t Object::getNumChildren() const
{
    std::scoped_lock lock(m_lock);
    return m_children.size();
}

SmartPtr<Object> Object::getChild(size_t position) const
{
    std::scoped_lock lock(m_lock);
    return position < m_children.size() ? m_children[position] : nullptr;
}

ObjectList Object::getChildren() const
{
    // Returns a copy with references: callers can loop over it without the lock while the tree
    // changes, and may then meet children that have already left.
    std::scoped_lock lock(m_lock);
    return m_children;
}

SmartPtr<Object> Object::findChild(const String& name) const
{
    for (const auto& child : getChildren()) {
        if (child->getName() == name)
            return child;
    }
    return nullptr;
}

size_t Object::addChildren(const ObjectList& children)
{
    ObjectList added;
    for (const auto& child : children) {
        // Null, the object itself, unsuitable kinds and the object's own ancestors are passed
        // over; an ancestor as a child would close a loop that the climbing methods never leave.
        if (!child || child == this || !isMatchingChild(child) || isDescendandOf(child))
            continue;
        // This also applies when the old parent is this object, so adding an existing child again
        // moves it to the end.
        if (const auto oldParent = child->retainParent())
            oldParent->rmChild(child);
        added.push_back(child);
    }
    {
        AllocMain modelLock;
        std::scoped_lock lock(m_lock);
        // The test drops a child that is listed twice, or that another thread has just taken.
        std::erase_if(added, [this](const auto& child) {
            // Must be reset for every child, since a failed exchange writes the parent it found
            // into it. For a child listed twice, the first exchange sets the parent and the second
            // finds it set, so that entry is erased.
            Object* none = nullptr;
            return !child->m_parent.compare_exchange_strong(none, this);
        });
        m_children.insert(m_children.end(), added.begin(), added.end());
    }
    if (added.empty())
        return 0;

    if (std::ranges::any_of(added, &Object::isPersistent))
        markModifiedBelow();
    // Messages go out after the locks are released, and a subtree that belongs to neither a model
    // nor a scene is attached without Joined.
    if (findRoot() || isIn3Tree()) {
        for (const auto& child : added)
            child->announceToSubtree(Message::Joined);
    }
    if (announcesChildren())
        send(Message::ChildrenAdded);
    return added.size();
}

bool Object::rmChild(Object* child)
{
    if (!child || child->m_parent != this)
        return false;

    // The erased entry may hold the last reference, yet the child is still used below.
    const SmartPtr<Object> keepAlive = child;
    {
        AllocMain modelLock;
        // Set before the announcement, so that receivers of Leaving can already learn from
        // isLeaving that the object is on its way out.
        child->m_leaving = true;
    }
    {
        const OnScopeExit hasLeft([child] { child->m_leaving = false; });
        // Sent while the child is still attached, so receivers can still find its root and path.
        if (findRoot() || isIn3Tree())
            child->announceToSubtree(Message::Leaving);
        AllocMain modelLock;
        std::unique_lock lock(m_lock);
        const auto entry = std::ranges::find(m_children, child, &SmartPtr<Object>::get);
        // The list was not locked during the announcement, so another thread may have removed the
        // child by now; that thread then reports the removal.
        if (entry == m_children.end())
            return false;
        m_children.erase(entry);
        lock.unlock();
        child->forgetParent();
    }
    if (child->isPersistent())
        markModifiedBelow();
    if (announcesChildren())
        send(Message::ChildrenRemoved);
    return true;
}

size_t Object::rmChildren(const ObjectList& children)
{
    // Serves twice: first it drops duplicates from the request, then it shows which children this
    // call really took. If A, B and C are to leave and another thread has taken B, the set ends as
    // {B}, and the result is 2.
    std::unordered_set<const Object*> notYetTaken;
    ObjectList leaving;
    for (const auto& child : children) {
        if (child && child->m_parent == this && notYetTaken.insert(child).second)
            leaving.push_back(child);
    }
    if (leaving.empty())
        return 0;

    {
        AllocMain modelLock;
        for (const auto& child : leaving)
            child->m_leaving = true;
    }
    ObjectList removed;
    {
        // Declared before the locks in this block, so the flags are cleared after the locks are
        // released and the parents forgotten, on the early exits too.
        const OnScopeExit haveLeft([&leaving] {
            for (const auto& child : leaving)
                child->m_leaving = false;
        });
        if (findRoot() || isIn3Tree()) {
            for (const auto& child : leaving)
                child->announceToSubtree(Message::Leaving);
        }
        AllocMain modelLock;
        std::unique_lock lock(m_lock);
        std::erase_if(m_children, [&](const auto& child) { return notYetTaken.erase(child) > 0; });
        lock.unlock();
        // What is left in it had already gone, taken by another thread meanwhile.
        std::ranges::copy_if(leaving, std::back_inserter(removed),
                             [&](const auto& child) { return !notYetTaken.contains(child); });
        for (const auto& child : removed)
            child->forgetParent();
    }
    if (removed.empty())
        return 0;

    if (std::ranges::any_of(removed, &Object::isPersistent))
        markModifiedBelow();
    if (announcesChildren())
        send(Message::ChildrenRemoved);
    return removed.size();
}

void Object::announceToSubtree(Message message)
{
    RootObject* root = message == Message::Leaving && isPartOfMainTree() ? findRoot() : nullptr;
    // The selection lets go of the subtree before its objects hear that they are leaving.
    if (root)
        root->deselectSubtree(this);
    for (const auto& object : collect())
        object->send(message);
}

void Object::addHost(AttrContainer* host)
{
    AttrContainer* none = nullptr;
    // The first host stays: the exchange fails if one is already entered.
    m_host.compare_exchange_strong(none, host);
}

bool Object::rmHost(AttrContainer* host)
{
    // Clears the entry only for the host that is recorded. Null is refused first, because the
    // exchange would otherwise succeed on an object without a host.
    return host && m_host.compare_exchange_strong(host, nullptr);
}

RootObject* Object::findRoot() const
{
    // An object that is itself a root is its own answer. The result carries no reference, and it
    // is null in a tree without a root.
    if (const auto* root = dynamicCast<RootObject>(this))
        return const_cast<RootObject*>(root);
    const auto parent = retainParent();
    return parent ? parent->findRoot() : nullptr;
}

bool Object::isDescendandOf(const Object* ancestor) const
{
    const auto parent = retainParent();
    // An object is not its own descendant, which is why addChildren tests for itself separately.
    return parent && (parent == ancestor || parent->isDescendandOf(ancestor));
}

bool Object::isLeaving() const
{
    const auto parent = retainParent();
    // True as well when an ancestor is leaving. Without a parent it is false, whatever the flag
    // says.
    return parent && (m_leaving || parent->isLeaving());
}

bool Object::isPartOfMainTree() const
{
    if (isA<RootObject>(this))
        return true;
    // The climb ends at a Views object, so what lies below one is outside the main tree even
    // though findRoot still reaches the root.
    const auto parent = isA<Views>(this) ? nullptr : retainParent();
    return parent && parent->isPartOfMainTree();
}

bool Object::isShownByUser() const
{
    const AttrDefinition<bool>* visibility = visibilitySwitch();
    return visibility ? get(*visibility) : !m_hiddenByUser;
}

void Object::setShownByUser(bool shown)
{
    if (shown == isShownByUser())
        return;
    // Kinds with a visibility attribute keep the state there, and m_hiddenByUser is not read for
    // them.
    if (const AttrDefinition<bool>* visibility = visibilitySwitch())
        return void(set(*visibility, shown));
    m_hiddenByUser = !shown;
    markModified();
}

void Object::markModified()
{
    if (const auto parent = isPersistent() ? retainParent() : nullptr)
        parent->markModifiedBelow();
}

String Object::inqObjPath() const
{
    const auto parent = retainParent();
    if (!parent)
        return "/";
    // The topmost object adds no name, so B below A below the root gives "/A/B". The empty string
    // for a parent at the top avoids a double slash.
    return (parent->m_parent ? parent->inqObjPath() : String()) + "/" + getName();
}

String Object::getDisplayName() const
{
    const String name = getName();
    return name.isEmpty() ? kindInWords(*getClassType()) : name;
}

namespace {

/// Markers belong to the fitting library, which this one knows only by the name of their class.
bool isMarker(const Object& object)
{
    // Null if no such class is registered; then nothing counts as a marker.
    const YxClass* const marker = YxClass::find("ObjectMarker");
    return marker && object.getClassType()->isDerivedFrom(marker);
}

} // namespace

bool hasRowInTree(const Object& object)
{
    // The views and the fits behind fitted objects are the program's own, which the user meets only through others.
    return !isA<Views>(&object) && !isA<ObjectFit>(&object);
}

String quotedName(const Object& object)
{
    const String name = object.getDisplayName();
    const String quoted = "\"" + name + "\"";
    const auto parent = object.retainParent();
    if (!parent)
        return quoted;
    size_t place = 0;
    size_t namesakes = 0;
    for (const auto& sibling : parent->getChildren()) {
        // Taken before the object itself is counted, so the second of three namesakes gets place
        // 2. The result reads "Wall" (2 of 3 in "Models"), and the parent's name is numbered in
        // the same way if it needs to be.
        if (sibling.get() == &object)
            place = namesakes + 1;
        // A marker bears the name of the object that it marks, and is no second object of that name.
        if (hasRowInTree(*sibling) && isMarker(*sibling) == isMarker(object) && sibling->getDisplayName() == name)
            ++namesakes;
    }
    // The place stays 0 if the object has left its parent since the parent was fetched.
    if (namesakes < 2 || place == 0)
        return quoted;
    return quoted + String::printf(" (%zu of %zu in ", place, namesakes) + quotedName(*parent) + ")";
}

Json::Value Object::toJson() const
{
    Json::Value json(Json::objectValue);
    json["Class"] = std::string(getClassType()->getName());
    json["Uuid"] = getUuid().str().utf8();
    json["Name"] = getName().utf8();
    for (const auto& attribute : getAttributeList()) {
        const std::string name = attribute->getName().utf8();
        // The first value under a name stays, so an attribute called "Name" cannot replace the
        // object's own entry.
        if (!json.isMember(name))
            json[name] = attribute->getValueString().utf8();
    }
    return json;
}

int Object::structureVisitor(ObjectVisitor& visitor, Walk walk)
{
    const unsigned level = visitor.currentLevel;
    const bool visited = level >= visitor.firstLevel;
    // A result other than Continue keeps the walk out of this object's children. Unless it
    // contains Stop, the siblings are still visited, because only that bit is returned to the
    // parent.
    int result = visited && walk != Walk::PostOrder ? visitor.visit(this) : Visit::Continue;

    if (result == Visit::Continue && level < visitor.maxLevel) {
        visitor.currentLevel = level + 1;
        // Siblings share the visitor, so the level has to be put back on every way out of the
        // block.
        const OnScopeExit restoreLevel([&] { visitor.currentLevel = level; });
        for (const auto& child : getChildren()) {
            if ((result = child->structureVisitor(visitor, walk)))
                break;
        }
    }

    // In this mode the closing call comes even after a stop, so it pairs with each visit; in
    // post-order a stop below skips the object.
    if (visited && walk == Walk::PreAndDone)
        result |= visitor.visitDone(this);
    else if (visited && walk == Walk::PostOrder && !result)
        result = visitor.visit(this);
    return result & Visit::Stop;
}

int Object::parentVisitor(ObjectVisitor& visitor)
{
    int result = Visit::Continue;
    unsigned level = 0;
    for (SmartPtr<Object> object = this; object && !result && level <= visitor.maxLevel;
         object = object->retainParent()) {
        visitor.currentLevel = level;
        // Level 0 is the object itself, so a firstLevel of 1 starts with the parent. Unlike in
        // structureVisitor, a result other than Continue ends the walk here.
        if (level++ >= visitor.firstLevel)
            result = visitor.visit(object);
    }
    visitor.currentLevel = 0;
    return result & Visit::Stop;
}

ObjectList Object::collectClass(const YxClass* type, unsigned firstLevel, unsigned maxLevel)
{
    ClassCollector collector(type, firstLevel, maxLevel);
    structureVisitor(collector);
    // Moved explicitly, since a member of a local object would otherwise be copied.
    return std::move(collector.found);
}

unsigned Object::getNumLevelsBelow() const
{
    // Without recursion, which a tree of any depth could take beyond the stack.
    unsigned deepest = 0;
    std::vector<std::pair<const Object*, unsigned>> open{{this, 0}};
    while (!open.empty()) {
        const auto [object, level] = open.back();
        open.pop_back();
        // A leaf gives 0; an object with a child and a grandchild gives 2.
        deepest = std::max(deepest, level);
        for (const auto& child : object->getChildren())
            open.emplace_back(child.get(), level + 1);
    }
    return deepest;
}

std::optional<Mat4d<double>> Object::getDTrafoIn() const
{
    const auto out = getDTrafoOut();
    return out ? std::optional(out->inverted()) : std::nullopt;
}

void Object::adjustGlobalParamsToTrafo(const Mat4d<double>& trafo)
{
    // The object's own transformation is applied first, then the given one. An object without a
    // transformation is left unchanged here.
    if (const auto out = getDTrafoOut())
        setDTrafoOut(*out * trafo);
}

void adjustToKeepGlobalCoord(Object& copy, const Object* parent)
{
    if (!parent)
        return;
    // Covers everything from the parent up to, but without, the root. If that is a shift of 100
    // along x, a copy placed at 5 below the parent is moved to 105.
    const Mat4d<double> placement = parent->calcTrafoTo(parent->findRoot());
    if (!placement.isIdentity())
        copy.adjustGlobalParamsToTrafo(placement);
}

const Object* Object::getFirstCommonParent(const Object* other) const
{
    // Climbs from the other object until it meets this one or an ancestor of it. The result can be
    // either object itself, and is null for separate trees or a null argument.
    while (other && other != this && !isDescendandOf(other))
        other = other->m_parent;
    return other;
}

void Object::updateLayerToLocation()
{
    for (const Object* above = getParent(); above; above = above->getParent()) {
        // The nearest ancestor with a layer decides; if none has one, the object keeps its own.
        if (const int layer = above->getLayer(); layer != NoLayer) {
            if (layer != getLayer())
                setLayer(layer);
            return;
        }
    }
}

Mat4d<double> Object::calcTrafoTo(const Object* target) const
{
    // Meeting at the common ancestor keeps a map-sized offset above it from eating the precision.
    const Object* common = getFirstCommonParent(target);
    // With this object shifted by 5 and the target by 3 below the same parent, the result is a
    // shift of 2, and the parent's own offset never enters. Without a common ancestor both sides
    // are gathered up to the top.
    const Mat4d<double> up = gatherTrafoOut(this, common);
    return common == target ? up : up * gatherTrafoOut(target, common).inverted();
}

void Object::set3dAspect(Object* aspect)
{
    // A first aspect stays at the head and later ones become its children; null drops the
    // reference to the head.
    if (aspect && m_aspect && aspect != m_aspect)
        m_aspect->addChild(aspect);
    else
        m_aspect = aspect;
}

Object* Object::create3dAspect(VisibilityManager* manager)
{
    // Goes from the object's own class towards its bases, so the most derived registration wins.
    for (const YxClass* type = getClassType(); type; type = type->getParent()) {
        if (const auto constructor = get3dAspectConstructor(type))
            return constructor->createFrom(this, manager);
    }
    return nullptr;
}

void Object::set3dAspectConstructor(const YxClass* type, SmartPtr<_3DObjectConstructor> constructor)
{
    std::scoped_lock lock(aspectConstructors().mutex);
    // The replaced constructor leaves with the parameter, after the mutex is released. Registering
    // null makes the lookup go on to the base class.
    std::swap(aspectConstructors().byClass[type], constructor);
}

SmartPtr<_3DObjectConstructor> Object::get3dAspectConstructor(const YxClass* type)
{
    std::scoped_lock lock(aspectConstructors().mutex);
    const auto entry = aspectConstructors().byClass.find(type);
    return entry == aspectConstructors().byClass.end() ? nullptr : entry->second;
}

Uuid Object::getManipulatorID() const
{
    // The identifier is copied under the lock, so a reader cannot see one that is half written.
    std::scoped_lock lock(m_lock);
    return m_manipulatorId;
}

void Object::setManipulatorID(const Uuid& id)
{
    std::scoped_lock lock(m_lock);
    m_manipulatorId = id;
}

} // namespace Yx
