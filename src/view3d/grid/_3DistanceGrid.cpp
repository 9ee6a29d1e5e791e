/*
 * Draws a square grid of tubes with distance texts and builds it into one mesh, with one command
 * that lays a new grid below the camera and another that takes one out of its view. The setters
 * only store a value and raise the rebuild flag; the next visible draw makes the mesh from them.
 * Spacing is held in the model's unit and converted to the display unit for callers and texts.
 * Initialisation has to come first, because it attaches the geometry that the rebuild fills.
 */
#include "view3d/grid/_3DistanceGrid.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/Light.h"
#include "Renderer3D/_3BufferManager.h"
#include "model/AllocMain.h"
#include "model/Command.h"
#include "model/LengthConverter.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "view3d/camera/Camera.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3Material.h"
#include "view3d/scene/MeshGenerators.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Geometry.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

#include <cmath>
#include <numbers>

namespace Yx3d {
namespace {

constexpr float HalfPi = float(std::numbers::pi / 2);
constexpr float TubeRadius = 0.04f;
/// How far below the eye the grid lies.
constexpr float BelowEye = 1.8f;

Yx::LengthConverterOnUsage converter()
{
    return Yx::LengthConverterOnUsage(Yx::LengthUsage::Main);
}

} // namespace

// The default spacing is one display unit, stored converted.
_3DistanceGrid::_3DistanceGrid() : m_spacing(converter().revert(1.0)) {}

void _3DistanceGrid::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    auto geo = make<_3GeoContainer>();
    geo->init(CreateType::New, nullptr);
    auto geometry = make<_3Geometry>();
    geometry->init(CreateType::New, nullptr);
    geo->setGeometry(geometry);
    // The transform data stays where it is: the container keeps it as its attributes.
    geo->setAttributes(getTransformData());
    setData(geo);
}

// Counts below 1 are ignored. The exchange stores and compares in one step, so setting the present
// count again costs no rebuild.
void _3DistanceGrid::setDimension(int lines)
{
    if (lines >= 1 && lines != m_dimension.exchange(lines))
        m_needsRebuild = true;
}

// Rounds to whole display units, so a stored spacing worth 2.6 units is reported as 3.
int _3DistanceGrid::getSpacing() const
{
    return int(std::lround(converter().convert(m_spacing)));
}

void _3DistanceGrid::setSpacing(int displayUnits)
{
    const double spacing = converter().revert(displayUnits);
    if (spacing != m_spacing.exchange(spacing))
        m_needsRebuild = true;
}

