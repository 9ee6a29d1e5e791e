#pragma once

#include "base/GeneralVisitor.h"
#include "base/Uuid.h"
#include "model/AttrContainer.h"

#include <optional>

namespace Json {
class Value;
}

namespace Yx {

class Object;
class RootObject;
class VisibilityManager;

template <class T>
using MutableObjectList = std::vector<SmartPtr<T>>;
using ObjectList = MutableObjectList<Object>;
using SelectionList = ObjectList;
using ObjectVisitor = GeneralVisitor<Object*>;

inline constexpr int NoLayer = -1;

/// Which manipulations an object allows.
namespace ManipulatorSupport {
enum : unsigned { None = 0, Move = 0x1, Rotate = 0x10, Scale = 0x100, ScaleProportional = 0x1000 };
}

/// Builds the 3D aspect of the objects of one class. Takes the model lock itself.
class _3DObjectConstructor : public BaseNode {
    KW_CLASS(_3DObjectConstructor, BaseNode)
public:
    /// Makes the node, hands it to the object's `set3dAspect` and returns the aspect; null when it builds none.
    virtual Object* createFrom(Object* object, VisibilityManager* manager) = 0;
};

/// A node of the model's tree, or of a view's.
///
/// Changes of the tree take the model lock and are announced after they have given it back, so a caller without a
/// lock sees every view follow at once. Parent and children can be read on any thread; a walk that must see one
/// consistent tree holds the model lock, or the scene lock for a view's tree.
class Object : public AttrContainer {
    KW_CLASS(Object, AttrContainer)
public:
    static constexpr AttrDefinition<String> ActionAttr{1, "Action", {}, AttrRole::Action};
    static constexpr AttrDefinition<String> MessageAttr{2, "Message", {}, AttrRole::Message};
    static constexpr AttrDefinition<int> LayerAttr{3, "Layer", NoLayer};
    YX_ATTRIBUTES(ActionAttr, MessageAttr, LayerAttr)

    Object();
    ~Object() override;
    void init(CreateType type, const AttrContainer* source) override;
    /// A copy with copies of all descendants.
    SmartPtr<Object> duplicateAll(CreateType type) const;

    /// Writes a word into the action attribute, or the message attribute.
    void request(Message action, const Sender& sender = {}) { set(ActionAttr, AttrStrings::key(action), sender); }
    void send(Message message, const Sender& sender = {}) { set(MessageAttr, AttrStrings::key(message), sender); }
    /// Carries out what stands in the object's own action attribute: Message::Remove, and Message::Selected, which
    /// makes it the model's selection.
    ExecReturn changedNotify(const Notification& change) override;

    // The tree

    Object* getParent() const { return m_parent; }
    /// The same for a caller that cannot rule out that another thread is destroying the parent.
    SmartPtr<Object> retainParent() const;
    size_t getNumChildren() const;
    /// Null past the end.
    SmartPtr<Object> getChild(size_t position) const;
    /// A snapshot, which stays good while the tree changes.
    ObjectList getChildren() const;
    SmartPtr<Object> findChild(const String& name) const;

