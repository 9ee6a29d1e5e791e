#include "points/scan/FilterStray.h"
#include "points/scan/PtSetObject.h"
#include "points/selection/PointSelection.h"

#include <sstream>

namespace Yx {

SmartPtr<PtSelectionFormula> PtSelectionFormula::ofCells(SmartPtr<SelectionEntry> entry)
{
    if (!entry)
        return nullptr;
    auto formula = make<PtSelectionFormula>();
    formula->m_kind = Kind::Cells;
    Cells& cells = formula->m_cells;
    if (const auto scan = entry->getPoints()->getContainer())
        cells.scan = scan->getUuid();
    cells.rect = entry->getRect();
    if (isA<MaskSelection>(entry.get())) {
        for (int y = cells.rect.top; y < cells.rect.bottom; ++y) {
            for (int x = cells.rect.left; x < cells.rect.right; ++x)
                cells.mask.push_back(entry->isSelected({x, y}));
        }
    }
    formula->m_entry = std::move(entry);
    return formula;
}

String PtSelectionFormula::toText() const
{
    if (m_kind != Kind::Cells || m_cells.scan == Uuid::NIL)
        return String();
    const Rect& rect = m_cells.rect;
    std::ostringstream text;
    text << m_cells.scan.toString().utf8() << ' ' << rect.left << ' ' << rect.top << ' ' << rect.right << ' '
         << rect.bottom;
    if (!m_cells.mask.empty()) {
        // Runs of equal flags, starting with a run of selected cells.
        text << " mask";
        bool value = true;
        size_t run = 0;
        for (const bool flag : m_cells.mask) {
            if (flag != value) {
                text << ' ' << run;
                value = flag;
                run = 0;
            }
            ++run;
        }
        text << ' ' << run;
    }
    return text.str();
}

SmartPtr<PtSelectionFormula> PtSelectionFormula::fromText(const String& text)
{
    std::istringstream in(text.utf8());
    std::string uuid, word;
    Cells cells;
    Rect& rect = cells.rect;
    if (!(in >> uuid >> rect.left >> rect.top >> rect.right >> rect.bottom))
        return nullptr;
    cells.scan = Uuid::fromString(uuid);
    if (cells.scan == Uuid::NIL || rect.width() < 0 || rect.height() < 0)
        return nullptr;
    if (in >> word) {
        if (word != "mask")
            return nullptr;
        const size_t count = size_t(rect.width()) * size_t(rect.height());
        bool value = true;
        for (size_t run = 0; in >> run; value = !value) {
            if (cells.mask.size() + run > count)
                return nullptr;
            cells.mask.insert(cells.mask.end(), run, value);
        }
        if (cells.mask.size() != count)
            return nullptr;
    }
    auto formula = make<PtSelectionFormula>();
    formula->m_kind = Kind::Cells;
    formula->m_cells = std::move(cells);
    return formula;
}

SmartPtr<SelectionEntry> PtSelectionFormula::getSelectionEntry(const Object* root) const
{
    if (m_kind != Kind::Cells)
        return nullptr;
    if (m_cells.scan == Uuid::NIL || !root)
        return m_entry;
    for (const auto& scan : const_cast<Object*>(root)->collect<PtSetObject>()) {
        if (scan->getUuid() != m_cells.scan)
            continue;
        const auto points = scan->getScanDataInterf();
        if (!points)
            return nullptr;
        if (m_entry && m_entry->getPoints() == points->getPoints())
            return m_entry;
        if (m_cells.mask.empty())
            return make<RectSelection>(*points, m_cells.rect);
        return make<MaskSelection>(*points, m_cells.rect, m_cells.mask);
    }
    return m_entry;
}

} // namespace Yx