// Fills the geometry from the current settings. On failure it returns false with the rebuild flag
// still up, so the next visible draw tries again.
bool _3DistanceGrid::initGrid()
{
    _3GeoContainer* geo = getGeoContainer();
    _3Geometry* geometry = geo ? geo->getGeometry() : nullptr;
    if (!geometry)
        return false;
    // Read once, so that buffer sizes and loops agree even if a setter runs meanwhile.
    const int dimension = m_dimension;
    const double spacing = m_spacing;
    // The lines span one gap fewer than their number: 5 lines at spacing 2 are 8 long.
    const float length = float((dimension - 1) * spacing);
    const MeshArrays tube = PipeMeshGenerator::generate(32, length, TubeRadius);
    const size_t copies = 2 * size_t(dimension), v = tube.vertices.size(), k = tube.indices.size();

    _3BufferManager::init();
    const auto manager = _3BufferManager::the();
    const auto indices = manager->createUIntBuffer(copies * k, BufferKind::SingleIndex);
    const auto vertices = manager->createVec3fBuffer(copies * v, BufferKind::Static);
    const auto normals = manager->createVec3fBuffer(copies * v, BufferKind::Static);
    if (!indices || !vertices || !normals)
        return false;
    {
        // The writers live only in this block and are gone before the geometry receives the
        // buffers.
        BufferWriter<uint32_t> out(indices.get());
        BufferWriter<Vec3f> points(vertices.get()), directions(normals.get());
        if (!out || !points || !directions || out.size() < copies * k || points.size() < copies * v ||
            directions.size() < copies * v)
            return false;
        // The tube is taken to run along y, so a quarter turn about z lays it along x.
        const Mat4f alongX = Mat4f::rotation({0, 0, 1}, HalfPi);
        for (size_t j = 0; j < copies; ++j) {
            // All copies share one vertex buffer, so indices move up by the vertices before them:
            // with 100 vertices per tube, index 5 of copy 2 becomes 205.
            for (size_t i = 0; i < k; ++i)
                out[j * k + i] = uint32_t(tube.indices[i] + j * v);
            const bool first = j < size_t(dimension);
            // Centres both sets of lines on the origin. With 5 lines at spacing 2, copies 0 and 5
            // lie at -4, copies 4 and 9 at 4.
            const double offset = double(j % size_t(dimension)) * spacing - length / 2.0;
            for (size_t i = 0; i < v; ++i) {
                const Vec3f p = tube.vertices[i], n = tube.normals[i];
                points[j * v + i] =
                    first ? alongX.transformPoint(p) + Vec3f(0, float(offset), 0) : p + Vec3f(float(offset), 0, 0);
                // Normals are turned with their tube but not shifted, being directions.
                directions[j * v + i] = first ? alongX.transformDirection(n) : n;
            }
        }
    }
    geometry->setIndexBuffer(indices);
    geometry->setVertexBuffer(vertices);
    geometry->setNormalBuffer(normals);
    geometry->setMeshType(MeshType::Triangles);
    const float half = length / 2;
    // The length is measured between tube axes, so the box grows by the radius on each side.
    geometry->setBBox(Yx::Box({-half - TubeRadius, -half - TubeRadius, -TubeRadius},
                              {half + TubeRadius, half + TubeRadius, TubeRadius}));

    auto appearance = make<_3Appearance>();
    appearance->init(CreateType::New, nullptr);
    auto material = make<_3Material>();
    material->init(CreateType::New, nullptr);
    material->setDiffuseColor({0.7f, 0.7f, 0});
    material->setSpecularColor({1, 1, 1});
    material->setShininess(100);
    appearance->setMaterial(material);
    geo->setAppearance(appearance);
    m_corners = {Vec3f(half, half, 0), Vec3f(-half, half, 0), Vec3f(-half, -half, 0), Vec3f(half, -half, 0)};
    // Lowered only here, once buffers, box, material and corners all belong to the same build.
    m_needsRebuild = false;
    return true;
}

// Rebuilds if needed, then draws texts, tubes and the filled square in that order. The light and
// matrix it sets on the way are its own to undo.
int _3DistanceGrid::draw3d(Draw3dInfo& info)
{
    const int result = Base::draw3d(info);
    if (!isVisible(info))
        return result;
    if (m_needsRebuild)
        initGrid();
    iRender3D& renderer = *info.getRenderer3D();
    // A selection frame gets neither texts, tubes nor square from here.
    if (renderer.isSelectionFrame())
        return Visit::Continue;
    const Mat4f toEye = info.getMatrixStack().top();
    auto light = make<Light2>();
    light->diffuseColor = {0.3f, 0.3f, 1, 1};
    light->direction = Vec3f(0, 1, 0.4f).normalized();
    light->ambientColor = light->specularColor = {0, 0, 0, 0};
    renderer.addLight(light);
    drawDistances(info);
    // The texts each load a matrix of their own, so the grid's is put back before the mesh is
    // drawn.
    renderer.loadMatrix(toEye);
    renderer.applyAppearance(getAppearance());
    // If the flag is still up, the build failed or a setter ran since, and the mesh is left out of
    // this frame.
    if (!m_needsRebuild)
        renderer.drawObject(*this);
    renderer.removeLight(light);
    renderer.setLighting(false);
    renderer.applyAppearance(nullptr);
    const auto& c = m_corners;
    // The same square in both windings, so that one faces a viewer above and the other a viewer
    // below.
    renderer.drawFilledQuad3d({c[0], c[1], c[2], c[3]}, {0.4f, 0.4f, 0}, 1);
    renderer.drawFilledQuad3d({c[1], c[0], c[3], c[2]}, {0.4f, 0.4f, 0}, 1);
    return result;
}

