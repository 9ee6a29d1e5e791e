// Picking with OpenGL's selection mode. A pick is one task of the render thread, so no frame ever sees the camera in
// its picking state.

#include "base/OnScopeExit.h"
#include "model/Exception.h"
#include "view3d/scene/NodeList.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/FrameDriver.h"
#include "view3d/viewer/LoadedCamera.h"
#include "view3d/viewer/PickDescriptor.h"

namespace Yx3d {
namespace {

/// The side of the square around the cursor that counts, in pixels. A hit's depth is that of the nearest point of
/// the square on the surface, which lies in front of the square's centre on a surface seen at a slant: a tenth of a
/// pixel put it a millimetre off a face 6 m away.
constexpr float CoarseRegion = 3, FineRegion = 0.001f;
/// How far before and behind the first hit the second pass looks.
constexpr float RefinementRange = 5;

_3ObjectList nodesAmong(const Yx::SelectionList& objects)
{
    _3ObjectList nodes;
    for (const auto& object : objects) {
        if (auto node = dynamicCast<_3Object>(object))
            nodes.push_back(std::move(node));
    }
    return nodes;
}

/// What a selected node adds to its looks must not be hit. Only the looks are held back: the selection goes on
/// without the scene lock, and a node that it deselects meanwhile must not come back selected.
class [[nodiscard]] Unhighlighted {
public:
    explicit Unhighlighted(_3ObjectList nodes) : m_nodes(std::move(nodes)) { holdBack(true); }
    Unhighlighted(const Unhighlighted&) = delete;
    ~Unhighlighted() { holdBack(false); }

private:
    void holdBack(bool held) const
    {
        for (const auto& node : m_nodes)
            node->holdBackHighlight(held);
    }

    _3ObjectList m_nodes;
};

/// The passes of one pick. Under the scene lock and the model lock.
class Picker {
public:
    Picker(OglViewer& view, _3Root& scene, Camera& camera, Vec2i pixel)
        : m_view(view), m_info(*view.getDraw3dInfo()), m_renderer(*view.getRenderer3D()), m_scene(scene),
          m_camera(camera), m_pixel(pixel)
    {}

    PickDescriptor pick(const Yx::SelectionList& candidates, bool refine)
    {
        const Unhighlighted plain(nodesAmong(candidates));
        PickDescriptor hit = runPass(candidates, CoarseRegion);
        if (hit.hitObject && refine) {
            if (PickDescriptor finer = runFinePass(hit, candidates); finer.hitObject)
                return finer;
        }
        return hit;
    }

private:
    PickDescriptor runPass(const Yx::SelectionList& candidates, float region);
    PickDescriptor runFinePass(const PickDescriptor& first, const Yx::SelectionList& candidates);
    void drawCandidates(const _3ObjectList& nodes, float region);
    void setSelectionBufferLength(const _3ObjectList& nodes);
    PickDescriptor getPickDescriptor() const;

