/*
 * Turns rectangles and combinations of grid cells into selections, and lets a reference keep one
 * as text in an attribute. A reference caches two derived forms, the formula and the cells:
 * reading goes from stored text to formula to cells on first use, and setting either one rewrites
 * the text. Text whose scan cannot be found yet yields null and is tried again on the next call,
 * while text that does not fit the grid is refused for good and reported once. The caches change
 * only under `m_selectionLock`, which is released before formulas are built, attributes are
 * written or failures are reported.
 */
#include "points/scan/PtReference.h"

#include "model/Models.h"
#include "model/RootObject.h"
#include "points/scan/PtSetObject.h"
#include "points/selection/PointSelection.h"

#include <optional>

namespace Yx {

// Wraps by a double modulo, because `%` keeps the sign in C++: with 100 columns, -1 gives (-1 +
// 100) % 100 = 99, and 100 gives 0. A grid without columns leaves the cell as it is, which avoids
// a division by zero. Rows are not wrapped.
Vec2i SelectionEntry::cellOfSpan(Vec2i cell) const
{
    const int columns = getPoints()->sizeCols();
    if (columns > 0 && (cell.x < 0 || cell.x >= columns))
        cell.x = (cell.x % columns + columns) % columns;
    return cell;
}

// For a span of columns -10 to 20 in a grid of 100, column 95 becomes -5 and column 5 stays. An
// unselected column such as 50 becomes -50, which is still outside the span.
Vec2i SelectionEntry::spanCellOf(Vec2i cell) const
{
    const Rect span = getSpan();
    if (span.left < 0 && cell.x >= span.right)
        cell.x -= getPoints()->sizeCols();
    return cell;
}

RectSelection::RectSelection(const ScanDataInterf& scan, const Rect& cells) : SelectionEntry(scan)
{
    setCells(cells);
}

void RectSelection::setCells(const Rect& cells)
{
    const int columns = getPoints()->sizeCols(), rows = getPoints()->sizeRows();
    // Clamping the bottom against the new top turns an upside-down rectangle into an empty one
    // instead of one with negative height.
    m_rect.top = std::clamp(cells.top, 0, rows);
    m_rect.bottom = std::clamp(cells.bottom, m_rect.top, rows);
    // The difference is taken in 64 bits, since a `left` near the smallest int would overflow. A
    // span as wide as the grid or wider fails this test and is clamped below like any other.
    if (cells.left < 0 && cells.right > 0 && cells.right <= columns && int64_t(cells.right) - cells.left < columns) {
        m_rect.left = 0;
        m_rect.right = columns;
        m_span = {cells.left, m_rect.top, cells.right, m_rect.bottom};
        return;
    }
    m_rect.left = std::clamp(cells.left, 0, columns);
    m_rect.right = std::clamp(cells.right, m_rect.left, columns);
    m_span = m_rect;
}

bool RectSelection::liesInSpan(Vec2i cell) const
{
    if (!m_rect.contains(cell))
        return false;
    // Across the seam `m_rect` is as wide as the grid, so its width is one full turn: a span of
    // -10 to 20 in 100 columns holds the columns below 20 and those from -10 + 100 = 90.
    return m_span == m_rect || cell.x < m_span.right || cell.x >= m_span.left + m_rect.width();
}

namespace {

/// Nothing when the scan is not below `root`, or its source cannot be opened.
std::optional<Rect> gridOfScan(Object& root, const Uuid& scanId)
{
    // The first scan with this identity decides, even when its source cannot be opened.
    for (const auto& scan : root.collect<PtSetObject>()) {
        if (scan->getUuid() != scanId)
            continue;
        const auto points = scan->getScanDataInterf();
        return points ? std::optional(points->getRect()) : std::nullopt;
    }
    return std::nullopt;
}

// An empty rectangle adds nothing; otherwise its corner alone would stretch the result.
Rect unite(const Rect& a, const Rect& b)
{
    if (a.width() <= 0 || a.height() <= 0)
        return b;
    if (b.width() <= 0 || b.height() <= 0)
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

Rect intersect(const Rect& a, const Rect& b)
{
    // Rectangles that do not meet would give a negative width or height here, which `size()` would
    // turn into a huge count; an empty rectangle at the corner of `a` is returned instead.
    const Rect both{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
    return both.width() > 0 && both.height() > 0 ? both : Rect{a.left, a.top, a.left, a.top};
}

} // namespace

// The base is built before the members, so `second` is still set when its points are taken, and it
// must not be null. `first` is touched only by Add, Remove and Intersect. The rectangle is a
// bound, not the exact shape: Remove keeps all of the first one's, however much is taken away.
CombinedSelection::CombinedSelection(SmartPtr<SelectionEntry> first, SmartPtr<SelectionEntry> second,
                                     SelectionMode mode)
    : SelectionEntry(*second->getPoints()), m_first(std::move(first)), m_second(std::move(second)), m_mode(mode)
{
    switch (m_mode) {
    case SelectionMode::Add: m_rect = unite(m_first->getRect(), m_second->getRect()); break;
    case SelectionMode::Remove: m_rect = m_first->getRect(); break;
    case SelectionMode::Intersect: m_rect = intersect(m_first->getRect(), m_second->getRect()); break;
    default: m_rect = m_second->getRect(); break;
    }
}

bool CombinedSelection::isSelected(Vec2i cell) const
{
    if (!m_rect.contains(cell))
        return false;
    switch (m_mode) {
    case SelectionMode::Add: return m_first->isSelected(cell) || m_second->isSelected(cell);
    case SelectionMode::Remove: return m_first->isSelected(cell) && !m_second->isSelected(cell);
    case SelectionMode::Intersect: return m_first->isSelected(cell) && m_second->isSelected(cell);
    default: return m_second->isSelected(cell);
    }
}

SmartPtr<PtReference> PtReference::toWholeScan(const ScanDataInterf& scan)
{
    auto reference = make<PtReference>();
    reference->setSelectionData(make<RectSelection>(scan));
    return reference;
}

// Formula and selection are copied under one lock so that they match. The selection can be shared
// because it is immutable. The refusal flag is not taken over, so the copy judges its own stored
// text.
void PtReference::init(CreateType type, const AttrContainer* source)
{
    Base::init(type, source);
    if (const auto* original = dynamicCast<PtReference>(source)) {
        std::scoped_lock lock(original->m_selectionLock);
        m_formula = original->m_formula;
        m_selection = original->m_selection;
    }
}

SmartPtr<SelectionEntry> PtReference::getSelectionData() const
{
    {
        std::scoped_lock lock(m_selectionLock);
        if (m_selection)
            return m_selection;
    }
    // Called without the lock, which `getSelectionFormula` takes itself. Two threads may therefore
    // both build the cells; the check below keeps those stored first. A null result is not
    // remembered as final, so a later call tries again.
    const auto formula = getSelectionFormula();
    // A reference outside the model, such as a fit's passing one, finds its scan in the current model.
    SmartPtr<const RootObject> root = findRoot();
    if (!root)
        root = Models::theRoot();
    const auto selection = formula ? formula->getSelectionEntry(root.get()) : nullptr;
    std::scoped_lock lock(m_selectionLock);
    if (!m_selection)
        m_selection = selection;
    return m_selection;
}

// Both caches change under one lock, so that no reader pairs the new cells with the old formula.
void PtReference::setSelectionData(SmartPtr<SelectionEntry> selection)
{
    const auto formula = PtSelectionFormula::ofCells(selection);
    {
        std::scoped_lock lock(m_selectionLock);
        m_formula = formula;
        m_selection = std::move(selection);
    }
    storeFormula(formula.get());
}

SmartPtr<PtSelectionFormula> PtReference::getSelectionFormula() const
{
    {
        std::scoped_lock lock(m_selectionLock);
        if (m_formula || m_storedFormulaRefused)
            return static_cast<PtSelectionFormula*>(m_formula.get());
    }
    const auto* stored = findAttribute<String>(FormulaName);
    const auto formula = stored ? readStoredFormula(stored->get()) : nullptr;
    std::scoped_lock lock(m_selectionLock);
    if (!m_formula)
        m_formula = formula;
    // The cast holds because `m_formula` is only ever given a PtSelectionFormula; its declared
    // type is wider since the header only forward-declares that class.
    return static_cast<PtSelectionFormula*>(m_formula.get());
}

SmartPtr<PtSelectionFormula> PtReference::readStoredFormula(const String& text) const
{
    // Only the grid of the scan that the text names tells whether its cells are sound; until that scan is known the
    // text waits. While a file is read, the scan is in the file's tree, which belongs to no model yet; a reference
    // outside any tree, such as a fit's passing one, finds its scan in the current model.
    const Uuid scan = PtSelectionFormula::scanOfText(text);
    const Object* top = this;
    while (top->getParent())
        top = top->getParent();
    auto grid = gridOfScan(const_cast<Object&>(*top), scan);
    if (!grid && top == this) {
        if (const auto root = Models::theRoot())
            grid = gridOfScan(*root, scan);
    }
    if (!grid)
        return nullptr;
    String refusal;
    auto formula = PtSelectionFormula::fromText(text, *grid, &refusal);
    // The exchange lets one thread alone report when several read the same bad text at once.
    if (!formula && !m_storedFormulaRefused.exchange(true))
        reportRefusal(refusal);
    return formula;
}

void PtReference::reportRefusal(const String& refusal) const
{
    // A fit has no name of its own; the object that it fits has.
    const Object* named = getName().isEmpty() && getParent() ? getParent() : this;
    Exception refused(Result::WrongFormat, named->getName(),
                      String("The stored selection of its points is refused: ") << refusal << ".");
    // What holds the reference opens all the same, without the selection.
    refused.setDisplayStyle(DisplayStyle::Warning);
    if (RootObject* root = findRoot())
        root->addException(refused);
    else
        ExceptionManager::addException(refused);
}

void PtReference::setSelectionFormula(SmartPtr<PtSelectionFormula> formula)
{
    {
        std::scoped_lock lock(m_selectionLock);
        m_formula = formula;
        // The old cells belong to the old formula; `getSelectionData` makes new ones when asked.
        m_selection = nullptr;
    }
    storeFormula(formula.get());
}

void PtReference::moveStoredCells(const Uuid& from, const Uuid& to)
{
    auto* stored = findAttribute<String>(FormulaName);
    if (!stored || from == to || PtSelectionFormula::scanOfText(stored->get()) != from)
        return;
    // The text starts with the scan's identity, as the formula writes it.
    const std::string text = stored->get().utf8();
    const std::string scan = from.toString().utf8();
    if (!text.starts_with(scan))
        return;
    // Only the leading identity is replaced; the rest of the text, which names the cells, stays
    // byte for byte. The text changes before the caches are cleared, so that a read started
    // afterwards finds the new one.
    stored->store(String(to.toString().utf8() + text.substr(scan.size())));
    std::scoped_lock lock(m_selectionLock);
    m_formula = nullptr;
    m_selection = nullptr;
    // Text refused for the old scan may fit the grid of the new one, so it gets another reading.
    m_storedFormulaRefused = false;
}

// Looks at the text alone, so it also answers while that scan cannot be found.
Uuid PtReference::storedCellsScan() const
{
    const auto* stored = findAttribute<String>(FormulaName);
    return stored ? PtSelectionFormula::scanOfText(stored->get()) : Uuid::NIL;
}

// An existing attribute is overwritten even with empty text, or a cleared selection would come
// back from the file. A reference that never had a formula to store gets no attribute.
void PtReference::storeFormula(const PtSelectionFormula* formula)
{
    const String text = formula ? formula->toText() : String();
    if (auto* stored = findAttribute<String>(FormulaName))
        stored->store(text);
    else if (!text.isEmpty())
        addAttribute(FormulaName, make<Attr<String>>(text));
}

SmartPtr<PointSet> PtReference::getPointSet() const
{
    const auto selection = getSelectionData();
    return selection ? selection->getPoints() : nullptr;
}

} // namespace Yx