void _3DistanceGrid::drawDistances(Draw3dInfo& info)
{
    iRender3D& renderer = *info.getRenderer3D();
    const auto context = _3Models::context();
    SmartPtr<i3DFont> font = context ? context->getFont(FontId::Title) : SmartPtr<i3DFont>(renderer.get3DFont());
    // Without a usable font only the texts are missing; the caller goes on to draw the grid.
    if (!font || !font->isReady())
        return;
    renderer.set3DFont(font);
    const Mat4f toEye = info.getMatrixStack().top();

    auto black = make<_3Appearance>();
    black->init(CreateType::New, nullptr);
    auto material = make<_3Material>();
    material->init(CreateType::New, nullptr);
    material->setDiffuseColor({0, 0, 0});
    black->setMaterial(material);
    renderer.applyAppearance(black);
    renderer.setColor(0, 0, 0, 1);

    const Mat4f scale = Mat4f::scaling({0.6f, 0.6f, 1});
    // The grid's x axis as the eye sees it decides which way the texts must turn to read upright.
    for (const Label& label : layoutLabels(toEye.transformDirection({1, 0, 0}))) {
        const std::string text = label.text.stringAnsi();
        const TextExtent extent = font->getTextExtent(text);
        // Half of the extent after scaling by 0.6, hence 0.3: a text 10 wide is drawn 6 wide and
        // moved back by 3. The lift of 0.04 equals the tube radius, which puts the text level with
        // the top of the tubes.
        const Mat4f centre = Mat4f::translation({-0.3f * extent.width, 0.3f * (extent.bottom - extent.top), 0.04f});
        const Mat4f turn = label.turn == 0 ? Mat4f() : Mat4f::rotation({0, 0, 1}, label.turn);
        // Factors apply from left to right. The turn comes before the move to the label's place,
        // so a text turns about its own middle and not about the grid's.
        renderer.loadMatrix(scale * centre * turn * Mat4f::translation(label.at) * toEye);
        renderer.drawText3dRaw(text);
    }
}

// Lays one row of texts along y and one along x, both through the centre. The direction of the
// grid's x axis in the eye's frame picks the turn and the end from which each row counts.
std::vector<_3DistanceGrid::Label> _3DistanceGrid::layoutLabels(const Vec3f& xInEye) const
{
    const Yx::LengthConverterOnUsage units = converter();
    const int dimension = m_dimension;
    const double spacing = m_spacing, length = (dimension - 1) * spacing;
    const float ex = xInEye.x, ez = xInEye.z;
    // The rows cross at the centre, where their texts would overlap, so just one row keeps its
    // middle: the x row when the x axis runs more in depth than sideways, otherwise the y row.
    const bool skipMiddle = std::abs(ez) > std::abs(ex);
    // An even count has two middle lines: 1 and 2 of 4, but only 2 of 5.
    const auto isMiddle = [&](int i) { return i == dimension / 2 || (dimension % 2 == 0 && i == dimension / 2 - 1); };
    const auto text = [&](double value) {
        return String::figure(units.convert(value), 1) + units.getUnitAbbrev(false);
    };

    std::vector<Label> labels;
    const float flipped = ex < 0 ? 2 * HalfPi : 0;
    for (int i = 0; i < dimension; ++i) {
        if (skipMiddle && isMiddle(i))
            continue;
        const double value = (ex < 0 ? dimension - 1 - i : i) * spacing;
        labels.push_back({text(value), {0, float(i * spacing - length / 2), 0}, flipped});
    }
    // A negative ez means that x runs away from the eye. Values then rise with x, and the quarter
    // turn sets the texts across the line of sight.
    const float across = ez < 0 ? -HalfPi : HalfPi;
    for (int i = 0; i < dimension; ++i) {
        if (!skipMiddle && isMiddle(i))
            continue;
        const double value = (ez < 0 ? i : dimension - 1 - i) * spacing;
        labels.push_back({text(value), {float(i * spacing - length / 2), 0, 0}, across});
    }
    return labels;
}

// A selected grid wins if it is a direct child of this root; otherwise the last one collected is
// taken. Null when there is no root or no grid.
_3DistanceGrid* _3DistanceGrid::chosenIn(_3Root* root, Yx::Object* selected)
{
    if (!root)
        return nullptr;
    const Yx::AllocMain lock;
    if (auto* grid = dynamicCast<_3DistanceGrid>(selected); grid && grid->getParent() == root)
        return grid;
    const auto grids = root->collect<_3DistanceGrid>(1, 1);
    return grids.empty() ? nullptr : grids.back().get();
}

