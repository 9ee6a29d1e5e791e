// The unit that each field of a properties dialog shows beside it.

#include "model/LengthConverter.h"
#include "model/Shapes.h"
#include "support/DialogInView.h"
#include "ui/PropBase.h"
#include "ui/Widgets.h"
#include "view3d/dialogs/DlgCreateSlicesAlongAxis.h"
#include "view3d/dialogs/_3DlgDistanceGrid.h"
#include "view3d/dialogs/_3DlgGridProperties.h"
#include "view3d/dialogs/_3DlgMeshGenParams.h"
#include "view3d/dialogs/_3DlgTransformProperties.h"
#include "view3d/grid/_3DistanceGrid.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/scene/_3Transform.h"

#include <QLabel>

#include <algorithm>
#include <map>

namespace Yx3d {
namespace {

// What a label is expected to show. None stands for a label that exists but is empty; a label that
// is not there at all is a failure.
enum class Unit { Length, Angle, None };

class FieldUnits : public DialogInView {
protected:
    /// Every page initialised, as a user who visits each tab makes them.
    static void visitEveryPage(Yx::SheetDlgWindow& dialog)
    {
        // Pages are set up lazily, so each tab is selected and its page then initialised; labels
        // read earlier might not have their final text. Tabs whose widget is no PropBase are
        // selected but otherwise passed over.
        for (int index = 0; index < dialog.getSheet()->count(); ++index) {
            dialog.getSheet()->setCurrentIndex(index);
            if (auto* page = dynamic_cast<Yx::PropBase*>(dialog.getSheet()->widget(index)))
                page->ensureInitialised();
        }
    }

    // The expected text comes from the converters and not from literals, so the test follows
    // whatever main unit is set.
    static QString shown(Unit unit)
    {
        switch (unit) {
        case Unit::Length: return Yx::toQt(Yx::LengthConverterOnUsage(Yx::LengthUsage::Main).getUnitAbbrev(true));
        case Unit::Angle: return Yx::toQt(Yx::AngleConverterOnUsage(Yx::LengthUsage::Main).getUnitAbbrev(true));
        case Unit::None: return "";
        }
        // Reached only by a value outside the enumerators. The switch has no default, so a
        // compiler that warns about unhandled enumerators can point out a newly added one.
        return "?";
    }

    /// The text of each label of the dialog that stands for a unit, by its id.
    static std::map<std::string, QString> unitLabels(const QWidget& dialog)
    {
        // Keyed by id, so of two labels with the same id only the last one found is kept. Pages
        // that reuse an id must therefore be passed in one at a time.
        std::map<std::string, QString> labels;
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            const std::string id = label->objectName().toStdString();
            if (id.starts_with("IDC_UNIT") || id.starts_with("IDC_STATIC_LENGTH") ||
                id.starts_with("IDC_STATIC_ANGLE") || id == "IDC_LENGTH_UNIT")
                labels[id] = label->text();
        }
        return labels;
    }

    // Compares in both directions: each listed field must have a label with the right text, and
    // each unit label found must be listed. A label newly added to a dialog thus fails the test
    // until its unit is entered in the table. All failures are non-fatal, so one run reports every
    // mismatch.
    void expectUnits(const char* dialogName, const QWidget& dialog,
                     const std::vector<std::pair<std::string, Unit>>& fields) const
    {
        const auto labels = unitLabels(dialog);
        for (const auto& [id, unit] : fields) {
            const auto found = labels.find(id);
            if (found == labels.end())
                ADD_FAILURE() << dialogName << ": no unit label " << id;
            else
                EXPECT_EQ(found->second, shown(unit)) << dialogName << ", " << id;
        }
        // The count projects each pair onto its id; zero means that the table has no entry for
        // this label.
        for (const auto& [id, text] : labels)
            EXPECT_TRUE(std::ranges::count(fields, id, &std::pair<std::string, Unit>::first))
                << dialogName << ": the table leaves out " << id << " " << text.toStdString();
    }
};

TEST_F(FieldUnits, LengthsShowTheLengthUnitAnglesDegreesAndDirectionsNone)
{
    {
        // The view's grid is made under the scene's write lock. The block ends the lock before the
        // dialog is opened.
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        _3Grid::getDefaultInstance(&view.scene(), true);
    }
    const auto grid = open<_3DlgGridProperties>(_3Grid::getDefaultInstance(&view.scene(), false));
    visitEveryPage(*grid);
    // The grid's style in a new view is regular: both axes measure lengths.
    expectUnits("Grid Properties, Grid", *grid->page<_3DlgGrid>(),
                {{"IDC_UNIT_4121", Unit::Length},
                 {"IDC_UNIT_4122", Unit::Length},
                 {"IDC_UNIT_4123", Unit::Length},
                 {"IDC_UNIT_4124", Unit::Length},
                 {"IDC_UNIT_4125", Unit::Length},
                 {"IDC_UNIT_4126", Unit::Length}});
    // IDC_UNIT_4121 stands for a length on the Grid page but for a direction without unit here,
    // which is why the two pages are checked separately and not as one dialog.
    expectUnits("Grid Properties, Transformation", *grid->page<_3DlgGridTransformation>(),
                {{"IDC_UNIT_4122", Unit::Length}, {"IDC_UNIT_4121", Unit::None}, {"IDC_UNIT_4116", Unit::Angle}});

    // The transform belongs to the model, while the dialog works on the node that the view made
    // for it.
    const auto folder = add(make<Yx::Transform>());
    const auto transform = open<_3DlgTransformProperties>(dynamicCast<_3Transform>(view.nodeOf(folder)));
    visitEveryPage(*transform);
    expectUnits("Transformation", *transform,
                {{"IDC_STATIC_LENGTH1_3D", Unit::Length}, {"IDC_STATIC_ANGLE1_3D", Unit::Angle}});

    // The whole dialog is searched, so one table covers the labels of all its tabs: the size's
    // IDC_UNIT together with the length and the angle of the placement.
    const auto distanceGrid = open<_3DlgDistanceGrid>(view.addNode(make<_3DistanceGrid>()));
    visitEveryPage(*distanceGrid);
    expectUnits(
        "Distance Grid", *distanceGrid,
        {{"IDC_UNIT", Unit::Length}, {"IDC_STATIC_LENGTH1_3D", Unit::Length}, {"IDC_STATIC_ANGLE1_3D", Unit::Angle}});

    // This dialog is opened without an object, and its labels are read without visiting any pages.
    const auto meshing = open<_3DlgMeshGenParams>();
    expectUnits("Mesh Generation Parameters", *meshing,
                {{"IDC_UNIT_4121", Unit::Length}, {"IDC_UNIT_4122", Unit::Length}, {"IDC_UNIT_4116", Unit::Angle}});
}

} // namespace
} // namespace Yx3d
