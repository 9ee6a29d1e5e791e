/*
 * Runs the top node of a model tree: its standard folders, the selection, the exceptions kept for
 * the user and the current point selection. One mutex guards the selection, the exception list
 * with its reported count, and the point selection pointers; it is not recursive, so messages and
 * reports go out after it is released. Folders are found by searching the children anew, and are
 * made on request. Exceptions flow from addException through reportExceptions, which an open
 * HandleExceptions scope holds back until the outermost one ends.
 */
#include "model/RootObject.h"

#include "points/scan/PtReference.h"
#include "points/selection/PointSelection.h"

#include <unordered_set>

namespace Yx {
namespace {

/// The objects of `list` that are not in `other`, each once.
SelectionList without(const SelectionList& list, const SelectionList& other)
{
    // Starting with the members of `other` makes one insert test serve both purposes: it fails for
    // what `other` holds and for what has been taken already. {A, B, A} without {B} gives {A}.
    std::unordered_set<const Object*> seen(other.begin(), other.end());
    SelectionList rest;
    for (const auto& object : list) {
        if (object && seen.insert(object).second)
            rest.push_back(object);
    }
    return rest;
}

/// Adds a folder of which there must be only one. A lock would keep the views from following at once, so of two
/// threads that add one at the same time, the later takes its own out again.
template <class Folder>
SmartPtr<Folder> addSingleFolder(RootObject& root, const String& name, const auto& findFirst)
{
    const auto folder = make<Folder>();
    folder->setName(name);
    root.addChild(folder);
    const SmartPtr<Folder> first = findFirst();
    if (!first || first == folder)
        return folder;
    root.rmChild(folder);
    return first;
}

void announceSelection(RootObject& root, const SelectionList& left, const SelectionList& entered,
                       const SelectionList& selection, Observer* who)
{
    const auto info = make<SelectionListChangedInfo>();
    info->selected = selection;
    info->changed = left;
    info->changed.insert(info->changed.end(), entered.begin(), entered.end());

    const Sender sender{.who = who, .info = info};
    for (const auto& object : left)
        object->send(Message::Deselected, sender);
    for (const auto& object : entered)
        object->send(Message::Selected, sender);
    root.send(Message::SelectionChanged, sender);
}

} // namespace

bool SelectionListChangedInfo::isSelected(const Object* object) const
{
    return std::ranges::find(selected, object, &SmartPtr<Object>::get) != selected.end();
}

void RootObject::init(CreateType type, const AttrContainer* source)
{
    Base::init(type, source);
    if (!source)
        attr(NameAttr).store(ObjNames::key(ObjName::Workspace));
}

SmartPtr<Transform> RootObject::getSpecialFolder(ObjName name, bool create)
{
    for (const auto& folder : getSpecialFolders()) {
        if (folder->getName() == ObjNames::key(name))
            return folder;
    }
    if (!create)
        return nullptr;
    return addSingleFolder<Transform>(*this, ObjNames::key(name), [&] { return getSpecialFolder(name); });
}

MutableObjectList<Transform> RootObject::getSpecialFolders() const
{
    MutableObjectList<Transform> folders;
    for (const auto& child : getChildren()) {
        if (isSpecialFolder(child))
            folders.push_back(dynamicCast<Transform>(child));
    }
    return folders;
}

bool RootObject::isSpecialFolder(const Object* object) const
{
    // Only direct children of the root count; a folder with a standard name further down is an
    // ordinary one.
    if (!isA<Transform>(object) || object->getParent() != this)
        return false;
    using enum ObjName;
    constexpr ObjName special[] = {References, Measurements, Models, Documentation, ClippingBoxes,
                                   Viewpoints, LayoutPlans,  Maps,   SurveyPoints,  Screenshots};
    return std::ranges::count(special, ObjNames::token(object->getName())) > 0;
}

bool RootObject::isDescendandOfSpecialFolder(const Object* object) const
{
    // Starting at the parent leaves the special folder itself out, as the climb from the root ends
    // at null.
    return object && isSpecialFolderOrDescendand(object->getParent());
}

bool RootObject::isSpecialFolderOrDescendand(const Object* object) const
{
    // Climbs to the ancestor directly below the root. For the root itself, or an object outside
    // this tree, the climb ends at null.
    while (object && object->getParent() != this)
        object = object->getParent();
    return isSpecialFolder(object);
}

SmartPtr<Object> RootObject::findObject(const Uuid& uuid)
{
    const ObjectList objects = collect();
    const auto found = std::ranges::find(objects, uuid, &Object::getUuid);
    return found == objects.end() ? nullptr : *found;
}

SmartPtr<Views> RootObject::findViews() const
{
    for (const auto& child : getChildren()) {
        if (auto views = dynamicCast<Views>(child))
            return views;
    }
    return nullptr;
}

SmartPtr<Views> RootObject::inqViews()
{
    const auto views = findViews();
    return views ? views : addSingleFolder<Views>(*this, "Views", [this] { return findViews(); });
}

SelectionList RootObject::getSelectionList() const
{
    std::scoped_lock lock(m_mutex);
    return m_selection;
}

void RootObject::setSelection(SelectionList selection, Observer* who)
{
    // Subtracting an empty list drops nulls and duplicates, so the stored selection holds each
    // object once.
    selection = without(selection, {});
    SelectionList previous = selection;
    {
        std::scoped_lock lock(m_mutex);
        std::swap(m_selection, previous);
    }
    SelectionList left = without(previous, selection), entered = without(selection, previous);
    while (!left.empty() || !entered.empty()) {
        announceSelection(*this, left, entered, selection, who);

        // No lock can be held over the messages, so those of a later change may have overtaken them.
        selection = getSelectionList();
        // Objects that were told they left but are selected now must hear Selected, and the
        // reverse. If {A} becomes {B} and another thread restores {A} during the messages, the
        // next round has left = {B} and entered = {A}; when both are empty, the loop ends.
        SelectionList returned = without(left, without(left, selection));
        left = without(entered, selection);
        entered = std::move(returned);
    }
}

void RootObject::deselectSubtree(const Object* top)
{
    SelectionList selection = getSelectionList();
    if (std::erase_if(selection, [top](const auto& object) { return object == top || object->isDescendandOf(top); }))
        setSelection(std::move(selection));
}

void RootObject::addException(const Exception& exception, bool report)
{
    if (BlockAddExceptions::isActive())
        return;
    // Held back, it waits for whoever reports next.
    const bool held = report && Exception::Block::isActive();
    {
        std::scoped_lock lock(m_mutex);
        m_exceptions.push_back(exception);
        // When nothing is waiting, the count steps over an exception that is only kept, so the
        // next report leaves it out: with 3 kept and 3 reported, the fourth makes it 4.
        if (!report && m_reportedExceptions + 1 == m_exceptions.size())
            ++m_reportedExceptions;
    }
    if (report && !held)
        reportExceptions();
}

bool RootObject::removeException(const Exception& exception)
{
    std::scoped_lock lock(m_mutex);
    const auto same = [&](const Exception& kept) {
        return kept.getCode() == exception.getCode() && kept.getInfo() == exception.getInfo() &&
               kept.getInfo2() == exception.getInfo2();
    };
    const auto found = std::find_if(m_exceptions.rbegin(), m_exceptions.rend(), same);
    if (found == m_exceptions.rend())
        return false;
    // A reverse iterator's base is one past its element, hence the step by next. The last of 3
    // entries gives position 2.
    const auto position = static_cast<size_t>(std::distance(m_exceptions.begin(), std::next(found).base()));
    m_exceptions.erase(m_exceptions.begin() + position);
    // The count marks where the unreported part begins. Removing an entry before it shifts that
    // part down by one.
    if (position < m_reportedExceptions)
        --m_reportedExceptions;
    return true;
}

std::vector<Exception> RootObject::getExceptions() const
{
    std::scoped_lock lock(m_mutex);
    return m_exceptions;
}

size_t RootObject::getNumExceptions() const
{
    std::scoped_lock lock(m_mutex);
    return m_exceptions.size();
}

SmartPtr<SelectionEntry> RootObject::getSelectedPoints2d() const
{
    std::scoped_lock lock(m_mutex);
    return dynamicCast<SelectionEntry>(m_points2d.get());
}

void RootObject::setSelectedPoints2d(SmartPtr<SelectionEntry> points)
{
    std::scoped_lock lock(m_mutex);
    m_points2d = std::move(points);
}

bool RootObject::removeException(size_t index)
{
    std::scoped_lock lock(m_mutex);
    if (index >= m_exceptions.size())
        return false;
    m_exceptions.erase(m_exceptions.begin() + std::ptrdiff_t(index));
    if (index < m_reportedExceptions)
        --m_reportedExceptions;
    return true;
}

void RootObject::clearExceptions()
{
    std::scoped_lock lock(m_mutex);
    m_exceptions.clear();
    m_reportedExceptions = 0;
}

void RootObject::reportExceptions()
{
    std::vector<Exception> due;
    // An open scope leaves the entries and the count untouched; the end of the outermost one calls
    // here again.
    if (m_exceptionScopes == 0) {
        std::scoped_lock lock(m_mutex);
        // Takes the unreported tail and marks it as reported in the same locked step, so two
        // threads cannot both report an entry. With 5 kept and 3 reported, entries 3 and 4 are due
        // and the count becomes 5.
        due.assign(m_exceptions.begin() + std::exchange(m_reportedExceptions, m_exceptions.size()), m_exceptions.end());
    }
    for (const Exception& exception : due)
        exception.report();
}

HandleExceptions::HandleExceptions(RootObject* root) : m_root(root)
{
    if (m_root)
        ++m_root->m_exceptionScopes;
}

HandleExceptions::~HandleExceptions()
{
    // The body runs before m_root is released, so the root is still there for the report.
    if (m_root && --m_root->m_exceptionScopes == 0)
        m_root->reportExceptions();
}

SmartPtr<PtSelectionFormula> RootObject::getCurrentSelectionFormula() const
{
    std::scoped_lock lock(m_mutex);
    return static_cast<PtSelectionFormula*>(m_selectionFormula.get());
}

SmartPtr<SpatialPointsInput> RootObject::getCurrentPointsInput() const
{
    std::scoped_lock lock(m_mutex);
    return static_cast<SpatialPointsInput*>(m_pointsInput.get());
}

SmartPtr<BaseNode> RootObject::getCurrentSelection() const
{
    // Works on a counted pointer of its own, so the formula's code runs outside the root's lock
    // and the formula stays alive meanwhile.
    const auto formula = getCurrentSelectionFormula();
    return formula ? formula->getSelection() : nullptr;
}

void RootObject::setCurrentSelectionFormula(SmartPtr<PtSelectionFormula> formula,
                                            SmartPtr<SpatialPointsInput> pointsInput)
{
    // Formula and input change together under one lock. The two getters lock separately, so a
    // change can fall between their calls.
    std::scoped_lock lock(m_mutex);
    m_selectionFormula = std::move(formula);
    m_pointsInput = std::move(pointsInput);
}

} // namespace Yx
