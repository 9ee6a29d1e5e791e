#include "points/scan/FilterStray.h"
#include "points/scan/PtSetObject.h"
#include "points/selection/PointSelection.h"

#include <charconv>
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
    cells.rect = entry->getSpan();
    // A selection that keeps its cells, such as the cells within a ball, reads back the points that it selected.
    if (entry->storesItsCells()) {
        for (int y = cells.rect.top; y < cells.rect.bottom; ++y) {
            for (int x = cells.rect.left; x < cells.rect.right; ++x)
                cells.mask.push_back(entry->isSelected(entry->cellOfSpan({x, y})));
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

namespace {

/// The words of a stored formula, one at a time; a number must fill its word and fit its type.
class Words {
public:
    explicit Words(std::string text) : m_text(std::move(text)), m_rest(m_text) {}
    Words(const Words&) = delete;
    Words& operator=(const Words&) = delete;

    std::string_view next()
    {
        const size_t start = std::min(m_rest.find_first_not_of(Blanks), m_rest.size());
        m_rest.remove_prefix(start);
        const std::string_view word = m_rest.substr(0, m_rest.find_first_of(Blanks));
        m_rest.remove_prefix(word.size());
        return word;
    }

    bool atEnd() const { return m_rest.find_first_not_of(Blanks) == m_rest.npos; }

    template <class Number>
    bool nextNumber(Number& value)
    {
        const std::string_view word = next();
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        return !word.empty() && error == std::errc() && end == word.data() + word.size();
    }

private:
    static constexpr std::string_view Blanks = " \t\r\n";
    const std::string m_text;
    std::string_view m_rest;
};

bool liesIn(const Rect& cells, const Rect& grid)
{
    return grid.left <= cells.left && cells.left <= cells.right && cells.right <= grid.right && grid.top <= cells.top &&
           cells.top <= cells.bottom && cells.bottom <= grid.bottom;
}

/// Columns that start left of the grid and end within it, fewer than the grid has: a span across the seam.
bool crossesSeam(const Rect& cells, const Rect& grid)
{
    return cells.left < grid.left && grid.left < cells.right && cells.right <= grid.right &&
           int64_t(cells.right) - cells.left < grid.width() && grid.top <= cells.top && cells.top <= cells.bottom &&
           cells.bottom <= grid.bottom;
}

// Why a text is refused, as the end of a sentence about the selection that it keeps.
constexpr const char* NamesNoScan = "it names no scan";
constexpr const char* HasNoCells = "its cells are not four whole numbers";
constexpr const char* HasMoreThanAMask = "it holds more than its cells and their mask";
constexpr const char* MaskMisfits = "its mask does not cover its cells exactly";

SmartPtr<PtSelectionFormula> refused(String* refusal, const String& reason)
{
    if (refusal)
        *refusal = reason;
    return nullptr;
}

} // namespace

Uuid PtSelectionFormula::scanOfText(const String& text)
{
    return Uuid::fromString(String(Words(text.utf8()).next()));
}

SmartPtr<PtSelectionFormula> PtSelectionFormula::fromText(const String& text, const Rect& grid, String* refusal)
{
    Words words(text.utf8());
    Cells cells;
    Rect& rect = cells.rect;
    cells.scan = Uuid::fromString(String(words.next()));
    if (cells.scan == Uuid::NIL)
        return refused(refusal, NamesNoScan);
    if (!words.nextNumber(rect.left) || !words.nextNumber(rect.top) || !words.nextNumber(rect.right) ||
        !words.nextNumber(rect.bottom))
        return refused(refusal, HasNoCells);
    // Checked before the mask is read, so that its length is bounded by the grid. Only the cells of a rectangle
    // cross the seam; a mask keeps to the grid.
    if (!liesIn(rect, grid) && !(crossesSeam(rect, grid) && words.atEnd())) {
        return refused(refusal, String("its cells ") << rect.left << " " << rect.top << " " << rect.right << " "
                                                     << rect.bottom << " lie outside its scan's grid of "
                                                     << grid.width() << " x " << grid.height() << " cells");
    }
    if (!words.atEnd()) {
        if (words.next() != "mask")
            return refused(refusal, HasMoreThanAMask);
        const size_t count = size_t(rect.width()) * size_t(rect.height());
        bool value = true;
        for (size_t run = 0; !words.atEnd(); value = !value) {
            if (!words.nextNumber(run) || run > count - cells.mask.size())
                return refused(refusal, MaskMisfits);
            cells.mask.insert(cells.mask.end(), run, value);
        }
        if (cells.mask.size() != count)
            return refused(refusal, MaskMisfits);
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
        // The grid was checked when the text was read, but the scan's file may have changed since.
        const Rect grid = points->getRect();
        if (!liesIn(m_cells.rect, grid) && !(crossesSeam(m_cells.rect, grid) && m_cells.mask.empty()))
            return nullptr;
        if (m_cells.mask.empty())
            return make<RectSelection>(*points, m_cells.rect);
        return make<MaskSelection>(*points, m_cells.rect, m_cells.mask);
    }
    return m_entry;
}

} // namespace Yx
