// How the octree display follows the scans of the model.

#include "view3d/pointcloud/_3OctreeVis.h"

#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "points/scan/ScanDataRepository.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/viewer/OglViewer.h"
#include "view3d/viewer/OglViewerPointLoadContext.h"

namespace Yx3d {

using Yx::Message;
using Yx::PtSetObject;

namespace {

// Keeps the list of databases that the view draws in step with the model. Model changes arrive in
// changedNotify, which sends messages to onModelMessage and changes of a scan's database
// attributes to addOrUpdateScan. Both lead to followScan or forgetScan, which edit m_dataBaseList
// and return whether it changed. The caller then announces the change to the viewer and its loader
// through onDataBaseListChanged, so a batch of scans costs one announcement. The list and the view
// object are edited under the model lock.
constexpr Yx::Token ScanTokens[] = {PtSetObject::MessageAttr, PtSetObject::HasOwnDataBase,
                                    PtSetObject::HasProjectDataBase};

// Null while the context has no repository, so callers test the result.
SmartPtr<Yx::ScanPointOctDataBase> projectDataBase()
{
    const auto repository = Yx::ScanDataRepository::of(Yx::Models::theContext());
    return repository ? repository->getSpatialDB() : nullptr;
}

} // namespace

_3OctreeVis::_3OctreeVis()
    : m_clippingBoxCollector(make<ClippingBoxCollector>()),
      m_leafPointBudget(Yx::theApp()->get(Yx::AppInterface::LeafPointBudget)),
      m_leafPointThreshold(Yx::theApp()->get(Yx::AppInterface::LeafPointThreshold))
{}

_3OctreeVis::~_3OctreeVis() = default;

void _3OctreeVis::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    if (!source)
        setData(make<_3GeoContainer>());
}

void _3OctreeVis::setViewObject(SmartPtr<Yx::Object> object)
{
    const Yx::AllocMain lock;
    bool changed = false;
    // Must come before the list is cleared: forgetScan detaches the observers only of scans whose
    // database is still listed.
    if (m_viewObject) {
        for (const auto& scan : m_viewObject->collect<PtSetObject>())
            changed |= forgetScan(scan);
    }
    // The list is cleared whatever the loop did, as clear() stands first in the condition;
    // `changed` covers a list that the loop has already emptied.
    if (m_dataBaseList.clear() || changed)
        onDataBaseListChanged();
    m_viewObject = std::move(object);
    if (!m_viewObject)
        return;

    m_clippingBoxCollector->setSubtreeRoot(m_viewObject);
    if (Yx::RootObject* root = m_viewObject->findRoot()) {
        m_clippingBoxCollector->addEventObserver(root);
        root->attr(MessageAttr).addObserver(this, Yx::Priority::Early);
        // Plays the message to itself to pick up a project database that exists already. It has an
        // effect only when the view object is the root itself; for a folder, onModelMessage finds
        // that the sender is not the shown root.
        onModelMessage(*root, Message::DataBaseAdded);
    }
    addScansBelow(*m_viewObject);
}

void _3OctreeVis::addScansBelow(Yx::Object& top)
{
    for (const auto& folder : top.collect<Yx::PtSetFolder>())
        folder->attr(MessageAttr).addObserver(this, Yx::Priority::Early);
    const Yx::AllocMain lock;
    bool changed = false;
    for (const auto& scan : top.collect<PtSetObject>())
        changed |= followScan(scan);
    // Once for all of them: telling the view takes as long as the list is.
    if (changed)
        onDataBaseListChanged();
}

void _3OctreeVis::addOrUpdateScan(PtSetObject* scan)
{
    const Yx::AllocMain lock;
    if (followScan(scan))
        onDataBaseListChanged();
}

bool _3OctreeVis::followScan(PtSetObject* scan)
{
    // A leaving scan is refused, so a late attribute change cannot list it again.
    if (!scan || scan->isLeaving())
        return false;
    // Observed before a database is chosen, and even if there is none: a later change of these
    // attributes brings the scan back here.
    for (const Yx::Token token : ScanTokens)
        scan->getAttr(token)->addObserver(this, Yx::Priority::Early);
    return m_dataBaseList.setDataBaseOf(*scan, chooseDataBase(*scan));
}

SmartPtr<_3OctreeVis::DataBase> _3OctreeVis::chooseDataBase(const PtSetObject& scan) const
{
    const auto host = dynamicCast<Yx::Base3dViewer>(findBaseViewer());
    if (!host || !host->acceptsScan(scan))
        return nullptr;
    // With the root as view object, a scan that has both databases gets the project's; below a
    // folder the same scan gets its own.
    const auto project = isA<Yx::RootObject>(m_viewObject) ? scan.getProjectDataBase() : nullptr;
    return project ? project : scan.getOwnDataBase();
}

