#include "points/scan/PtReference.h"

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
    std::scoped_lock lock(m_selectionLock);
    return m_selection;
}

void PtReference::setSelectionData(SmartPtr<SelectionEntry> selection)
{
    std::scoped_lock lock(m_selectionLock);
    std::swap(m_selection, selection);
}

SmartPtr<PointSet> PtReference::getPointSet() const
{
    const auto selection = getSelectionData();
    return selection ? selection->getPoints() : nullptr;
}

} // namespace Yx
