/*
 * Turns the scan points that a fit refers to into a textured triangle mesh and hands it to a mesh
 * node. createFitTo makes a fit and runs updateFit, which has calcObjectParam fill the fit's own
 * geometry and appearance, puts the fit below a mesh and makes it active. The change of state
 * comes back through changedNotify, which places the same geometry and appearance in the mesh's
 * container. The long computation runs with the model lock released, and the hand-over takes the
 * scene lock before the model lock.
 */
#include "view3d/mesh/_3MeshFit.h"

#include "model/AllocMain.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "points/scan/PtSetObject.h"
#include "points/selection/PointSelection.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/mesh/MeshCreator.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Geometry.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/AllocScene.h"

namespace Yx3d {
namespace {

// One triangle for 32 selected cells: a full tile of 800 × 800 = 640,000 cells comes to 20,000
// triangles.
constexpr double TrianglesPerSelectedCell = 0.03125;

} // namespace

SmartPtr<Yx::Object> _3MeshFit::checkCreateObject(const String& className)
{
    return className == "_3MeshFit" ? SmartPtr<Yx::Object>(make<_3MeshFit>()) : nullptr;
}

SmartPtr<_3MeshFit> _3MeshFit::getActiveIn(const Yx::Object* object)
{
    return dynamicCast<_3MeshFit>(Yx::ObjectFit::getActiveIn(object));
}

// Token 0 becomes 3 and token 1 becomes 4. Everything else passes unchanged, so tokens that are
// already new stay valid.
Yx::Token _3MeshFit::convertToNewFieldToken(Yx::Token token)
{
    return token == 0 ? Appearance.token : token == 1 ? Geometry.token : token;
}

void _3MeshFit::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    // A copy is a new fit of the same points: it starts from the defaults, without a picture.
    m_params = {};
    // Cleared with the parameters, so that changedNotify cannot register an image that was made
    // for another fit.
    m_textureImage = nullptr;
    if (source)
        return;
    // Only what the base has not already provided is made here. calcObjectParam skips a missing
    // geometry or appearance without an error, so a new fit needs both from the start.
    if (!getGeometry()) {
        const auto geometry = make<_3Geometry>();
        geometry->setMeshType(MeshType::Triangles);
        geometry->setCullingMode(CullingMode::None);
        setGeometry(geometry);
    }
    if (!getAppearance())
        setAppearance(make<_3Appearance>());
}

_3Appearance* _3MeshFit::getAppearance() const
{
    return field(Appearance);
}

_3Geometry* _3MeshFit::getGeometry() const
{
    return field(Geometry);
}

void _3MeshFit::setAppearance(_3Appearance* appearance)
{
    setField(Appearance, appearance);
}

void _3MeshFit::setGeometry(_3Geometry* geometry)
{
    setField(Geometry, geometry);
}

// Nothing of the fit is written until the mesh has been made. On each early return it keeps its
// former geometry, texture and image.
Result _3MeshFit::calcObjectParam()
{
    const auto creator = make<MeshCreator>();
    creator->setMaxOBBextent(m_params.distanceThreshold);
    creator->setMinSubAreaSize(m_params.minBorderSize);
    creator->setMinAngle(m_params.angle);
    creator->setMinEdgeLength(m_params.edgeLength);
    creator->simplification(m_params.simplificationActive);
    creator->polygonRemoval(m_params.triangleRemovalActive);
    creator->setTriangleToSelectionRatio(TrianglesPerSelectedCell);

    const auto reference = make<Yx::PtReference>();
    reference->setSelectionFormula(getSelectionFormula());
    const auto selection = reference->getSelectionData();
    if (!selection)
        return Result::Missing;

    // Declared outside the block because it is looked at only after the points are unlocked and
    // the model lock is back.
    Result result = Result::Ok;
    {
        // Other threads may use the model meanwhile; the points are held only as long as they are read.
        const Yx::ReleaseAllocMain released;
        using Lock = Yx::PtDataAccessLock;
        // Declared after `released` and therefore destroyed before it: the points are free again
        // by the time this thread waits for the model lock.
        const Lock points(selection->getAccess(), Lock::Strategy::TryThenTimeout, Lock::Mode::Read);
        if (!points.isLocked())
            return Result::ViewBusy;
        result = creator->createMesh(reference);
    }
    if (result != Result::Ok)
        return result;

    // The geometry object stays and only its buffers are exchanged, so a container that already
    // shares it needs no new pointer to reach the new triangles.
    if (_3Geometry* geometry = getGeometry()) {
        _3Geometry::Buffers mesh;
        mesh.vertices = creator->getVertexBuffer();
        mesh.indices = creator->getIndexBuffer();
        mesh.colors = creator->getColorBuffer();
        mesh.texCoords = {creator->getTextureCoords()};
        geometry->replaceMesh(mesh);
    }
    if (_3Appearance* appearance = getAppearance())
        appearance->setTexture(creator->getTexture());
    // Kept for changedNotify, which registers it with the context together with the texture.
    m_textureImage = creator->getTextureImage();
    return Result::Ok;
}

