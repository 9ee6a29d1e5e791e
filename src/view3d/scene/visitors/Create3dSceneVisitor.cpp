/*
 * Builds a view's scene by walking the data model and hanging shared copies of the objects' 3D
 * aspects below a start node. `visit` first rejects what the mode or the view hides, then cuts the
 * parent stack to the current depth, finds or creates the aspect, and lets `mirror` add the copy
 * and push the parent for the next level. An object without an aspect pushes its parent again, so
 * the stack keeps one entry per level. The derived visitors filter objects before this step or
 * adjust the node after it.
 */
#include "view3d/scene/visitors/Create3dSceneVisitor.h"

#include "model/AllocMain.h"
#include "model/BaseViewer.h"
#include "model/ClippingBox.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "points/scan/PtReference.h"
#include "points/scan/PtSetObject.h"
#include "points/scan/Registration.h"
#include "view3d/scene/_3DataContainer.h"
#include "view3d/scene/_3Root.h"
#include "view3d/scene/_3ScanNode.h"

namespace Yx3d {
namespace {

using Yx::ObjName;

bool isScanOrScanFolder(const Yx::Object* object)
{
    return isA<Yx::PtSetObject>(object) || isA<Yx::PtSetFolder>(object);
}

SmartPtr<Yx::PtSetObject> scanOf(const Yx::PtReference* reference)
{
    const auto points = reference ? reference->getPointSet() : nullptr;
    return points ? points->getContainer() : nullptr;
}

void setOnlyReference(_3Object& node, Yx::PtReference* reference)
{
    node.rmAllRefObjects();
    node.addRefObject(reference);
}

SmartPtr<_3Object> copyForView(const _3Object& prototype)
{
    const auto copy = Yx::duplicateOf(prototype, CreateType::Shared);
    copy->setVisible(true);
    copy->setInMainTree(false);
    return copy;
}

/// What the user hid stays hidden in a new view of the model; a quick view shows its own scan all the same.
bool isKeptHidden(const Yx::Object& object, const _3Object& node)
{
    if (object.isShownByUser())
        return false;
    // The root is looked up from the node, so the node must already hang in the tree, as it does
    // after `mirror`. Without a root or a viewer the user's choice holds.
    const _3Root* root = node.find3Root();
    const Yx::BaseViewer* viewer = root ? root->findBaseViewer() : nullptr;
    return !(viewer && viewer->isQuickView());
}

bool isStandardFolder(ObjName name)
{
    using enum ObjName;
    return name == Documentation || name == ClippingBoxes || name == LayoutPlans || name == References || name == Maps;
}

} // namespace

Create3dSceneVisitor::Create3dSceneVisitor(_3Object* start, Yx::VisibilityManager* manager, unsigned firstLevel,
                                           unsigned maxLevel)
    : GeneralVisitor(firstLevel, maxLevel), m_parentStack{start}, m_visibilityManager(manager)
{}

void Create3dSceneVisitor::setupMode(bool createPointSets, bool createAll, bool includeSpecialFolders,
                                     bool createClippingBoxes)
{
    m_createPointSets = createPointSets;
    m_createAll = createAll;
    m_includeSpecialFolders = includeSpecialFolders;
    m_createClippingBoxes = createClippingBoxes;
}

int Create3dSceneVisitor::visit(Yx::Object* object)
{
    Yx::AllocMain lock;
    if (isA<Yx::Views>(object) || isExcludedByMode(*object))
        return Visit::SkipChildren;
    // The start is pushed a second time to stand for the scan's level. At level 0 the stack
    // becomes start, start, and at level 1 the back is still the start.
    if (const auto start = m_parentStack.front(); isA<_3ScanNode>(start) && isA<Yx::PtSetObject>(object)) {
        // The scan has its node already; only its objects are wanted.
        m_parentStack.push_back(start);
        return Visit::Continue;
    }
    if (isHiddenByView(*object))
        return Visit::SkipChildren;

    // Has to come before `currentParent`, which could otherwise be a node left over from an
    // earlier sibling's subtree.
    leaveFinishedLevels();
    const auto aspect = currentParent() ? inqAspect(*object, lock) : nullptr;
    if (!aspect)
        return passOver();
    const auto node = mirror(*object, *aspect);
    if (const auto scanNode = dynamicCast<_3ScanNode>(node))
        setupScanNode(*scanNode, *object, lock);
    if (isKeptHidden(*object, *node))
        node->setVisible(false);
    return Visit::Continue;
}

SmartPtr<_3Object> Create3dSceneVisitor::geometryOf(const _3Object& aspect, const Yx::Object& object)
{
    const bool isShape = isA<Yx::Object3d>(&object) && !isA<Yx::Transform>(&object);
    return isShape ? dynamicCast<_3Object>(aspect.getChild(0)) : nullptr;
}

int Create3dSceneVisitor::passOver()
{
    // Called here as well, since derived visitors can come here without the base `visit`; a second
    // call changes nothing. With a stack of start, A at level 1, A is pushed again and takes the
    // children at level 2.
    leaveFinishedLevels();
    m_parentStack.emplace_back(currentParent());
    return Visit::Continue;
}

void Create3dSceneVisitor::leaveFinishedLevels()
{
    // Keeps the start and one entry for each level above the current one. With a first level of 0,
    // an object at level 2 leaves three: the start and the entries of levels 0 and 1. The minimum
    // keeps `resize` from padding the stack with nulls.
    m_parentStack.resize(std::min<size_t>(m_parentStack.size(), currentLevel - firstLevel + 1));
}

bool Create3dSceneVisitor::isExcludedByMode(Yx::Object& object) const
{
    // Below the first level, an object inside a special folder needs no test, because the folder
    // itself has been skipped with its children. Only a walk that starts inside one has to look
    // upwards.
    if (const Yx::RootObject* root = m_includeSpecialFolders ? nullptr : object.findRoot()) {
        if (root->isSpecialFolder(&object) ||
            (currentLevel == firstLevel && root->isDescendandOfSpecialFolder(&object)))
            return true;
    }
    return (!m_createPointSets && isA<Yx::PtSetObject>(&object)) ||
           (!m_createClippingBoxes && isA<Yx::ClippingBox>(&object)) ||
           (!m_createAll && !isScanOrScanFolder(&object) && !belongsToShownScans(object));
}

/// It lies in a scan that is being built, or among the references of such a group of scans.
bool Create3dSceneVisitor::belongsToShownScans(Yx::Object& object) const
{
    if (m_createPointSets && isOnParentStack(object.findUpwards<Yx::PtSetObject>()))
        return true;
    if (m_visibilityManager && !m_visibilityManager->referencesVisible())
        return false;

    // The folder itself is built when its parent has a node on the stack; what lies in it, only
    // when the folder has one.
    const auto references = Yx::RegistrationFolderInterface::getNextParentFolder(object).findReferenceFolder();
    if (references == &object)
        return isOnParentStack(object.getParent());
    return references && object.isDescendandOf(references) && isOnParentStack(references);
}

bool Create3dSceneVisitor::isOnParentStack(const Yx::Object* object) const
{
    // Levels that were passed over hold an ancestor's node again, so the passed object itself is
    // not found here.
    const auto mirrorsIt = [object](const _3Object* node) {
        return node && node->getCorrespondingYXObject() == object;
    };
    return object && std::ranges::any_of(m_parentStack, mirrorsIt);
}

bool Create3dSceneVisitor::isHiddenByView(const Yx::Object& object) const
{
    if (!m_visibilityManager)
        return false;
    const ObjName name = isA<Yx::Transform>(&object) ? Yx::ObjNames::token(object.getName()) : ObjName::None;
    const auto* scan = dynamicCast<Yx::PtSetObject>(object.getParent());
    return (name == ObjName::References && !m_visibilityManager->referencesVisible()) ||
           (name == ObjName::Models && !m_visibilityManager->modelsVisible()) ||
           (scan && m_visibilityManager->whenLoaded() && !scan->isLoaded());
}

SmartPtr<_3Object> Create3dSceneVisitor::inqAspect(Yx::Object& object, Yx::AllocMain& lock) const
{
    if (auto* aspect = dynamicCast<_3Object>(object.get3dAspect()))
        return aspect;

    // The lock is given up while the aspect is made, so the model can change in between.
    const Yx::ReleaseAllocMain unlocked(lock);
    const SmartPtr<_3Object> aspect = dynamicCast<_3Object>(object.create3dAspect(m_visibilityManager));
    if (aspect)
        aspect->setName(object.getName());
    return aspect;
}

void Create3dSceneVisitor::assignLayer(const Yx::Object& object, _3Object& outer, _3Object* inner)
{
    outer.setLayer(object.getLayer());
    if (inner)
        inner->setLayer(object.getLayer());
}

/// Returns the object's node.
SmartPtr<_3Object> Create3dSceneVisitor::mirror(Yx::Object& object, _3Object& aspect)
{
    if (_3DataContainer* data = aspect.data(); data && aspect.isInMainTree())
        aspect.attr(Yx::Object::ActionAttr).addObserver(data);

    const auto node = copyForView(aspect);
    node->setCorrespondingYXObject(&object);
    node->setName(object.getName());
    // `visit` calls this only with a parent, so it is not tested here. The name and the link to
    // the model object are in place before the node joins the tree.
    currentParent()->addChild(node);

    const auto geometry = geometryOf(aspect, object);
    const auto inner = geometry ? copyForView(*geometry) : nullptr;
    if (inner)
        node->addChild(inner);
    // One entry is pushed even when two nodes were added, because the stack counts levels of the
    // model.
    m_parentStack.push_back(inner ? inner : node);

    assignLayer(object, *node, inner);
    // The prototype hears of later changes of layer, and tells its copies.
    if (&aspect != &object)
        object.attr(Yx::Object::LayerAttr).addObserver(geometry ? geometry.get() : &aspect);
    object.attr(Yx::Object::NameAttr).addObserver(node);
    object.attr(Yx::Object::ActionAttr).addObserver(node, Yx::Priority::Late);
    return node;
}

void Create3dSceneVisitor::setupScanNode(_3ScanNode& node, Yx::Object& object, Yx::AllocMain& lock) const
{
    SmartPtr<Yx::PtSetObject> scan = dynamicCast<Yx::PtSetObject>(&object);
    // The walked object can itself be a scan node; its scan is then reached through its first
    // reference.
    if (const auto* original = dynamicCast<_3ScanNode>(&object))
        scan = scanOf(dynamicCast<Yx::PtReference>(original->getRefObject(0)));

    if (const auto grid = scan && scan->isLoaded() ? scan->getScanDataInterf() : nullptr)
        setOnlyReference(node, Yx::PtReference::toWholeScan(*grid));

    const bool showScanner =
        scan && !scan->isSFMScan() && m_visibilityManager && m_visibilityManager->positionsVisible();
    // Set only on a difference, so that the lock is not given up for nothing.
    if (const int showPos = showScanner ? _3ScanNode::ShowScanPos : 0; node.get(_3ScanNode::ShowPos) != showPos) {
        const Yx::ReleaseAllocMain unlocked(lock);
        node.set(_3ScanNode::ShowPos, showPos);
    }
}

Create3dSceneExternalFolders::Create3dSceneExternalFolders(_3Object* start, Yx::VisibilityManager* manager,
                                                           const String& folderName)
    : Create3dSceneVisitor(start, manager), m_root(start ? start->find3Root() : nullptr)
{
    const auto hostViewer = m_root ? m_root->findBaseViewer() : nullptr;
    m_isQuickView = hostViewer && hostViewer->isQuickView();

    // Outside a quick view this stays null, so no special folder is left out and the comparison in
    // `visit` matches no object.
    const Yx::Object* shown = m_isQuickView ? m_root->getRefRootObject() : nullptr;
    const ObjName name = Yx::ObjNames::token(folderName);
    if (Yx::RootObject* modelRoot = shown ? shown->findRoot() : nullptr; modelRoot && isStandardFolder(name))
        m_specialFolder = modelRoot->getSpecialFolder(name);
}

Create3dSceneExternalFolders::~Create3dSceneExternalFolders() = default;

int Create3dSceneExternalFolders::visit(Yx::Object* object)
{
    const auto* measurement = dynamicCast<Yx::MeasureObject>(object);
    if (object == m_specialFolder || (measurement && !fitsView(*measurement)))
        return Visit::SkipChildren;
    return Create3dSceneVisitor::visit(object);
}

bool Create3dSceneExternalFolders::fitsView(const Yx::MeasureObject& measurement) const
{
    if (!m_root || (m_isQuickView && (measurement.isSpacePointMeasurement() || measurement.isMapMeasurement())))
        return false;
    if (m_isQuickView && measurement.isMultiScanPointMeasurement()) {
        const auto* scan = dynamicCast<Yx::PtSetObject>(m_root->getRefRootObject());
        return scan && std::ranges::count(measurement.getPointScans(), scan->getUuid()) > 0;
    }
    const auto isShown = [this](const Yx::Object* object) { return m_root->lookupMatchToObject(object) != nullptr; };
    // The measured objects must already have their nodes in this view, so what is built before the
    // measurements decides the result. An empty list passes, since `all_of` is then true.
    return !measurement.isObjectMeasurement() || std::ranges::all_of(measurement.getMeasuredObjects(), isShown);
}

CreateQuickviewExternalScansSceneVisitor::CreateQuickviewExternalScansSceneVisitor(_3Object* start,
                                                                                   Yx::VisibilityManager* manager,
                                                                                   const Yx::PtSetObject* scan)
    : Create3dSceneVisitor(start, manager), m_excludedScan(scan)
{
    if (!scan)
        return;
    // A null folder in the set would allow nothing, as `filterObject` stops climbing before it
    // would look up null.
    if (Yx::RootObject* modelRoot = scan->findRoot())
        m_allowedFolders.insert(modelRoot->getSpecialFolder(ObjName::SurveyPoints));
    if (!manager || manager->referencesVisible())
        m_allowedFolders.insert(Yx::RegistrationFolderInterface::findNextParentReferenceFolder(*scan));
}

int CreateQuickviewExternalScansSceneVisitor::visit(Yx::Object* object)
{
    // The scene that is being built hangs below the folder of views.
    if (isA<Yx::Views>(object))
        return Visit::SkipChildren;
    // A rejected object is passed over, not skipped: the walk goes on below it, and scans deeper
    // down can still get nodes under the nearest built ancestor.
    return filterObject(object) ? Create3dSceneVisitor::visit(object) : passOver();
}

bool CreateQuickviewExternalScansSceneVisitor::filterObject(const Yx::Object* object) const
{
    if (object == m_excludedScan)
        return false;
    if (isScanOrScanFolder(object))
        return true;
    // Climbs from the object itself, so an allowed folder is accepted along with what lies in it.
    while (object && !m_allowedFolders.contains(object))
        object = object->getParent();
    return object != nullptr;
}

Create3dPtReferenceVisitor::Create3dPtReferenceVisitor(_3Object* start, Yx::VisibilityManager* manager,
                                                       Yx::PtReference* reference)
    : Create3dSceneVisitor(start, manager), m_reference(reference)
{}

Create3dPtReferenceVisitor::~Create3dPtReferenceVisitor() = default;

int Create3dPtReferenceVisitor::visit(Yx::Object* object)
{
    // The base has to run first: it builds the node and gives a loaded scan its reference to the
    // whole scan, which is replaced below.
    const int result = Create3dSceneVisitor::visit(object);
    auto* node = dynamicCast<_3ScanNode>(currentParent());
    // After a skip or a pass the current parent belongs to another object, hence the tests of the
    // result and of the scan.
    if (result == Visit::Continue && node && scanOf(m_reference) == object) {
        setOnlyReference(*node, m_reference);
        node->setRender2dSelection(true);
    }
    return result;
}

} // namespace Yx3d