void _3OctreeVis::removeScan(PtSetObject* scan)
{
    const Yx::AllocMain lock;
    if (forgetScan(scan))
        onDataBaseListChanged();
}

bool _3OctreeVis::forgetScan(PtSetObject* scan)
{
    if (!scan)
        return false;
    if (m_dataBaseList.getDataBaseOf(*scan)) {
        for (const Yx::Token token : ScanTokens)
            scan->getAttr(token)->rmObserver(this);
    }
    return m_dataBaseList.removeScan(*scan);
}

bool _3OctreeVis::containedInProjectPointCloud(const PtSetObject* scan)
{
    if (!scan)
        return false;
    const auto project = projectDataBase();
    // A scan deleted from the project's database still counts as contained, though it no longer
    // refers to that database.
    return scan->getProjectDataBase() || (project && project->isScanDeleted(scan->getScanId()));
}

int _3OctreeVis::countPCDBs(Kind kind) const
{
    const auto kindOf = [](const auto& item) { return item->dataBase->isPC2() ? Kind::Chunked : Kind::Legacy; };
    return int(std::ranges::count(m_dataBaseList.getSortItems(), kind, kindOf));
}

int _3OctreeVis::countPC1DBs() const
{
    return countPCDBs(Kind::Legacy);
}

int _3OctreeVis::countPC2DBs() const
{
    return countPCDBs(Kind::Chunked);
}

void _3OctreeVis::onDataBaseListChanged()
{
    if (const auto viewer = retainViewer()) {
        announceDataBases(*viewer);
        // The lambda holds the retained viewer until the model thread has run the update.
        Yx::postToModelThread([viewer] { viewer->update(true); });
    }
}

void _3OctreeVis::announceDataBases(OglViewer& viewer) const
{
    if (const SmartPtr<OglViewerPointLoadContext> loads = viewer.getPointLoadContext()) {
        OglViewerPointLoadContext::DataBases dataBases;
        for (const auto& item : m_dataBaseList.getSortItems())
            dataBases.insert(item->dataBase);
        loads->setRelevantDataBases(std::move(dataBases));
    }
    viewer.setNumberOfPointClouds(PointCloudVersion::PC1, countPC1DBs());
    viewer.setNumberOfPointClouds(PointCloudVersion::PC2, countPC2DBs());
}

Yx::ExecReturn _3OctreeVis::changedNotify(const Yx::Notification& change)
{
    auto* sender = dynamicCast<Yx::Object>(change.container);
    // Scene nodes and senders that are no model objects are left to the base class.
    if (!sender || isA<_3Object>(sender))
        return Base::changedNotify(change);

    // setViewObject, addScansBelow and removeScan take this lock again further down, so it has to
    // allow nesting.
    const Yx::AllocMain lock;
    // Any other token from below the view object means that a scan's database may have changed;
    // for a sender that is no scan the cast gives null, which followScan ignores.
    if (change.token == MessageAttr)
        onModelMessage(*sender, change.message);
    else if (sender == m_viewObject || sender->isDescendandOf(m_viewObject))
        addOrUpdateScan(dynamicCast<PtSetObject>(sender));
    return Yx::ExecReturn::Done;
}

/// Needs no scene lock, so nothing has to be put off. Nor could it be: a project's database is gone afterwards.
void _3OctreeVis::onModelMessage(Yx::Object& sender, Message message)
{
    if (!m_viewObject)
        return;
    const bool fromViewObject = &sender == m_viewObject;
    const bool fromShownRoot = fromViewObject && isA<Yx::RootObject>(&sender);

    switch (message) {
    case Message::RootReplaced:
        // Only a view of the whole model moves on to the new root; one that shows a folder stays
        // with it.
        if (fromShownRoot)
            setViewObject(Yx::Models::theRoot());
        break;
    case Message::Leaving: removeScan(dynamicCast<PtSetObject>(&sender)); break;
    case Message::ChildrenAdded:
        if (fromViewObject || sender.isDescendandOf(m_viewObject))
            addScansBelow(sender);
        break;
    case Message::DataBaseAdded:
        if (const auto project = projectDataBase();
            project && fromShownRoot && m_dataBaseList.addProjectDataBase(*project))
            onDataBaseListChanged();
        break;
    case Message::DataBaseRemoved:
        // Unlike the addition, this does not ask who sent the message: a database that is not in
        // the list leaves it unchanged, and nothing is announced.
        if (const auto project = projectDataBase(); project && m_dataBaseList.removeProjectDataBase(*project))
            onDataBaseListChanged();
        break;
    // Whoever sent it, each scan below the view object has its database chosen anew.
    case Message::DataBasesChanged: addScansBelow(*m_viewObject); break;
    default: break;
    }
}

} // namespace Yx3d
