// Where grids come from and where they go: the default grid of a scene root, stored grids, and the placements.

#include "view3d/grid/_3Grid.h"

#include "model/AllocMain.h"
#include "model/BaseViewer.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "view3d/camera/Camera.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

#include <cmath>
#include <cwctype>

namespace Yx3d {
namespace {

/// How far beyond its near plane a grid hangs before the camera, as a factor of the near distance.
constexpr float NearPlaneMargin = 1.01f;

/// Cells across the view of a grid that hangs before the camera.
constexpr double CellsAcrossTheView = 10;

/// The spacing of 1, 2 or 5 times a power of ten nearest above `rough`.
double roundSpacing(double rough)
{
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double step : {1.0, 2.0, 5.0}) {
        if (step * power >= rough)
            return step * power;
    }
    return 10 * power;
}

/// Before the camera, at the near plane, the grid's extent and spacing of the scene would show only the two axes,
/// each cell many views wide: it spans the view there instead, with about ten cells across.
void fitToViewAt(_3GridAttrContainer& attributes, const Camera& camera, float distance)
{
    const double across = camera.getWidth(distance), up = across * camera.getAspectRatio();
    if (!(across > 0) || !std::isfinite(across) || !(up > 0))
        return;
    const double spacing = roundSpacing(across / CellsAcrossTheView);
    const double halfWidth = std::ceil(across / 2 / spacing) * spacing,
                 halfHeight = std::ceil(up / 2 / spacing) * spacing;
    attributes.set(_3GridAttrContainer::GridResolution, {spacing, spacing});
    attributes.set(_3GridAttrContainer::GridXScale, {-halfWidth, halfWidth});
    attributes.set(_3GridAttrContainer::GridYScale, {-halfHeight, halfHeight});
}

/// The first number in the name from the position of "Grid" on; -1 for none.
long long numberAfterGrid(const String& name, size_t from)
{
    const std::wstring_view text = name.view().substr(from);
    const auto digit = std::ranges::find_if(text, [](wchar_t c) { return std::iswdigit(c); });
    if (digit == text.end())
        return -1;
    long long number = 0;
    for (auto c = digit; c != text.end() && std::iswdigit(*c) && number < (1LL << 60); ++c)
        number = number * 10 + (*c - L'0');
    return number;
}

SmartPtr<Yx::ModelContext> contextOf(const Yx::Object& object)
{
    const Yx::RootObject* root = object.findRoot();
    for (const auto& context : Yx::Models::the()->getContexts()) {
        if (context->root() == root)
            return context;
    }
    return nullptr;
}

Yx::RootObject* modelRootOf(const Yx::Object* object)
{
    Yx::RootObject* root = object ? object->findRoot() : nullptr;
    return root ? root : Yx::Models::theRoot().get();
}

_3Grid* findGridNamed(Yx::Object& top, const String& name)
{
    for (const auto& grid : top.collect<_3Grid>()) {
        if (grid->getName() == name)
            return grid;
    }
    return nullptr;
}

/// The angle between the two directions, 0 when either is too short.
float angleBetween(const Vec3f& d, const Vec3f& r)
{
    if (d.length() <= 1e-5f || r.length() <= 1e-5f)
        return 0;
    return std::acos(std::clamp(d.dot(r) / (d.length() * r.length()), -1.0f, 1.0f));
}

} // namespace

const String& _3Grid::defaultGridName()
{
    static const String name = String("Default") + Class()->getName();
    return name;
}

String _3Grid::getPropertiesTitle() const
{
    // The view's own grid is in no tree, and its name is made for finding it. A stored grid is titled by its name,
    // as the tree shows it.
    return getName() == defaultGridName() ? name_postfix : _3Object::getPropertiesTitle();
}

_3Grid* _3Grid::getDefaultInstance(_3Root* root, bool create)
{
    if (root) {
        if (const auto camera = root->getCamera()) {
            if (_3Grid* grid = findGridNamed(*camera, defaultGridName()))
                return grid;
        }
        if (_3Grid* grid = findGridNamed(*root, defaultGridName()))
            return grid;
    }
    if (!create || !root)
        return nullptr;
    auto grid = make<_3Grid>();
    grid->init(CreateType::New, nullptr);
    grid->setName(defaultGridName());
    grid->setWorkspaceFlag(false);
    grid->setLayer(Yx::NoLayer);
    if (!root->addChild(grid))
        return nullptr;
    grid->setAttachTo(Created);
    return grid;
}

void _3Grid::setDefaultInstanceVisible(_3Root* root, bool visible)
{
    _3Grid* grid = getDefaultInstance(root, visible);
    if (grid && grid->getVisibleFlg() != visible) {
        grid->setVisible(visible);
        if (OglViewer* view = root->getViewer())
            view->update(true);
    }
}

bool _3Grid::isDefaultInstanceVisible(_3Root* root)
{
    const _3Grid* grid = getDefaultInstance(root, false);
    return grid && grid->getVisibleFlg();
}