// Call it without the model lock if the scan may still have to be loaded. With the lock held,
// loading is skipped and the fit has to do with the points that are there.
SmartPtr<_3Mesh> _3MeshFit::updateFit(SmartPtr<_3Mesh> mesh)
{
    // A fit from a model file finds its scan without points; they can only be read with no lock held.
    const auto selection = getSelectionData();
    const auto scan = selection ? selection->getPoints()->getContainer() : nullptr;
    if (scan && !scan->isLoaded() && scan->canReadGrid() && !Yx::holdsModelLock())
        scan->load();

    Yx::AllocMain lock;
    const auto root = Yx::Models::theRoot();
    // Asked again under the lock, because the tree may have changed while the points were loading.
    if (!root || !getSelectionData() || !checkUpdateFit(mesh))
        return nullptr;
    const UpdateScope updating(*this);
    if (!mesh)
        mesh = dynamicCast<_3Mesh>(getParent());

    // Any failure marks the fit as poor and is filed at the root, but only a severe one ends the
    // update. After a milder one the fit is still put below its mesh and made active.
    if (const Result code = calcObjectParam(); code != Result::Ok) {
        set(State, get(State) | Yx::FitState::Poor);
        Yx::ObjectFitException failure(code);
        if (const Yx::Object* parent = getParent())
            failure.setInfo(parent->inqObjPath());
        root->addException(failure);
        if (isSevere(code))
            return nullptr;
    }

    // Reached without a mesh argument and without a mesh as parent. The new container is empty and
    // changedNotify only replaces a geometry or appearance that is already there, so both must be
    // put in here first.
    if (!mesh) {
        mesh = make<_3Mesh>();
        showOnMesh(*mesh);
    }
    // On a refit the fit is usually below this mesh already; it must not become a child twice.
    const auto isThis = [this](const SmartPtr<Yx::Object>& child) { return child == this; };
    if (std::ranges::none_of(mesh->getChildren(), isThis))
        mesh->addChild(this);
    updateState();
    // This is what hands a refit to its mesh, also when the fit was active already.
    setActive(true);
    return mesh;
}

// Any null mesh turns into NoTriangles, whatever the cause was.
Result _3MeshFit::updateFit()
{
    return updateFit(nullptr) ? Result::Ok : Result::NoTriangles;
}

void _3MeshFit::showOnMesh(_3Mesh& mesh)
{
    _3GeoContainer* container = mesh.getGeoContainer();
    if (!container)
        return;
    if (_3Geometry* geometry = getGeometry())
        container->setGeometry(geometry);
    if (_3Appearance* appearance = getAppearance())
        container->setAppearance(appearance);
}

SmartPtr<_3Mesh> _3MeshFit::createFitTo(const Yx::PtReference* reference, const MeshFitParams& params,
                                        SmartPtr<_3Mesh> mesh)
{
    Yx::AllocMain lock;
    if (!reference || !Yx::Models::theRoot())
        return nullptr;
    const auto fit = make<_3MeshFit>();
    fit->setSelectionFormula(reference->getSelectionFormula());
    fit->setMeshFitParams(params);
    SmartPtr<_3Mesh> result;
    {
        // updateFit loads the points of an unloaded scan only while the model lock is not held, so
        // the lock is given up for the call. It is back before the layer of the result is set.
        const Yx::ReleaseAllocMain released(lock);
        result = fit->updateFit(std::move(mesh));
    }
    if (result)
        Yx::ObjectFit::setMatchedObjectLayer(*result);
    return result;
}

Yx::ExecReturn _3MeshFit::changedNotify(const Yx::Notification& change)
{
    // Only this fit's own state counts, and only when the Active bit is set after the change. All
    // other notifications go on to the base class.
    const bool becameActive = change.container == this && change.token == State && (get(State) & Yx::FitState::Active);
    // The notification may come late, from another thread, while the mesh goes away.
    const auto mesh = becameActive ? dynamicCast<_3Mesh>(retainParent()) : nullptr;
    if (!mesh || !mesh->getGeoContainer())
        return Base::changedNotify(change);

    // Taken only to find out whether this thread held the lock before. It must be released again,
    // since the scene lock comes first in the block below.
    Yx::AllocMain lock;
    // Whoever holds the model lock further up may not take a scene lock now.
    if (lock.isHeldFurtherUp())
        return Yx::deferToModelThread(change, *this);
    lock.release();
    {
        // A mesh of the data model is drawn by no view of its own: then all views are locked.
        const _3Root* sceneRoot = mesh->find3Root();
        // Scene lock first, then model lock. The reverse order could deadlock with a thread that
        // holds the scene and waits for the model.
        const AllocScene scene(sceneRoot ? sceneRoot->getViewer() : nullptr, AllocScene::getWriteContext());
        const Yx::AllocMain model;
        _3GeoContainer* container = mesh->getGeoContainer();
        if (container->getGeometry() && getGeometry())
            container->setGeometry(getGeometry());
        if (container->getAppearance() && getAppearance()) {
            container->setAppearance(getAppearance());
            // The texture is registered under the name of the mesh, and only if the last
            // computation left an image to go with it.
            if (getAppearance()->getTexture() && m_textureImage) {
                if (const auto context = _3Models::context())
                    context->addTexture(mesh->getName(), getAppearance()->getTexture(), m_textureImage);
            }
        }
        container->updateViews(true);
    }
    // The base class is called after both locks of the block are released.
    return Base::changedNotify(change);
}

} // namespace Yx3d