namespace Commands {
namespace {

class CreateCommand_3DistanceGrid : public Yx::Command {
public:
    CreateCommand_3DistanceGrid() : Command("_3DistanceGrid:Create", "Distance Grid", {Yx::CommandInput::Views}) {}

    SmartPtr<Yx::Object> execute(const Yx::StateContext& context) override
    {
        const auto views = dynamicCast<Yx::Views>(context.getFirstSelectionObject());
        // The view whose input came last, or else the first one there is.
        const auto inputView = OglViewer::of(context.getInputViewer());
        SmartPtr<_3Root> root(inputView ? inputView->getSceneRoot() : nullptr);
        if (!root && views) {
            const auto roots = views->collect<_3Root>(1, 1);
            root = roots.empty() ? nullptr : roots.front();
        }
        if (!root)
            return views;
        OglViewer* view = root->getViewer();
        // Held to the end of the function, so the grid is added and placed under one write lock.
        const AllocScene lock(view, AllocScene::getWriteContext());
        auto grid = make<_3DistanceGrid>();
        grid->init(CreateType::New, nullptr);
        // What the object tree calls its row.
        grid->setName(getTitle());
        grid->setVisible(true);
        root->addChild(grid);
        if (const auto camera = root->getCamera()) {
            // The camera's frame levelled: up is up, and the grid's y runs ahead in the direction of view.
            Vec3f ahead = camera->extractCamDir();
            ahead.z = 0;
            // A camera looking straight down, as (0, 0, -1), has no level part left. Its up
            // direction then serves as ahead, and the y axis if that fails too.
            if (ahead.length() < 1e-6f)
                ahead = camera->extractCamUpDir(), ahead.z = 0;
            if (ahead.length() < 1e-6f)
                ahead = {0, 1, 0};
            ahead.normalize();
            const Vec3f up(0, 0, 1);
            const Mat4f levelled = Mat4f::fromAxes(ahead.cross(up), up, -ahead, camera->getCamPos());
            // Lays the grid flat in the levelled frame: its y goes to -z, which is ahead there,
            // and its z goes to up.
            const Mat4f flat = Mat4f::rotation({1, 0, 0}, -HalfPi);
            grid->setTrafoOut(flat * levelled * Mat4f::translation({0, 0, -BelowEye}));
        }
        return views;
    }
};

/// Takes the grid out of its view; nothing else holds it.
class RemoveCommand_3DistanceGrid : public Yx::Command {
public:
    RemoveCommand_3DistanceGrid()
        : Command("_3DistanceGrid:Remove", "Remove Distance Grid", {Yx::CommandInput::Viewer3d})
    {}

    Yx::CommandState evaluate(const Yx::StateContext& context) const override
    {
        // The general conditions come first; the search for a grid runs only if they hold.
        const Yx::CommandState base = Command::evaluate(context);
        if (!base.isEnabled())
            return base;
        return {chosen(context) ? Yx::Accessibility::Enabled : Yx::Accessibility::Disabled};
    }

    SmartPtr<Yx::Object> execute(const Yx::StateContext& context) override
    {
        // The smart pointer keeps the grid alive after the root lets go of it, so that it can be
        // returned.
        const SmartPtr<_3DistanceGrid> grid(chosen(context));
        _3Root* root = grid ? grid->find3Root() : nullptr;
        if (!root)
            return nullptr;
        // Deselected while still in the tree, so the selection does not keep a grid that is gone
        // from the view.
        if (const auto model = Yx::Models::theRoot())
            model->deselectSubtree(grid);
        OglViewer* view = root->getViewer();
        {
            // The block ends the write lock before the view is asked to update.
            const AllocScene lock(view, AllocScene::getWriteContext());
            root->rmChild(grid);
        }
        if (view)
            view->update(true);
        return grid;
    }

private:
    // Shared by evaluate and execute, so the command is enabled by the same choice that it then
    // removes.
    static _3DistanceGrid* chosen(const Yx::StateContext& context)
    {
        const auto view = OglViewer::of(context.getInputViewer());
        return _3DistanceGrid::chosenIn(view ? view->getSceneRoot() : nullptr, context.getFirstSelectionObject());
    }
};

CreateCommand_3DistanceGrid createDistanceGrid;
RemoveCommand_3DistanceGrid removeDistanceGrid;

} // namespace
} // namespace Commands

} // namespace Yx3d