    /// Takes the child from its old parent. In a model or a scene, its whole subtree gets Message::Joined; this
    /// object then sends Message::ChildrenAdded. False for null, a child that does not fit, or an ancestor.
    bool addChild(SmartPtr<Object> child) { return addChildren({std::move(child)}) == 1; }
    /// The same with one message for all. Returns how many were added.
    size_t addChildren(const ObjectList& children);
    /// Sends Message::Leaving to the subtree, detaches it and sends Message::ChildrenRemoved. False for a non-child.
    virtual bool rmChild(Object* child);
    /// The same with one message for all, and in one pass over the child list. Returns how many were removed.
    virtual size_t rmChildren(const ObjectList& children);
    /// Asks the object to leave its parent, or the field that holds it. Its observers hear of it afterwards.
    void remove(Observer* who = nullptr) { request(Message::Remove, {.who = who}); }
    virtual bool isMatchingChild(const Object* child) const { return child != nullptr; }
    /// What Message::MoveTo does: moves this object below `target` if that takes it. With `keepPlace`, it then
    /// gets `adjustToKeepGlobalCoord`. A refusal adds an exception to the model's root, and false is returned.
    bool moveTo(Object* target, bool keepPlace);
    /// The object that a path of `inqObjPath` names in the tree that this object is in; null for none. Names need
    /// not be unique: of several matches, the one with the most ancestors in common with this object counts.
    SmartPtr<Object> resolveObjPath(const String& path) const;
    /// Every object that a path of `inqObjPath` names in the tree that this object is in, in the order of the tree;
    /// none for the empty path and for "/", which name the top.
    ObjectList resolveObjPaths(const String& path) const;
    /// Called after a Message::MoveTo that asked for it, with the parent that the object had before, so that it can
    /// keep its place in the world. By default the object gets `adjustGlobalParamsToTrafo` with the change from the old
    /// parent's frame to the new one. Under the model lock.
    virtual void adjustToKeepGlobalCoord(const Object* previousParent);

    /// The container that holds this object in a field.
    AttrContainer* getHostContainer() const { return m_host; }
    void addHost(AttrContainer* host) override;
    bool rmHost(AttrContainer* host) override;

    RootObject* findRoot() const;
    /// False for the object itself.
    bool isDescendandOf(const Object* ancestor) const;
    /// Message::Leaving has gone out for it or an ancestor, or is about to, but it is still attached. Whoever finds
    /// objects in the tree and relies on that message to drop them skips these, under the model lock.
    bool isLeaving() const;
    /// Below a model's root, and not in a view.
    bool isPartOfMainTree() const;
    virtual bool isIn3Tree() const { return false; }
    /// False for what is not saved with the model.
    virtual bool isPersistent() const { return true; }
    void markModified() override;
    /// A child came or went, or a descendant's saved state changed. By default the same as a change of its own.
    virtual void markModifiedBelow() { markModified(); }

    /// The names from below the top down to this object, each after a slash.
    String inqObjPath() const;
    virtual String getDisplayName() const;
    /// "Class", "Uuid", "Name", then each attribute by its name, as text.
    Json::Value toJson() const;

    // Walks. They return the visitor's Visit::Stop bit, or 0.

    /// This object, then its descendants, depth first.
    int structureVisitor(ObjectVisitor& visitor, Walk walk = Walk::PreOrder);
    /// This object, then its ancestors, until a visit returns anything but 0.
    int parentVisitor(ObjectVisitor& visitor);

    /// Every T from this object (level 0) down, depth first.
    template <class T = Object>
    MutableObjectList<T> collect(unsigned firstLevel = 0, unsigned maxLevel = AllLevels)
    {
        MutableObjectList<T> found;
        for (const auto& object : collectClass(T::Class(), firstLevel, maxLevel))
            found.emplace_back(static_cast<T*>(object.get()));
        return found;
    }
    /// How many levels of descendants lie below this object: 0 for one without children.
    unsigned getNumLevelsBelow() const;
    /// The nearest T among this object and its ancestors.
    template <class T>
    T* findUpwards() const
    {
        auto* object = const_cast<Object*>(this);
        while (object && !isA<T>(object))
            object = object->getParent();
        return static_cast<T*>(object);
    }

    // Placement

    /// From this object's frame to its parent's, and back; nothing for an object that places nothing.
    virtual std::optional<Mat4d<double>> getDTrafoOut() const { return {}; }
    virtual std::optional<Mat4d<double>> getDTrafoIn() const;
    virtual void setDTrafoOut(const Mat4d<double>&, const Sender& = {}) {}
    /// Moves the object by `trafo`, given in its parent's frame.
    virtual void adjustGlobalParamsToTrafo(const Mat4d<double>& trafo);
    /// From this object's own frame to that of `target`. Null means global, the root's transformation included.
    Mat4d<double> calcTrafoTo(const Object* target) const;
    const Object* getFirstCommonParent(const Object* other) const;

    // The 3D aspect: the prototype node of which every view shows a copy. Under the model lock.

