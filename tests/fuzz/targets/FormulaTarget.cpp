/*
 * Stores text as the selection formula of a point reference and checks the selection that comes of
 * it. One small grid scan is imported and loaded in the constructor and serves all runs; `run`
 * puts a new reference below it, asks for the selection and removes the reference again. Text that
 * yields no selection makes `run` return false, whereas a selection that breaks a rule in
 * `useWholly` throws `std::logic_error`.
 */
#include "fuzz/targets/Target.h"

#include "fits/ObjectFits.h"
#include "model/AppInterface.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "points/scan/PtReference.h"
#include "points/scan/PtSetObject.h"
#include "points/scan/ScanImport.h"
#include "points/scan/ScanPtVisitor.h"
#include "points/selection/PointSelection.h"

namespace Fuzz {
namespace {

using namespace Yx;

// The seeds depend on this size: "0 0 7 5" spans the whole grid, and the numbers of its mask add
// up to 7 * 5 = 35. Those of the other mask add up to (6 - 2) * (4 - 1) = 12.
constexpr int Columns = 7, Rows = 5;

struct CountingVisitor : ScanPtVisitor {
    int visit(const ScanPt&) override
    {
        ++points;
        return Visit::Continue;
    }
    size_t points = 0;
};

/// The text of a fit's stored selection, with ScanMark for the uuid of a scan in the model, read as a model file's fit
/// reads it; what it selects is then walked both ways that fits and jobs walk it.
class FormulaTarget : public Target {
public:
    FormulaTarget()
    {
        Models::the()->setAppInterface(make<AppInterface>());
        m_model->makeCurrent();
        importPtx(*m_model, m_folder.write("grid.ptx", gridPtx(Columns, Rows)), {.octree = OctreeKind::None});
        SyncAll();
        const auto scans = m_model->root()->collect<PtSetObject>();
        if (scans.size() != 1 || scans[0]->load() != Result::Ok)
            throw std::logic_error("The target's scan cannot be read.");
        m_scan = scans[0];
        m_scanId = m_scan->getUuid().toString().utf8();
    }

    ~FormulaTarget() override
    {
        // The scan belongs to the model, so this reference to it is given up before the context is
        // removed.
        m_scan.reset();
        SyncAll();
        Models::the()->rmContext(m_model->getId());
        SyncAll();
    }

    std::vector<std::string> seeds() override
    {
        // Built one by one: GCC's bounds warning misreads a list of temporaries joined with `+` under the checkers.
        std::vector<std::string> seeds;
        for (const char* cells : {" 2 1 6 4", " 2 1 6 4 mask 1 2 3 2 1 2 1", " 0 0 7 5 mask 0 7 1 27", " -2 1 3 4"})
            seeds.push_back(std::string(ScanMark).append(cells));
        return seeds;
    }

    bool run(std::string_view input) override
    {
        std::string text(input);
        // Stepping over the inserted uuid keeps the search from looking at it again, so each mark
        // is replaced once.
        for (size_t at = 0; (at = text.find(ScanMark, at)) != text.npos; at += m_scanId.size())
            text.replace(at, ScanMark.size(), m_scanId);

        const auto reference = make<PtReference>();
        reference->addAttribute("SelectionFormula", make<Attr<String>>(String(text)));
        m_scan->addChild(reference);
        const auto selection = reference->getSelectionData();
        if (selection)
            useWholly(*selection, *reference->getSelectionFormula());
        // Leaves the shared model ready for the next input, without this run's reference or the
        // exceptions noted on the root.
        reference->remove();
        m_model->root()->clearExceptions();
        return selection != nullptr;
    }

private:
    static constexpr std::string_view ScanMark = "$SCAN";

    void useWholly(SelectionEntry& selection, const PtSelectionFormula& formula) const
    {
        const Rect grid = m_scan->getScanDataInterf()->getRect(), cells = selection.getRect();
        if (cells.left < grid.left || cells.top < grid.top || cells.right > grid.right || cells.bottom > grid.bottom)
            throw std::logic_error("A selection reaches out of its grid.");
        CountingVisitor visitor;
        selection.runVisitor(visitor);
        if (visitor.points != readSelectedPoints(selection).size())
            throw std::logic_error("The two walks of a selection disagree.");
        // The comparison starts from the formula's own text and not from the input, which may
        // spell the same selection differently.
        const String text = formula.toText();
        const auto again = PtSelectionFormula::fromText(text, grid);
        if (!again || again->toText() != text)
            throw std::logic_error("A selection's text is not read back as it was written.");
    }

    const SmartPtr<ModelContext> m_model = Models::the()->newContext();
    SmartPtr<PtSetObject> m_scan;
    std::string m_scanId;
};

} // namespace

std::unique_ptr<Target> makeFormulaTarget()
{
    return std::make_unique<FormulaTarget>();
}

} // namespace Fuzz
