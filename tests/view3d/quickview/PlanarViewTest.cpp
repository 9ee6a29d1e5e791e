#include "QuickViewFixture.h"
#include "model/Base2dViewer.h"
#include "view3d/quickview/_3QuickviewIdentifyHandlers.h"

namespace Yx3d {
namespace {

/// The room's grid as a picture of its own, magnified and scrolled, with the identification tool in it.
class PlanarView : public QuickViewTest {
protected:
    void SetUp() override
    {
        scan = importRoom();
        picture = Yx::Base2dViewer::open(scan);
        picture->makeActive();
        picture->makeInputViewer();
        tool = make<QuickviewIdentifyObjectsHandler>();
        tool->setTemporary(true);
        picture->setEventHandler(tool);
    }
    void TearDown() override { picture->destroyWindow(); }

    SmartPtr<Yx::PtSetObject> scan;
    SmartPtr<Yx::Base2dViewer> picture;
    SmartPtr<QuickviewIdentifyObjectsHandler> tool;
};

TEST_F(PlanarView, GivesTheToolsTheCellUnderTheMouseAndNoneBesideTheGrid)
{
    // Two window pixels a cell; the window's corner shows the picture from column 300.5 and row 100.
    picture->setZoom(2);
    picture->setScrollPosition({300.5, 100});
    struct Case {
        Vec2i pixel, cell;
    };
    for (const Case& c : {Case{{0, 0}, {300, 100}},
                          {{1, 1}, {301, 100}},
                          {{2, 2}, {301, 101}},
                          {{118, 38}, {359, 119}},
                          // One past the last column and the last row.
                          {{119, 0}, Yx::ScanDataInterf::NoCell},
                          {{0, 40}, Yx::ScanDataInterf::NoCell}})
        EXPECT_EQ(tool->convertMousePos2dToScanPos2d(c.pixel), c.cell) << c.pixel.x << ", " << c.pixel.y;

    // Scrolled before the first column and row.
    picture->setScrollPosition({-3, -3});
    EXPECT_EQ(tool->convertMousePos2dToScanPos2d({5, 5}), Yx::ScanDataInterf::NoCell);
    EXPECT_EQ(tool->convertMousePos2dToScanPos2d({6, 6}), Vec2i(0, 0));
}

} // namespace
} // namespace Yx3d