    OglViewer& m_view;
    Draw3dInfo& m_info;
    iRender3D& m_renderer;
    _3Root& m_scene;
    Camera& m_camera;
    const Vec2i m_pixel;
};

PickDescriptor Picker::runPass(const Yx::SelectionList& candidates, float region)
{
    const _3ObjectList nodes = nodesAmong(candidates);
    drawCandidates(nodes, region);
    PickDescriptor hit = getPickDescriptor();
    if (!hit.hitObject)
        return hit;

    // A candidate can claim a hit on one of its parts.
    for (const auto& node : nodes) {
        if (_3Object* match = node->matchPickResult(hit.hitObject, hit.hitIndex)) {
            hit.hitObjects.erase(hit.hitObjects.begin());
            hit.putInFront(*match);
            break;
        }
    }
    return hit;
}

/// Spends all of the depth resolution on the surroundings of the first hit.
PickDescriptor Picker::runFinePass(const PickDescriptor& first, const Yx::SelectionList& candidates)
{
    const AllocCamera lock(&m_camera);
    const float zNear = m_camera.getZNear(), zFar = m_camera.getZFar();
    const Yx::OnScopeExit restore([&] {
        m_camera.setZNear(zNear);
        m_camera.setZFar(zFar);
    });
    const float before = float(first.distance) - RefinementRange;
    m_camera.setZNear(isA<PerspCamera>(&m_camera) ? std::max(before, std::abs(zNear)) : before);
    m_camera.setZFar(float(first.distance) + RefinementRange);
    return runPass(candidatesFor(*first.hitObject, candidates), FineRegion);
}

void Picker::setSelectionBufferLength(const _3ObjectList& nodes)
{
    unsigned length = 0;
    for (const auto& node : nodes)
        length += node->getNumRenderObjects();
    // Without a buffer the renderer would stay out of selection mode, and draw into the picture.
    m_renderer.setSelectionBufferSize(std::max(length, 1u));
}

void Picker::drawCandidates(const _3ObjectList& nodes, float region)
{
    setSelectionBufferLength(nodes);
    if (const auto visibility = m_info.getVisibilityManager()) {
        visibility->setOpaqueGeometryVisible(true);
        visibility->setScanPointsVisible(false);
        visibility->setTransparentGeometryVisible(true);
    }
    m_camera.pickingOn(m_pixel.x, m_pixel.y, region);
    m_renderer.beginDraw(DrawFlag::Selection);
    const Yx::OnScopeExit finish([this] {
        m_renderer.finishDraw();
        m_camera.pickingOff();
        if (const auto visibility = m_info.getVisibilityManager())
            visibility->setScanPointsVisible(true);
    });

    const LoadedCamera loaded(m_scene, m_camera, m_info);
    Yx::SelectionList inScene;
    for (const auto& node : nodes) {
        if (!node->isInit3d())
            node->init3d(m_view);
        if (node->find3Root() == &m_scene) {
            inScene.emplace_back(node);
        } else {
            m_renderer.loadPickName(node);
            node->draw3d(m_info);
            node->draw3dDone(m_info);
        }
    }
    m_scene.traverseList(m_info, m_scene.createNodeList(inScene), true);
}

PickDescriptor Picker::getPickDescriptor() const
{
    constexpr uint32_t FarPlane = std::numeric_limits<uint32_t>::max();

    PickDescriptor result;
    uint32_t nearest = FarPlane;
    for (const SelectionHit& hit : m_renderer.getSelectionHits()) {
        if (!hit.object)
            continue;
        _3Object& node = pickedNodeFor(*hit.object, hit.index);
        if (hit.depth <= nearest) {
            nearest = hit.depth;
            result.hitIndex = hit.index;
            result.putInFront(node);
        } else if (std::ranges::count(result.hitObjects, &node, &SmartPtr<Yx::Object>::get) == 0) {
            result.hitObjects.emplace_back(&node);
        }
    }
    if (!result.hitObject)
        return result;

    const auto [width, height] = m_info.getViewSize();
    const double eyeZ = m_camera.mapZFromDeviceToCam(float(2.0 * nearest / FarPlane - 1));
    result.distance = -eyeZ;
    result.hitPoint = m_camera.fromPixelCentreToWorld({m_pixel.x, height - 1 - m_pixel.y}, eyeZ, width, height) +
                      m_scene.getParentTranslation();
    return result;
}

} // namespace

PickDescriptor OglViewer::FrameDriver::pick(const Yx::SelectionList& candidates, Vec2i pixel, bool refine)
{
    const AllocSceneRender sceneLock(m_view);
    const Yx::AllocMain modelLock;
    const auto camera = m_view.getSceneCamera();
    if (!camera)
        return {};
    readHostSettings();
    followViewSize();
    m_info.highlightMode(Highlight::None);
    return Picker(m_view, *m_view.getSceneRoot(), *camera, pixel).pick(candidates, refine);
}

PickDescriptor OglViewer::pick(const Yx::SelectionList& candidates, Vec2i pixel, bool refine)
{
    if (candidates.empty() || !isVisible())
        return {};
    if (AllocScene::isViewerLockedByCallingThread(this))
        throw Yx::LockingException_WaitForRenderSleepUnderAllocScene();

    const Yx::ReleaseAllocMain renderThreadNeedsIt;
    const bool cutsFrameShort = isRenderContextBusy();
    if (cutsFrameShort)
        abortRender();
    PickDescriptor hit;
    runOnRenderThread([&] {
        hit = m_frameDriver->pick(candidates, pixel, refine);
        return Result::Ok;
    });
    if (cutsFrameShort)
        update(isFrameDirty());
    return hit;
}

} // namespace Yx3d
