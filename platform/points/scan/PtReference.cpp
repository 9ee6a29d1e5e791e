#include "points/scan/PtReference.h"

#include "model/RootObject.h"

namespace Yx {

RectSelection::RectSelection(const ScanDataInterf& scan, const Rect& cells) : SelectionEntry(scan)
{
    m_rect.left = std::clamp(cells.left, 0, scan.sizeCols());
    m_rect.top = std::clamp(cells.top, 0, scan.sizeRows());
    m_rect.right = std::clamp(cells.right, m_rect.left, scan.sizeCols());
    m_rect.bottom = std::clamp(cells.bottom, m_rect.top, scan.sizeRows());
}

SmartPtr<PtReference> PtReference::toWholeScan(const ScanDataInterf& scan)
{
    auto reference = make<PtReference>();
    reference->setSelectionData(make<RectSelection>(scan));
    return reference;
}

void PtReference::init(CreateType type, const AttrContainer* source)
{
    Base::init(type, source);
    if (const auto* original = dynamicCast<PtReference>(source))
        m_selection = original->getSelectionData();
}

SmartPtr<SelectionEntry> PtReference::getSelectionData() const
{
    {
        std::scoped_lock lock(m_selectionLock);
        if (m_selection)
            return m_selection;
    }
    const auto formula = getSelectionFormula();
    const RootObject* root = formula ? findRoot() : nullptr;
    auto selection = root ? formula->resolve(*root) : nullptr;
    std::scoped_lock lock(m_selectionLock);
    if (!m_selection)
        m_selection = selection;
    return m_selection;
}

void PtReference::setSelectionData(SmartPtr<SelectionEntry> selection)
{
    const auto formula = selection ? StoredPtSelection::of(*selection) : std::nullopt;
    {
        std::scoped_lock lock(m_selectionLock);
        std::swap(m_selection, selection);
    }
    storeFormula(formula);
}

std::optional<StoredPtSelection> PtReference::getSelectionFormula() const
{
    {
        std::scoped_lock lock(m_selectionLock);
        if (m_selection)
            return StoredPtSelection::of(*m_selection);
    }
    const auto* stored = findAttribute<String>(FormulaName);
    return stored ? StoredPtSelection::fromText(stored->get()) : std::nullopt;
}

void PtReference::setSelectionFormula(const std::optional<StoredPtSelection>& formula)
{
    {
        std::scoped_lock lock(m_selectionLock);
        m_selection = nullptr;
    }
    storeFormula(formula);
}

void PtReference::storeFormula(const std::optional<StoredPtSelection>& formula)
{
    const String text = formula ? formula->toText() : String();
    if (auto* stored = findAttribute<String>(FormulaName))
        stored->store(text);
    else if (formula)
        addAttribute(FormulaName, make<Attr<String>>(text));
}

SmartPtr<PointSet> PtReference::getPointSet() const
{
    const auto selection = getSelectionData();
    return selection ? selection->getPoints() : nullptr;
}

} // namespace Yx