    virtual Object* get3dAspect() const { return m_aspect; }
    /// Null clears it. A second node goes below the first.
    virtual void set3dAspect(Object* aspect);
    /// Calls the constructor of the most derived class that has one.
    Object* create3dAspect(VisibilityManager* manager);
    static void set3dAspectConstructor(const YxClass* type, SmartPtr<_3DObjectConstructor> constructor);
    static void remove3dAspectConstructor(const YxClass* type) { set3dAspectConstructor(type, nullptr); }
    static SmartPtr<_3DObjectConstructor> get3dAspectConstructor(const YxClass* type);

    int getLayer() const { return get(LayerAttr); }
    void setLayer(int layer) { set(LayerAttr, layer); }
    void setLayer(ObjName standardLayer) { setLayer(static_cast<int>(standardLayer)); }
    /// A new object takes the layer of the nearest ancestor that is on one; it stays as it is when none is.
    void updateLayerToLocation();
    /// Whether the user shows the object in the views, as the model keeps it and a save stores it: in the switch of
    /// the class where it has one, else in a record of its own that only a hidden object carries.
    bool isShownByUser() const;
    /// A change marks the model.
    void setShownByUser(bool shown);
    /// False for what a user may not remove with the generic delete.
    virtual bool isDeletableByUser() const { return true; }
    /// Whether it only marks that object, as the marker of an identified object does: selected together, the two
    /// count as that one object.
    virtual bool marks(const Object& /*object*/) const { return false; }

    /// Set on every new object. What only a view has, and is never stored, clears it.
    bool getWorkspaceFlag() const { return m_workspace; }
    void setWorkspaceFlag(bool on) { m_workspace = on; }

    const Uuid& getUuid() const { return m_uuid; }
    void setUuid(const Uuid& uuid) { m_uuid = uuid; }

    Uuid getManipulatorID() const;
    void setManipulatorID(const Uuid& id);
    void resetManipulatorID() { setManipulatorID(Uuid::NIL); }
    virtual unsigned getManipulatorSupportFlgs() const { return m_manipulatorSupport; }
    void setManipulatorSupportFlgs(unsigned flags) { m_manipulatorSupport = flags; }

    /// Adds the identity and the persistent children.
    Result writeTo(ModelOutFormat& out) const override;

protected:
    Result readRecord(ModelInFormat& in, std::string_view keyword) override;

    /// The attribute that shows the objects of this class, which its nodes follow; null where there is none.
    virtual const AttrDefinition<bool>* visibilitySwitch() const { return nullptr; }

    /// Whether changes of the child list are sent as messages.
    virtual bool announcesChildren() const { return true; }

private:
    ObjectList collectClass(const YxClass* type, unsigned firstLevel, unsigned maxLevel);
    void announceToSubtree(Message message);
    void leave();
    void forgetParent();
    Result readChild(ModelInFormat& in);
    /// Carries out Message::MoveTo. False when the path names nothing, or that object does not take this one.
    bool moveByRequest(const String& request);

    std::atomic<Object*> m_parent = nullptr;
    mutable SpinLock m_parentLock; ///< Between `retainParent` and `forgetParent`.
    std::atomic<AttrContainer*> m_host = nullptr;
    std::atomic<bool> m_leaving = false;
    mutable SpinLock m_lock; ///< Guards the children and the manipulator id.
    ObjectList m_children;
    SmartPtr<Object> m_aspect;
    Uuid m_uuid = Uuid::generate();
    /// For a class without a switch of its own.
    std::atomic<bool> m_hiddenByUser = false;
    Uuid m_manipulatorId;
    std::atomic<unsigned> m_manipulatorSupport = ManipulatorSupport::None;
    std::atomic<bool> m_workspace = true;
};

/// Prepares a parentless copy of an object that was below `parent` so that it stands where the original stood within
/// the model's root: the placement from `parent`'s frame up to the root goes into the copy's own. Work that the copy
/// puts off to the model's thread runs within a FunctorThreadSync scope.
void adjustToKeepGlobalCoord(Object& copy, const Object* parent);

} // namespace Yx
