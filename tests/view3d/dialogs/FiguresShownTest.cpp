// A figure that rounds to zero, wherever the user reads it: in the dialogs, on a measurement's label, in the exports.

#include "export/ExportFile.h"
#include "export/ExportPoints.h"
#include "model/DlgBase.h"
#include "model/Shapes.h"
#include "points/scan/Ptx.h"
#include "support/DialogInView.h"
#include "ui/FitPropertiesWindow.h"
#include "view3d/annotation/_3MeasureObject.h"
#include "view3d/dialogs/_3DlgGridProperties.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/grid/_3GridContainers.h"
#include "view3d/shapes/_3LabelObject.h"

#include <QLineEdit>

#include <fstream>
#include <functional>
#include <sstream>

namespace Yx3d {
namespace {

/// Less than half of the last place that any of these places shows, on the negative side.
constexpr double JustBelowZero = -0.00001;

/// A scan of one cell, straight ahead of the scanner and a hair below and beside its axis.
class OneCellScan : public Yx::ScanSource {
public:
    OneCellScan() : ScanSource({"Hair", 1, 1, Mat4d<double>()}) {}
    void read(const Sink& sink) const override
    {
        const Yx::ScanPt cell = Yx::ScanPt::withIntensity(Vec3f(Vec3d<double>(JustBelowZero, JustBelowZero, 2)), 2048);
        sink(0, std::span(&cell, 1));
    }
    std::string identity() const override { return "one cell"; }
};

std::string lastLineOf(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string line, last;
    while (std::getline(in, line))
        last = line;
    return last;
}

class FiguresShown : public DialogInView {
protected:
    /// The Transformation page of a grid laid on a floor that leans by a hair, whose normal it shows to six places.
    std::string gridNormal()
    {
        {
            const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
            _3Grid::getDefaultInstance(&view.scene(), true)
                ->getGridAttrContainer()
                ->set(_3GridAttrContainer::Normal, Vec3f(float(JustBelowZero) / 100, 0, 1));
        }
        const auto dialog = open<_3DlgGridProperties>(_3Grid::getDefaultInstance(&view.scene(), false));
        auto* page = dialog->page<_3DlgGridTransformation>();
        page->ensureInitialised();
        return page->control<QLineEdit>("IDC_3PROP_NORMAL")->text().toStdString();
    }
    /// The figures of a fitted pipe whose axis leans by a hair off -y.
    std::string pipeFitAxis()
    {
        const auto pipe = add(make<Yx::Pipe>());
        pipe->set(Yx::Pipe::Axis, {JustBelowZero, -1, JustBelowZero});
        pipe->set(Yx::Pipe::Radius, 0.1);
        const auto fit = make<Yx::ObjectFit>();
        pipe->addChild(fit);
        const auto window = dynamicCast<Yx::FitPropertiesWindow>(Yx::DlgBase::create("DlgPipeFitProperties"));
        if (!window)
            return "no window";
        window->setObject(fit);
        window->showWindow();
        const std::string text = window->getText().toStdString();
        window->destroyWindow();
        const size_t axis = text.find("Axis: ");
        return axis == std::string::npos ? text : text.substr(axis, text.find('\n', axis) - axis);
    }
    /// The label of a measurement between two points that lie a hair apart.
    std::string measurementLabel()
    {
        const auto measurement = make<Yx::MeasureObject>();
        measurement->set(Yx::MeasureObject::Mode, 1);
        measurement->setSimplePolygon3d({{0, 0, 0}, {float(JustBelowZero), 0, 0}});
        EXPECT_TRUE(measurement->attachToModel());
        view.frame();
        const auto node = dynamicCast<_3MeasureObject>(view.nodeOf(measurement));
        for (const auto& label : node ? node->collect<_3LabelObject>(1, 1) : std::vector<SmartPtr<_3LabelObject>>{})
            if (label->getName() == "OverallLabel")
                return label->getCaption().utf8();
        return "no label";
    }
    std::string xyzExport()
    {
        const auto path = files / "hair.xyz";
        Yx::ExportFile file(path);
        Yx::writeXyz(file, {.grids = {std::make_shared<OneCellScan>()}});
        file.finish();
        return lastLineOf(path);
    }
    std::string ptxExport()
    {
        const auto path = files / "hair.ptx";
        Yx::writePtx(path, {std::make_shared<OneCellScan>()});
        return lastLineOf(path);
    }
};

TEST_F(FiguresShown, AFigureThatRoundsToZeroShowsNoSignWhereverFiguresArePrinted)
{
    const struct {
        const char* where;
        std::function<std::string()> shown;
        std::string expected;
    } places[] = {
        {"Grid Properties", [&] { return gridNormal(); }, "0 0 1 "},
        {"Fit Properties", [&] { return pipeFitAxis(); }, "Axis: 0.0000, -1.0000, 0.0000"},
        {"a measurement's label", [&] { return measurementLabel(); }, "Distance = 0.000m"},
        {"an XYZ export", [&] { return xyzExport(); }, "0.0000 0.0000 2.0000 128 128 128"},
        {"a PTX export", [&] { return ptxExport(); }, "0.0000 0.0000 2.0000 0.5001"},
    };
    for (const auto& place : places)
        EXPECT_EQ(place.shown(), place.expected) << place.where;
}

} // namespace
} // namespace Yx3d
