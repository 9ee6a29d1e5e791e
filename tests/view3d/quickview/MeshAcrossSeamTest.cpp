#include "QuickViewFixture.h"
#include "model/Command.h"
#include "model/DlgBase.h"
#include "points/selection/PointSelection.h"
#include "view3d/mesh/MeshCreator.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/mesh/_3MeshFit.h"
#include "view3d/quickview/_3QuickviewSelectionHandlers.h"
#include "view3d/scene/_3Geometry.h"
#include "view3d/scene/_3Transform.h"
#include "window/Keys.h"

#include <charconv>

namespace Yx3d {
namespace {

/// A ball of wall around the scanner whose colour tells where it lies: red grows with the azimuth's distance from
/// +x, green with the elevation. Columns and rows as in the landmark room: column 0 lies just right of +x.
class ColourRing : public Yx::ScanSource {
public:
    static constexpr double Radius = 4;

    ColourRing() : ScanSource({"Ring", 360, 120, {}}) {}

    static Rgb8 colorOf(const Vec3f& direction)
    {
        const double azimuth = std::abs(std::atan2(double(direction.y), double(direction.x)));
        const double elevation = std::asin(std::clamp(double(direction.z), -1.0, 1.0));
        return {uint8_t(std::lround(255 * azimuth / std::numbers::pi)),
                uint8_t(std::lround(127.5 + 127.5 * elevation / (std::numbers::pi / 3))), 64};
    }

    void read(const Sink& sink) const override
    {
        std::vector<Yx::ScanPt> cells;
        for (int column = 0; column < header().columns; ++column) {
            for (int row = 0; row < header().rows; ++row) {
                const double azimuth = 360.0 * (1 - (column + 0.5) / header().columns);
                const double elevation = 60.0 - 120.0 * (row + 0.5) / header().rows;
                const Vec3f ray = Landmark{azimuth, elevation, {}}.direction();
                cells.push_back(Yx::ScanPt::withColor(ray * float(Radius), colorOf(ray)));
            }
        }
        sink(0, cells);
    }
    std::string identity() const override { return "colour ring"; }
};

/// The columns and rows that a stored selection of cells names.
Rect cellsOfText(const String& text)
{
    std::istringstream words(text.utf8());
    std::string scan;
    Rect cells;
    words >> scan >> cells.left >> cells.top >> cells.right >> cells.bottom;
    return cells;
}

/// Somebody who drags a rectangle in a quick view of the ring and fits a mesh to it.
class MeshAcrossSeam : public QuickViewTest {
protected:
    MeshAcrossSeam()
    {
        const auto file = folder.path() / "ring.ptx";
        Yx::writePtx(file, {std::make_shared<ColourRing>()});
        scan = Yx::importPtx(*context, file, {.octree = Yx::OctreeKind::None})->collect<Yx::PtSetObject>().front();
        openQuickView(*scan);
        view->makeActive();
        sphere->updateSkySphere(view->getViewSettings(), false);
    }

    Vec2i pixelToward(double azimuth, double elevation) const
    {
        const Vec2i size = surface->getSize();
        const Vec3f window =
            view->camera()->fromWorldToClipSpace(Landmark{azimuth, elevation, {}}.direction() * 2.0f, size.x, size.y);
        return {int(std::lround(window.x)), size.y - int(std::lround(window.y))};
    }

    /// From the top left corner to the bottom right one, around the azimuth that the view looks to.
    SmartPtr<Yx::SelectionEntry> dragAround(double azimuth)
    {
        look(azimuth, 0);
        restingFrame();
        view->setEventHandler(make<Quickview3dRectSelectionHandler>());
        Yx::EventHandler& tool = *view->getEventHandler();
        const Vec2i from = pixelToward(azimuth + 10, 5), to = pixelToward(azimuth - 10, -5);
        tool.OnLButtonDown(Yx::MouseFlag::LeftButton, from);
        tool.OnMouseMove(Yx::MouseFlag::LeftButton, to);
        tool.OnLButtonUp(0, to);
        return model->getSelectedPoints2d();
    }

