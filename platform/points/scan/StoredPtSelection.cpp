/*
 * Carries a selection of scan cells through a model file's text: `of` takes it from a live
 * selection, `toText` and `fromText` write and read it, and `resolve` finds the scan again by its
 * uuid. An empty mask stands for the whole rectangle throughout, so only a MaskSelection gets
 * flags.
 */
#include "points/scan/StoredPtSelection.h"

#include "points/scan/FilterStray.h"
#include "points/scan/PtSetObject.h"

#include <sstream>

namespace Yx {

std::optional<StoredPtSelection> StoredPtSelection::of(const SelectionEntry& selection)
{
    const auto scan = selection.getPoints()->getContainer();
    if (!scan)
        return std::nullopt;
    StoredPtSelection formula{scan->getUuid(), selection.getRect(), {}};
    if (isA<MaskSelection>(&selection)) {
        // Right and bottom are exclusive. Rows are the outer loop, the order in which `resolve`
        // hands the flags back.
        for (int y = formula.rect.top; y < formula.rect.bottom; ++y) {
            for (int x = formula.rect.left; x < formula.rect.right; ++x)
                formula.mask.push_back(selection.isSelected({x, y}));
        }
    }
    return formula;
}

String StoredPtSelection::toText() const
{
    std::ostringstream text;
    text << scan.toString().utf8() << ' ' << rect.left << ' ' << rect.top << ' ' << rect.right << ' ' << rect.bottom;
    if (!mask.empty()) {
        // Runs of equal flags, starting with a run of selected cells.
        text << " mask";
        // `fromText` starts with true as well, so a mask whose first cell is unselected opens with
        // a run of 0: the flags 0 1 1 0 become "mask 0 1 2 1".
        bool value = true;
        size_t run = 0;
        for (const bool flag : mask) {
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

std::optional<StoredPtSelection> StoredPtSelection::fromText(const String& text)
{
    std::istringstream in(text.utf8());
    std::string uuid, word;
    StoredPtSelection formula;
    if (!(in >> uuid >> formula.rect.left >> formula.rect.top >> formula.rect.right >> formula.rect.bottom))
        return std::nullopt;
    formula.scan = Uuid::fromString(uuid);
    // An empty rectangle passes; only a negative extent is refused.
    if (formula.scan == Uuid::NIL || formula.rect.width() < 0 || formula.rect.height() < 0)
        return std::nullopt;
    if (in >> word) {
        if (word != "mask")
            return std::nullopt;
        const size_t cells = size_t(formula.rect.width()) * size_t(formula.rect.height());
        bool value = true;
        for (size_t run = 0; in >> run; value = !value) {
            if (formula.mask.size() + run > cells)
                return std::nullopt;
            formula.mask.insert(formula.mask.end(), run, value);
        }
        // Runs that end early are refused too, so a mask that was read has one flag for each cell
        // of the rectangle.
        if (formula.mask.size() != cells)
            return std::nullopt;
    }
    return formula;
}

SmartPtr<SelectionEntry> StoredPtSelection::resolve(const Object& root) const
{
    for (const auto& scan : const_cast<Object&>(root).collect<PtSetObject>()) {
        if (scan->getUuid() != this->scan)
            continue;
        // The first scan with the uuid decides: when it has no points to select from, the search
        // ends with null.
        const auto points = scan->getScanDataInterf();
        if (!points)
            return nullptr;
        if (mask.empty())
            return make<RectSelection>(*points, rect);
        return make<MaskSelection>(*points, rect, mask);
    }
    return nullptr;
}

} // namespace Yx