int _3Grid::getGridLayerID(Yx::LayerManager* layers, bool /*create*/)
{
    // The grid layer is a standard one, which every model has.
    return layers ? layers->getID(Yx::ObjName::Grids) : Yx::NoLayer;
}

_3Grid* _3Grid::lookupObjectGrid(Yx::Object* object, _3Root* root)
{
    if (object && root)
        object = root->lookupMatchToObject(object);
    if (!object)
        return nullptr;
    _3Grid* choice = nullptr;
    long long best = -1;
    for (const auto& grid : object->collect<_3Grid>(1, 1)) {
        const String name = grid->getName();
        const size_t at = name.find(name_postfix);
        if (at != String::npos) {
            const long long number = numberAfterGrid(name, at);
            if (!choice || number >= best)
                choice = grid, best = number;
        } else if (!choice) {
            choice = grid;
        }
    }
    return choice;
}

String _3Grid::storedGridName(Yx::Object& object)
{
    // A second grid of the same object takes the same name; the lookup of the object's grid finds the later one.
    return object.getName() + name_postfix;
}

_3Grid* _3Grid::createGridTo(Yx::Object* object, bool showInView)
{
    const Yx::AllocMain lock;
    SmartPtr<Yx::Object> target(object);
    if (!target && showInView)
        target = Yx::Models::theRoot();
    if (!target)
        return nullptr;
    if (const auto* node = dynamicCast<_3Object>(target.get()); node && node->getCorrespondingYXObject())
        target = node->getCorrespondingYXObject();

    auto grid = make<_3Grid>();
    grid->init(CreateType::New, nullptr);
    grid->setVisible(true);
    if (const auto context = contextOf(*target)) {
        if (const int layer = getGridLayerID(&context->getLayerManager(), true); layer != Yx::NoLayer)
            grid->setLayer(layer);
    }
    grid->setName(storedGridName(*target));
    if (!target->addChild(grid))
        return nullptr;
    if (!showInView && grid->find3Root())
        grid->request(Yx::Message::Show, {.who = grid});
    grid->request(Yx::Message::OpenProperties);
    return grid;
}

bool _3Grid::attachGridTo3Object(_3Object* target, bool resetPlacement)
{
    if (!target)
        return false;
    if (target == getParent())
        return true;
    _3Root* root = find3Root();
    _3Root* targetRoot = target->find3Root();
    if (root && targetRoot && root != targetRoot)
        return false;
    if (!root)
        root = targetRoot;
    Yx::RootObject* modelRoot = modelRootOf(root);
    if (!modelRoot)
        return false;
    // The refusals of the ancestors that are tried in vain are taken back before anybody is told of them.
    const Yx::HandleExceptions held(modelRoot);
    const size_t exceptions = modelRoot->getNumExceptions();
    const SmartPtr<_3Grid> self(this);

    std::optional<AllocScene> scene;
    if (OglViewer* view = root ? root->getViewer() : nullptr)
        scene.emplace(view, AllocScene::getWriteContext());

    Vec3f position{0, 0, 0};
    AttachState state = ToObject;
    if (auto* camera = dynamicCast<Camera>(target)) {
        if (const auto parent = retainParent(); parent && !parent->rmChild(this))
            return false;
        camera->addChild(self);
        // Exactly at the near plane, the clipping would cut the grid away.
        position = {0, 0, -camera->getZNear() * NearPlaneMargin};
        state = ToCamera;
    } else {
        for (SmartPtr<Yx::Object> candidate(target); candidate;) {
            const String path = candidate->inqObjPath();
            // Nodes of a view often have no names, and a path of them can name a sibling as well. A request reads a
            // trailing " 1" as the wish to keep the place, so it cannot name an object such as "hall 1" on its own.
            const bool requestNamesIt = !(resetPlacement && path.endsWith(" 1"));
            if (requestNamesIt && resolveObjPath(path) == candidate)
                set(ActionAttr, Yx::AttrStrings::key(Yx::Message::MoveTo) + " " + path + (resetPlacement ? "" : " 1"));
            else
                moveTo(candidate, !resetPlacement);
            if (getParent() == candidate || candidate == root)
                break;
            while (modelRoot->getNumExceptions() > exceptions &&
                   modelRoot->removeException(modelRoot->getNumExceptions() - 1)) {
            }
            candidate = candidate->retainParent();
        }
    }

    if (_3GridAttrContainer* attributes = resetPlacement ? getGridAttrContainer() : nullptr) {
        if (const auto* camera = state == ToCamera ? dynamicCast<Camera>(target) : nullptr)
            fitToViewAt(*attributes, *camera, -position.z);
        if (attributes->get(_3GridAttrContainer::Position) != position)
            attributes->set(_3GridAttrContainer::Position, position, {.who = this});
        if (attributes->get(_3GridAttrContainer::Normal) != Vec3f(0, 0, 1))
            attributes->set(_3GridAttrContainer::Normal, {0, 0, 1}, {.who = this});
        if (attributes->get(_3GridAttrContainer::Rotation) != 0.0)
            attributes->set(_3GridAttrContainer::Rotation, 0.0, {.who = this});
    }
    if (OglViewer* view = root ? root->getViewer() : nullptr)
        view->update(true);
    globTrafoChanged();

    const bool success = modelRoot->getNumExceptions() == exceptions;
    if (success)
        setAttachTo(state);
    return success;
}