    SmartPtr<Yx::Object> runOnScan(const char* command)
    {
        const Yx::DlgBaseBlock noDialogs;
        const Yx::StateContext state(nullptr, Yx::SelectionList{scan});
        Yx::Command* match = Yx::UIDispatcher::getCommand(command);
        EXPECT_TRUE(match && match->evaluate(state).isEnabled()) << command;
        return match ? match->execute(state) : nullptr;
    }
    SmartPtr<_3Mesh> fitMesh() { return dynamicCast<_3Mesh>(runOnScan("_3MeshFit:Match")); }

    /// The wall as the mesh shows it, and where it lies.
    struct Shown {
        double area = 0;         ///< Of all triangles.
        double miscoloured = 0;  ///< Of those whose texture, in their middle, is not the wall's colour there.
        float widestColumns = 0; ///< Of the columns of the texture that a triangle's corners take.
    };

    static Shown shownBy(const _3BufferItem& vertices, const _3BufferItem& texCoords, const _3BufferItem& triangles,
                         const Yx::Image& texture)
    {
        const auto corners = vertices.getElements<Vec3f>();
        const auto uv = texCoords.getElements<Vec2f>();
        const auto indices = triangles.getElements<uint32_t>();
        const auto texel = [&](Vec2f at) {
            const int x = std::clamp(int(std::lround(at.x * float(texture.getWidth() - 1))), 0, texture.getWidth() - 1);
            const int y =
                std::clamp(int(std::lround(at.y * float(texture.getHeight() - 1))), 0, texture.getHeight() - 1);
            return texture.getImageData()[size_t(y) * size_t(texture.getWidth()) + size_t(x)];
        };
        Shown shown;
        for (size_t i = 0; i + 2 < indices.size(); i += 3) {
            const Vec3f a = corners[indices[i]], b = corners[indices[i + 1]], c = corners[indices[i + 2]];
            const Vec2f ua = uv[indices[i]], ub = uv[indices[i + 1]], uc = uv[indices[i + 2]];
            const double area = (b - a).cross(c - a).length() / 2;
            shown.area += area;
            const Rgba8 seen = texel((ua + ub + uc) / 3.0f);
            if (!isNear(seen, ColourRing::colorOf(((a + b + c) / 3.0f).normalized()), 12))
                shown.miscoloured += area;
            const float columns =
                (std::max({ua.x, ub.x, uc.x}) - std::min({ua.x, ub.x, uc.x})) * float(texture.getWidth() - 1);
            shown.widestColumns = std::max(shown.widestColumns, columns);
        }
        return shown;
    }

