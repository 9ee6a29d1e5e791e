/*
 * Supplies probe nodes and computed scans for scene tests. mirrorAs registers a constructor that
 * gives model objects a probe as their aspect, so a test can change the model and then read the
 * probe's public fields. scanAt places a scan without points, and loadedScanAt fills one from
 * SphereScan, whose cells follow from their angles alone, so expected positions can be worked out
 * by hand. The isCloseTo helpers compare the results within a tolerance.
 */
#pragma once

#include "points/scan/PtSetObject.h"
#include "points/scan/ScanSource.h"
#include "support/ViewFixture.h"
#include "view3d/scene/VisualizerRegistry.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3ScanNode.h"

// Nodes that draw nothing and tell what the scene did to them.

namespace Yx3d {

// Reports the box and shape that the test gave it; both are public, so a test can change them
// after the node is in a scene.
class BoxProbe : public _3Object {
    KW_CLASS(BoxProbe, _3Object)
public:
    explicit BoxProbe(const Yx::Box& box = {}, FittedShape shape = {}) : box(box), shape(shape) { setVisible(true); }

    Yx::Box getBBox() const override { return box; }
    FittedShape getFittedShape() const override { return shape; }
    unsigned getNumRenderObjects() const override { return 1; }

    Yx::Box box;
    FittedShape shape;
};

// Its setters store what they are given in public fields, while the box is a fixed unit cube
// around the node's origin.
class ScanProbe : public _3ScanNode {
    KW_CLASS(ScanProbe, _3ScanNode)
public:
    void setScanPtDrawColor(Rgb8 drawColor) override { color = drawColor; }
    bool getRender2dSelection() const override { return showsSelection; }
    void setRender2dSelection(bool on) override { showsSelection = on; }
    Yx::Box getBBox() const override { return {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}; }

    SmartPtr<Yx::Object> getRefObject(unsigned) const override { return reference; }
    // The slot number plays no part: the last object passed is kept, and null clears it and
    // returns false.
    bool addRefObject(Yx::Object* object) override { return reference = object; }

    Rgb8 color;
    bool showsSelection = false;
    SmartPtr<Yx::Object> reference;
};

/// Gives the objects of a class a Node as their aspect, placed as they are.
template <class Object, class Node>
void mirrorAs()
{
    struct Constructor : Yx::_3DObjectConstructor {
        Yx::Object* createFrom(Yx::Object* object, Yx::VisibilityManager*) override
        {
            const auto node = make<Node>();
            // An object without a placement gets the default matrix.
            node->setDTrafoOut(object->getDTrafoOut().value_or(Mat4d<double>()));
            const Yx::AllocMain lock;
            object->set3dAspect(node);
            // Lets the node hear the messages sent to its object.
            object->attr(Yx::Object::MessageAttr).addObserver(node);
            return node;
        }
    };
    // Every new model brings the library's own constructors back, also the one that a view's camera symbol is read
    // into.
    _3Models::context()->visualizers().getVisualizer(VIS_CAMERAPOS);
    // Pending work has to finish before the registration below, or a late reset would replace it.
    // A test that makes another model calls mirrorAs again.
    Yx::SyncAll();
    Yx::Object::set3dAspectConstructor(Object::Class(), make<Constructor>());
}

/// A scan from the centre of a sphere of radius 5, one degree a cell, up to 30 degrees above and below the horizon.
class SphereScan : public Yx::ScanSource {
public:
    static constexpr int Rows = 60;

    SphereScan(int firstDegree, int degrees) : ScanSource({"Sphere", degrees, Rows, {}}), m_firstDegree(firstDegree) {}

    void read(const Sink& sink) const override
    {
        std::vector<Yx::ScanPt> cells;
        // Cells run column by column. From degree 0, cell 61 is column 1, row 1: azimuth 1.5 and
        // rise 28.5 degrees, the middle of its cell.
        for (int i = 0; i < int(header().numCells()); ++i) {
            const float azimuth = toRadians(m_firstDegree + i / Rows + 0.5f), rise = toRadians(29.5f - i % Rows);
            const Vec3f ray(std::cos(azimuth) * std::cos(rise), std::sin(azimuth) * std::cos(rise), std::sin(rise));
            // The ray has length 1, so times 5 it ends on the sphere.
            cells.push_back(Yx::ScanPt::withIntensity(ray * 5, 100));
        }
        sink(0, cells);
    }
    std::string identity() const override { return "sphere"; }

private:
    int m_firstDegree;
};

inline SmartPtr<Yx::PtSetObject> scanAt(const Vec3d<double>& position)
{
    const auto scan = make<Yx::PtSetObject>();
    scan->setDTrafoOut(Mat4d<double>::translation(position));
    return scan;
}

// The default 360 degrees give 360 x 60 = 21600 cells. A failed load is reported, but the scan is
// still returned.
inline SmartPtr<Yx::PtSetObject> loadedScanAt(const Vec3d<double>& position, int firstDegree = 0, int degrees = 360)
{
    const auto scan = scanAt(position);
    scan->setPointSet(make<Yx::ScanDataXYZ>(std::make_shared<SphereScan>(firstDegree, degrees)));
    EXPECT_EQ(scan->load(), Result::Ok);
    return scan;
}

inline testing::AssertionResult isCloseTo(const Vec3f& actual, const Vec3f& expected, float tolerance = 1e-4f)
{
    // A NaN coordinate fails, as the comparison is then false.
    if ((actual - expected).length() <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "it is (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

inline testing::AssertionResult isCloseTo(const Yx::Box& actual, const Yx::Box& expected, float tolerance = 1e-4f)
{
    const auto low = isCloseTo(actual.min, expected.min, tolerance);
    // The upper corner is compared once the lower one matches, so the message tells of the first
    // corner that is off.
    return low ? isCloseTo(actual.max, expected.max, tolerance) : low;
}

} // namespace Yx3d