bool _3Grid::attachGridToStoreDepthRoot()
{
    _3Root* root = find3Root();
    return root && attachGridTo3Object(root, false);
}

bool _3Grid::attachGridToPoint(const Vec3f& point)
{
    if (!attachGridToStoreDepthRoot())
        return false;
    if (_3GridAttrContainer* attributes = getGridAttrContainer())
        attributes->set(_3GridAttrContainer::Position, point);
    setAttachTo(AtPoint);
    return true;
}

bool _3Grid::attachGridToSurface(const Vec3f& point, const Vec3f& normal, const bool& oneClick)
{
    _3GridAttrContainer* attributes = getGridAttrContainer();
    if (!attachGridToStoreDepthRoot() || !attributes)
        return false;
    attributes->set(_3GridAttrContainer::Position, point);
    attributes->set(_3GridAttrContainer::Normal, normal);
    attributes->set(_3GridAttrContainer::Rotation, 0.0);

    const auto xDirection = [this] {
        const Mat4f toRoot(calcTrafoTo(find3Root()));
        return toRoot.transformPoint({1, 0, 0}) - toRoot.transformPoint({0, 0, 0});
    };
    const Vec3f level = normal.x == 0 ? xDirection() : Vec3f(-normal.y / normal.x, 1, 0);
    const float angle = angleBetween(xDirection(), level);
    attributes->set(_3GridAttrContainer::Rotation, double(angle));
    // Turned the other way, if that was the wrong way round.
    if (std::lround(angleBetween(xDirection().normalized(), level) * 100) != 0)
        attributes->set(_3GridAttrContainer::Rotation, -double(angle));
    setAttachTo(oneClick ? OnSurface : OnPickedPoints);
    return true;
}

_3Grid* _3Grid::storeInWorkspace(bool independent)
{
    Yx::AllocMain lock;
    if (getWorkspaceFlag())
        return this;
    _3Root* root = find3Root();
    const auto context = root ? contextOf(*root) : nullptr;
    if (!context || isA<_3Grid>(getCorrespondingYXObject()))
        return nullptr;
    const SmartPtr<Yx::AttrContainer> duplicated =
        independent ? SmartPtr<Yx::AttrContainer>(duplicateAll(CreateType::New)) : duplicate(CreateType::Shared);
    const SmartPtr<_3Grid> copy = dynamicCast<_3Grid>(duplicated);
    if (!copy)
        return nullptr;
    copy->setWorkspaceFlag(true);
    copy->setVisible(true);

    const auto baseViewer = root->getViewer() ? Yx::BaseViewer::getViewer(root->getViewer()) : nullptr;
    const auto canvas = dynamicCast<Yx::CanvasViewer>(baseViewer);
    if (const int layer = getGridLayerID(&context->getLayerManager(), true); layer != Yx::NoLayer) {
        if (canvas && canvas->getVisibilityManager() && !canvas->getVisibilityManager()->getVisibility(layer)) {
            canvas->getVisibilityManager()->setVisibility(layer, true);
            const Yx::ReleaseAllocMain released(lock);
            canvas->refresh();
        }
        copy->setLayer(layer);
    }

    SmartPtr<Yx::Object> target = retainParent();
    if (const auto* node = dynamicCast<_3Object>(target.get()))
        target =
            node->getCorrespondingYXObject() ? node->getCorrespondingYXObject() : SmartPtr<Yx::Object>(context->root());
    if (!target)
        return nullptr;
    copy->setName(storedGridName(*target));
    if (!target->addChild(copy))
        return nullptr;
    if (!independent) {
        setCorrespondingYXObject(copy);
        setLayer(copy->getLayer());
        setName(copy->getName());
    }
    return copy;
}

bool _3Grid::switchGridStyle(const String& styleName, bool resetExtents)
{
    const auto [key, descriptor] = GridStyleFactory::the().describeImplementation(
        styleName.isEmpty() ? nullptr : std::wstring(styleName.view()).c_str());
    _3GridAttrContainer* attributes = getGridAttrContainer();
    if (!key || !descriptor || !attributes)
        return false;
    if (resetExtents) {
        const auto step = [](SVec2d<double> extent) { return (extent.y - extent.x) * 0.1; };
        attributes->attr(_3GridAttrContainer::GridXScale).store(descriptor->firstAxis.defaultExtent);
        attributes->attr(_3GridAttrContainer::GridYScale).store(descriptor->secondAxis.defaultExtent);
        attributes->attr(_3GridAttrContainer::GridResolution)
            .store({step(descriptor->firstAxis.defaultExtent), step(descriptor->secondAxis.defaultExtent)});
    }
    if (attributes->get(_3GridAttrContainer::GridStyle) != styleName)
        attributes->set(_3GridAttrContainer::GridStyle, styleName);
    else if (resetExtents)
        attributes->attr(_3GridAttrContainer::GridStyle).touch();
    return true;
}

} // namespace Yx3d