    SmartPtr<Yx::PtSetObject> scan;
};

TEST_F(MeshAcrossSeam, ARectangleOverTheSeamMeshesAndTexturesOnlyTheColumnsOnBothSidesOfIt)
{
    // Twenty degrees wide, one column a degree: the seam lies ahead, away from it the middle of the grid.
    for (const double ahead : {0.0, 180.0}) {
        SCOPED_TRACE(ahead);
        const auto selection = dragAround(ahead);
        ASSERT_TRUE(selection);
        const auto mesh = fitMesh();
        ASSERT_TRUE(mesh);
        const auto fit = _3MeshFit::getActiveIn(mesh);
        ASSERT_TRUE(fit && fit->getTextureImage());

        const Rect cells = cellsOfText(fit->getSelectionFormula()->toText());
        EXPECT_GE(cells.width(), 20);
        EXPECT_LE(cells.width(), 24) << "columns " << cells.left << " to " << cells.right;
        const Yx::Image& texture = *fit->getTextureImage();
        EXPECT_EQ(texture.getWidth(), cells.width());
        EXPECT_EQ(texture.getHeight(), cells.height());

        const _3Geometry& geometry = *mesh->getGeometry();
        const Shown shown =
            shownBy(*geometry.getVertexBuffer(), *geometry.getTexCoordBuffer(0), *geometry.getIndexBuffer(), texture);
        // Twenty degrees by ten of a ball of 4 m, as the view shows them.
        const double wall = ColourRing::Radius * ColourRing::Radius * toRadians(20.0) * 2 * std::sin(toRadians(5.0));
        EXPECT_NEAR(shown.area, wall, 0.2 * wall);
        EXPECT_LT(shown.miscoloured, 0.02 * shown.area);
        EXPECT_LT(shown.widestColumns, float(cells.width()) / 2) << "no triangle reaches across the picture";

        // As a model file brings the fit back: the text alone, which selects the same columns again.
        const auto reread = make<Yx::PtReference>();
        reread->setSelectionFormula(
            Yx::PtSelectionFormula::fromText(fit->getSelectionFormula()->toText(), scan->getPointSet()->getRect()));
        ASSERT_TRUE(reread->getSelectionData());
        EXPECT_EQ(reread->getSelectionData()->getSpan(), cells);
        const auto creator = make<MeshCreator>();
        ASSERT_EQ(creator->createMesh(reread), Result::Ok);
        EXPECT_EQ(creator->getTextureImage()->getWidth(), cells.width());
        const Shown again = shownBy(*creator->getVertexBuffer(), *creator->getTextureCoords(),
                                    *creator->getIndexBuffer(), *creator->getTextureImage());
        // Now every cell of the span, from the middle of the first to that of the last, a degree each.
        const double span = ColourRing::Radius * ColourRing::Radius * toRadians(cells.width() - 1.0) * 2 *
                            std::sin(toRadians(cells.height() - 1.0) / 2);
        EXPECT_NEAR(again.area, span, 0.05 * span);
        EXPECT_LT(again.miscoloured, 0.02 * again.area);
        mesh->remove();
    }
}

TEST_F(MeshAcrossSeam, TilesOfARectangleOverTheSeamMeshAndTextureOnlyTheColumnsOnBothSidesOfIt)
{
    for (const double ahead : {0.0, 180.0}) {
        SCOPED_TRACE(ahead);
        ASSERT_TRUE(dragAround(ahead));
        const Rect selected = model->getSelectedPoints2d()->getSpan();
        const auto tiles = dynamicCast<_3Transform>(runOnScan("_3MeshFit:MatchAll"));
        ASSERT_TRUE(tiles);
        ASSERT_EQ(tiles->getChildren().size(), 1u) << "twenty columns make one tile";
        const auto mesh = dynamicCast<_3Mesh>(tiles->getChildren().front());
        ASSERT_TRUE(mesh);
        const auto fit = _3MeshFit::getActiveIn(mesh);
        ASSERT_TRUE(fit && fit->getTextureImage());
        EXPECT_EQ(cellsOfText(fit->getSelectionFormula()->toText()), selected) << "the fit keeps the selection";

        // The stray filter takes the rim of the selection, as it takes that of any selection.
        const Yx::Image& texture = *fit->getTextureImage();
        EXPECT_LE(texture.getWidth(), selected.width());
        EXPECT_GE(texture.getWidth(), selected.width() - 2);
        EXPECT_LE(texture.getHeight(), selected.height());
        const _3Geometry& geometry = *mesh->getGeometry();
        const Shown shown =
            shownBy(*geometry.getVertexBuffer(), *geometry.getTexCoordBuffer(0), *geometry.getIndexBuffer(), texture);
        const double wall = ColourRing::Radius * ColourRing::Radius * toRadians(20.0) * 2 * std::sin(toRadians(5.0));
        EXPECT_NEAR(shown.area, wall, 0.25 * wall);
        EXPECT_LT(shown.miscoloured, 0.02 * shown.area);
        EXPECT_LT(shown.widestColumns, float(texture.getWidth()) / 2) << "no triangle reaches across the picture";
        tiles->remove();
    }
}

} // namespace
} // namespace Yx3d
