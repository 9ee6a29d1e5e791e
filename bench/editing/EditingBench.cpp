// Times what the texture tool, the material dialog and the dialog for rows of clipping boxes do on every apply or
// keystroke, and prints one JSON object for each: cube texture coordinates for twice the triangles, a material
// change on twice the meshes, and twice the preview boxes of a row. The ratios are recorded, not checked; all should
// stay near 2.
//
//     yx3d-bench-editing

#include "Renderer3D/_3BufferItem.h"
#include "base/Time.h"
#include "model/AllocMain.h"
#include "model/ClippingBox.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "view3d/Library.h"
#include "view3d/editing/ClippingBoxRowPreview.h"
#include "view3d/editing/MaterialEditing.h"
#include "view3d/editing/TextureTooling.h"
#include "view3d/embed/ModelView.h"
#include "view3d/material/Texture2dMapping.h"
#include "view3d/scene/_3Geometry.h"
#include "view3d/scene/_3Root.h"
#include "window/OffscreenSurface.h"

#include <cmath>
#include <cstdio>

namespace {

using namespace Yx3d;

// Each figure is the fastest of this many rounds, which leaves out rounds slowed by other work.
constexpr int Rounds = 5;

/// A wavy sheet of about `triangles` triangles, two to each square of a grid.
SmartPtr<_3Geometry> sheetOf(size_t triangles)
{
    // Rounded down, so the sheet can be a little smaller than asked: for 1,000,000 triangles the
    // side is 707 squares, which makes 999,698. For 2,000,000 it is exactly 1000.
    const auto side = size_t(std::sqrt(double(triangles) / 2));
    std::vector<Vec3f> vertices;
    vertices.reserve((side + 1) * (side + 1));
    for (size_t y = 0; y <= side; ++y) {
        for (size_t x = 0; x <= side; ++x)
            vertices.emplace_back(float(x), float(y), std::sin(float(x + y) * 0.1f));
    }
    std::vector<uint32_t> indices;
    indices.reserve(side * side * 6);
    for (size_t y = 0; y < side; ++y) {
        for (size_t x = 0; x < side; ++x) {
            // A row has side + 1 vertices, one more than its squares, so `above` is the same
            // column one row on: with a side of 707, the square at x = 0, y = 1 has corner 708 and
            // above 1416. Its two triangles share the diagonal from corner + 1 to above and are
            // wound the same way.
            const auto corner = uint32_t(y * (side + 1) + x), above = uint32_t(corner + side + 1);
            indices.insert(indices.end(), {corner, corner + 1, above, corner + 1, above + 1, above});
        }
    }
    auto geometry = make<_3Geometry>();
    geometry->setVertexBuffer(_3BufferItem::from(vertices));
    geometry->setIndexBuffer(_3BufferItem::from(indices, BufferKind::SingleIndex));
    return geometry;
}

double secondsForCubeCoordinates(_3Geometry& geometry)
{
    // Made before the clock starts, so only the computing of the coordinates is timed.
    const auto mapping = make<Texture2dCubeMapping>();
    const double start = Kw_1_1::Time::now();
    setTextureCoordinates(geometry, *mapping, Mat4d<float>::translation({1, 2, 3}));
    return Kw_1_1::Time::now() - start;
}

void measureCubeCoordinates()
{
    constexpr size_t Count = 1'000'000;
    const auto single = sheetOf(Count), twice = sheetOf(2 * Count);
    double singleSeconds = HUGE_VAL, twiceSeconds = HUGE_VAL;
    // Both sizes are timed in every round, so a slow stretch of the machine falls on both and
    // distorts the ratio less than two separate loops would.
    for (int round = 0; round < Rounds; ++round) {
        singleSeconds = std::min(singleSeconds, secondsForCubeCoordinates(*single));
        twiceSeconds = std::min(twiceSeconds, secondsForCubeCoordinates(*twice));
    }
    // The count comes from the index buffer, three indices to a triangle, and so shows the rounded
    // size of the sheet and not `Count`.
    std::printf("{\"made\": \"cube texture coordinates\", \"triangles\": %zu, \"seconds\": %.4f, "
                "\"twice_as_many_s\": %.4f, \"ratio\": %.2f}\n",
                single->getIndexBuffer()->getCount() / 3, singleSeconds, twiceSeconds, twiceSeconds / singleSeconds);
}

double secondsForPreview(ClippingBoxRowPreview& preview, const SmartPtr<Yx::ClippingBox>& box, int number)
{
    const double start = Kw_1_1::Time::now();
    // Half of `number` is asked for, 25 for 50 and 50 for 100. The boxes that result are counted
    // by the caller through getBoxes().
    preview.show(box, {.sign = 3, .number = number / 2, .originDistance = 1.5});
    return Kw_1_1::Time::now() - start;
}

/// A folder of `count` spheres, as a view shows it.
SmartPtr<_3Object> spheresIn(ModelView& view, Yx::RootObject& model, int count)
{
    const auto folder = make<Yx::Transform>();
    Yx::ObjectList spheres;
    for (int i = 0; i < count; ++i) {
        auto sphere = make<Yx::Sphere>();
        // Rows of forty: i = 45 lands at (5, 1, 0). The division is done on whole numbers, before
        // the conversion to double.
        sphere->set(Yx::Sphere::Position, {double(i % 40), double(i / 40), 0});
        spheres.push_back(sphere);
    }
    // The folder is filled before it joins the model, so the spheres arrive with it in one
    // addition.
    folder->addChildren(spheres);
    model.addChild(folder);
    // The queue has to be served first, so that the view has a node for the folder when it is
    // looked up.
    Yx::SyncAll();
    const Yx::AllocMain lock;
    return view.scene().lookupMatchToObject(folder.get());
}

/// Opening the dialog, a new base colour, and closing it. `edited` tells how many nodes it changed.
double secondsForMaterial(const SmartPtr<_3Object>& folder, size_t& edited)
{
    const double start = Kw_1_1::Time::now();
    {
        // The inner block ends the life of `editing` before the clock is read, which is how
        // closing the dialog gets into the time.
        MaterialEditing editing(folder);
        edited = editing.getNodeCount();
        editing.pickColor(MaterialEditing::Diffuse, Rgb8{200, 10, 10});
        MaterialEditing::Controls controls{.modesShown = true};
        controls.modes.fill(MaterialApplyMode::Replace);
        editing.apply(controls);
    }
    return Kw_1_1::Time::now() - start;
}

void measureMaterial(ModelView& view, Yx::RootObject& model)
{
    constexpr int Count = 1'000;
    // Both folders stay in the model and go only with the context, so the preview of box rows is
    // timed later with these 3,000 spheres still in the scene.
    const auto single = spheresIn(view, model, Count), twice = spheresIn(view, model, 2 * Count);
    double singleSeconds = HUGE_VAL, twiceSeconds = HUGE_VAL;
    size_t singleNodes = 0, twiceNodes = 0;
    for (int round = 0; round < Rounds; ++round) {
        singleSeconds = std::min(singleSeconds, secondsForMaterial(single, singleNodes));
        twiceSeconds = std::min(twiceSeconds, secondsForMaterial(twice, twiceNodes));
    }
    // The mesh counts are those the dialog reported in the last round, so a folder whose nodes it
    // didn't find shows up in the output.
    std::printf("{\"edited\": \"materials of meshes\", \"meshes\": %zu, \"seconds\": %.4f, \"twice\": %zu, "
                "\"twice_as_many_s\": %.4f, \"ratio\": %.2f}\n",
                singleNodes, singleSeconds, twiceNodes, twiceSeconds, twiceSeconds / singleSeconds);
}

void measureWithView()
{
    constexpr int Count = 50;
    const auto context = Yx::Models::the()->newContext();
    context->makeCurrent();
    const auto view = ModelView::open(make<Yx::OffscreenSurface>(Vec2i(320, 240)));
    view->makeActive();
    measureMaterial(*view, *context->root());
    const auto box = make<Yx::ClippingBox>();
    context->root()->getSpecialFolder(Yx::ObjName::ClippingBoxes, true)->addChild(box);
    Yx::SyncAll();

    // One preview serves both sizes in turn. As the counts alternate, no call repeats the request
    // before it, and each has to change the row that is shown.
    ClippingBoxRowPreview preview;
    double singleSeconds = HUGE_VAL, twiceSeconds = HUGE_VAL;
    size_t shown = 0, shownTwice = 0;
    for (int round = 0; round < Rounds; ++round) {
        singleSeconds = std::min(singleSeconds, secondsForPreview(preview, box, Count));
        // Counted after the clock has stopped, and before the next call replaces the row.
        shown = preview.getBoxes().size();
        twiceSeconds = std::min(twiceSeconds, secondsForPreview(preview, box, 2 * Count));
        shownTwice = preview.getBoxes().size();
    }
    std::printf("{\"shown\": \"preview boxes of a row\", \"boxes\": %zu, \"seconds\": %.4f, \"twice\": %zu, "
                "\"twice_as_many_s\": %.4f, \"ratio\": %.2f}\n",
                shown, singleSeconds, shownTwice, twiceSeconds, twiceSeconds / singleSeconds);
    // The preview goes while its view and context still exist; then the window is closed, the
    // queue served and the context removed.
    preview.remove();
    view->destroyWindow();
    Yx::SyncAll();
    Yx::Models::the()->rmContext(context->getId());
}

} // namespace

int main()
{
    Yx3d::attach();
    measureCubeCoordinates();
    measureWithView();
    // Serves what removing the context may have queued, while the library is still attached.
    Yx::SyncAll();
    Yx3d::detach();
}
