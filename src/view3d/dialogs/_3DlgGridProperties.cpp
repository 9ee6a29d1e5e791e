/*
 * Builds the property sheet of a grid: style with ranges and colors, placement in space, visible
 * parts, and a general page that the default grid does not get. Each page copies the grid's
 * attributes into texts or widgets and, on Apply, writes back only the values that differ. The
 * grid page keeps one set of six texts for each style, so that switching styles loses no entry.
 * The placement page compares what was typed with what it had shown, in local or global
 * coordinates, so that rounding in the display never moves a grid. Entries are checked before the
 * locks for writing are taken.
 */
#include "view3d/dialogs/_3DlgGridProperties.h"

#include "base/FieldFigure.h"
#include "model/AllocMain.h"
#include "model/BaseViewer.h"
#include "model/Color.h"
#include "ui/Controls.h"
#include "ui/DrawnRange.h"
#include "ui/Widgets.h"
#include "view3d/Strings.h"
#include "view3d/dialogs/_3DlgMeshProperties.h"
#include "view3d/grid/_3BasicGridStyle.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/grid/_3GridContainers.h"
#include "view3d/grid/_3GridStyle.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <sstream>

namespace Yx3d {
namespace {

using A = _3GridAttrContainer;

/// The edits in the order of the texts, with their arrows and the axis whose unit they take.
struct RangeField {
    const char* edit;
    const char* spin;
    int axis;
};
// The index in this table is a contract: RangeTexts, the cell positions, step and the calls of
// format and parse all count the same way. 0 to 3 are X start, X end, Y start and Y end, 4 and 5
// are the X and Y resolution. A row that is moved here has to be moved there as well.
constexpr RangeField RangeFields[] = {
    {"IDC_GRID_XFROM", "IDC_SPIN_4136", 0},       {"IDC_GRID_XTO", "IDC_SPIN_4137", 0},
    {"IDC_GRID_YFROM", "IDC_SPIN_4138", 1},       {"IDC_GRID_YTO", "IDC_SPIN_4139", 1},
    {"IDC_GRID_XRESOLUTION", "IDC_SPIN_4140", 0}, {"IDC_GRID_YRESOLUTION", "IDC_SPIN_4141", 1},
};
// The first index is the axis, the second the column: start, end, resolution.
constexpr const char* UnitLabels[2][3] = {{"IDC_UNIT_4121", "IDC_UNIT_4122", "IDC_UNIT_4123"},
                                          {"IDC_UNIT_4124", "IDC_UNIT_4125", "IDC_UNIT_4126"}};
constexpr const char* ColorButtons[] = {"IDC_GRID_XCOLOR", "IDC_GRID_YCOLOR"};
/// The names of the first four fields, as the dialog labels their rows and columns.
constexpr const char* ExtentFields[] = {"X start", "X end", "Y start", "Y end"};
// The index is the axis, by which refuseTooFine picks the field to complain about.
constexpr std::pair<const char*, const char*> ResolutionFields[] = {{"IDC_GRID_XRESOLUTION", "X resolution"},
                                                                    {"IDC_GRID_YRESOLUTION", "Y resolution"}};

bool isResolution(int field)
{
    // Compared by characters, not by address: two equal string literals need not be the same
    // object.
    return std::ranges::any_of(ResolutionFields, [&](const auto& resolution) {
        return std::string_view(resolution.first) == RangeFields[field].edit;
    });
}

String numberText(double value)
{
    return fieldFigure(value);
}

/// A figure of the grid's frame, whose position, normal and turn are worked out in single precision.
String frameFigure(double value)
{
    constexpr int Decimals = 6;
    // Narrowing first drops the digits that single precision cannot hold: 1000.00001 becomes 1000,
    // where six decimals of the double would still show the tail.
    return fieldFigure(float(value), Decimals);
}

/// The grid and its attributes, or null.
std::pair<_3Grid*, A*> gridOf(const Yx::PropBase& page)
{
    // These are plain pointers that keep nothing alive. Use them only within the lock under which
    // they were fetched, and fetch them again after it was released, as writeGridOf does.
    auto* grid = dynamicCast<_3Grid>(page.getObject().get());
    return {grid, grid ? grid->getGridAttrContainer() : nullptr};
}

QColor colorOf(const String& text)
{
    Yx::Color color;
    color.setFromString(text);
    // The mask keeps each part within 0 to 255, the range that QColor takes; a part outside it
    // would make the whole color invalid.
    return QColor(color.red() & 0xFF, color.green() & 0xFF, color.blue() & 0xFF);
}

String textOf(const QColor& color)
{
    return Yx::Color(color.red(), color.green(), color.blue()).string();
}

// Vectors as the transformation page shows them: three numbers, each followed by a blank.

template <class Converter>
String vectorText(const Converter& converter, const Vec3d<double>& v)
{
    String text;
    for (size_t axis = 0; axis < 3; ++axis)
        text += frameFigure(converter.convert(v[axis])) + " ";
    return text;
}

std::array<String, 3> componentsOf(const String& text)
{
    // The result has three parts whatever the text holds. "1 2" gives "1", "2" and an empty
    // string, and "1 2 3 4" loses its 4, which is why isThreeNumbers counts the words itself.
    std::array<String, 3> parts;
    std::wistringstream words{std::wstring(text.view())};
    for (String& part : parts) {
        std::wstring word;
        words >> word;
        part = String(word);
    }
    return parts;
}

template <class Converter>
bool vectorShows(const Converter& converter, const String& text, const Vec3d<double>& v)
{
    // A component counts as unchanged when its text is the very figure that the page would show,
    // or when the converter finds it equal to the value. The first test matters for rounded
    // figures: a value shown as 0.123457 that nobody touched must not be written back with its
    // further digits gone.
    const auto parts = componentsOf(text);
    for (size_t axis = 0; axis < 3; ++axis) {
        if (parts[axis] != frameFigure(converter.convert(v[axis])) && !converter.compare(parts[axis], v[axis], 6))
            return false;
    }
    return true;
}

/// Exactly three numbers.
bool isThreeNumbers(const String& text)
{
    std::wistringstream words{std::wstring(text.view())};
    int count = 0;
    // The count goes on past three, so a fourth number is caught: "1 2 3 4" ends at 4 and fails,
    // as does an empty text, which ends at 0.
    for (std::wstring word; words >> word; ++count) {
        if (!Yx::parseNumber(String(word)))
            return false;
    }
    return count == 3;
}

/// Three numbers none of which lies farther than `largest` from 0.
bool isWithin(const String& text, double largest)
{
    // Only the first three words are looked at, so the caller tests isThreeNumbers before this.
    return std::ranges::all_of(componentsOf(text), [&](const String& part) {
        const auto value = Yx::parseNumber(part);
        return value && std::abs(*value) <= largest;
    });
}

/// Three numbers that are all 0.
bool isZeroVector(const String& text)
{
    // The parts are compared as numbers, so "0.0 0 -0" is a zero vector too. A part that is no
    // number makes the answer false and is left to the test for three numbers.
    return std::ranges::all_of(componentsOf(text), [](const String& part) {
        const auto value = Yx::parseNumber(part);
        return value && *value == 0;
    });
}

template <class Converter>
Vec3d<double> vectorOf(const Converter& converter, const String& text, const Vec3d<double>& fallback)
{
    // Each component falls back on its own counterpart, so the fallback has to be in the same
    // frame as the text: global values when the page shows global coordinates.
    const auto parts = componentsOf(text);
    Vec3d<double> v;
    for (size_t axis = 0; axis < 3; ++axis)
        v[axis] = converter.revert(parts[axis], fallback[axis], 6);
    return v;
}

/// Runs `write(grid, attributes)` under the scene's read lock and the model lock, which come in that order; nothing
/// when the page is bound to no grid.
template <class Write>
void writeGridOf(const Yx::PropBase& page, Write write)
{
    {
        // A page without a grid never waits for the scene.
        const Yx::AllocMain lock;
        if (!gridOf(page).second)
            return;
    }
    // The model lock of the block above is released by now. Keeping it while waiting for the scene
    // would take the two locks in the wrong order, and could deadlock with a thread that holds the
    // scene and waits for the model.
    const AllocScene scene(nullptr, AllocScene::getReadContext());
    const Yx::AllocMain lock;
    // Found again: the grid may have gone while no lock was held.
    if (const auto [grid, attributes] = gridOf(page); attributes)
        write(*grid, *attributes);
}

void updateViewOf(const _3Grid& grid)
{
    // A grid that is in no scene, or whose scene has no viewer, is passed over.
    const _3Root* root = grid.find3Root();
    if (OglViewer* view = root ? root->getViewer() : nullptr)
        view->update(true);
}

} // namespace

// The grid page

_3DlgGrid::_3DlgGrid() : PropBase("Grid")
{
    GridStyleFactory::DescriptionMap styles;
    GridStyleFactory::the().enumerateImplementations(styles, size_t(-1), true);
    // The place of a style in m_styles is also its index in the combo box, since onInitDialog adds
    // the items in this order. Code that sorts or filters one has to do the same to the other.
    for (const auto& [name, descriptor] : styles)
        m_styles.push_back({String(name), descriptor});

    auto* grid = new QGridLayout(this);
    grid->addWidget(Yx::addLabel(this, nullptr, "Style:"), 0, 0);
    QComboBox* style = Yx::addCombo(this, "IDC_GRID_STYLE");
    // The signal activated comes only when the user chooses an item. The setCurrentIndex calls in
    // getValues therefore do not run changeStyle, which would store the old field texts again.
    connect(style, &QComboBox::activated, this, [this] { changeStyle(); });
    grid->addWidget(style, 0, 1, 1, 3);
    const char* columns[] = {"Start:", "End:", "Resolution:"};
    for (int column = 0; column < 3; ++column)
        grid->addWidget(Yx::addLabel(this, nullptr, columns[column]), 1, 1 + 2 * column);
    // Row and column of each field, by its index in RangeFields: the X resolution, field 4, lies
    // in row 2, column 5, under the third heading. Each cell spans two columns, hence the odd
    // column numbers.
    const int positions[6][2] = {{2, 1}, {2, 3}, {3, 1}, {3, 3}, {2, 5}, {3, 5}};
    grid->addWidget(Yx::addLabel(this, nullptr, "X:"), 2, 0);
    grid->addWidget(Yx::addLabel(this, nullptr, "Y:"), 3, 0);
    for (int field = 0; field < 6; ++field) {
        auto* cell = new QHBoxLayout;
        cell->addWidget(Yx::addEdit(this, RangeFields[field].edit));
        Yx::ArrowPair* arrows = Yx::addArrowPair(this, RangeFields[field].spin);
        arrows->onStep = [this, field](int delta, Qt::KeyboardModifiers modifiers) { step(field, delta, modifiers); };
        cell->addWidget(arrows);
        // Fields 0 to 3 alternate between start and end, and the last two are resolutions. Field
        // 3, the Y end, gets axis 1 and column 1, which is IDC_UNIT_4125.
        const int unitColumn = field < 4 ? (field % 2) : 2;
        cell->addWidget(Yx::addLabel(this, UnitLabels[RangeFields[field].axis][unitColumn], "[m]"));
        grid->addLayout(cell, positions[field][0], positions[field][1], 1, 2);
    }
    grid->addWidget(Yx::addLabel(this, nullptr, "Colors:"), 4, 0);
    for (int axis = 0; axis < 2; ++axis) {
        QPushButton* button = Yx::addButton(this, ColorButtons[axis], axis == 0 ? "X" : "Y");
        connect(button, &QPushButton::clicked, this, [this, axis] { pickColor(axis); });
        grid->addWidget(button, 4, 1 + 2 * axis);
    }
}

int _3DlgGrid::axisKind(int axis) const
{
    // The answer belongs to the style at m_current, so format and parse depend on it as well: set
    // m_current before calling them for another style. -1 means that there is no style to ask.
    if (m_current < 0 || !m_styles[m_current].descriptor)
        return -1;
    const _3GridStyleDescriptor& descriptor = *m_styles[m_current].descriptor;
    return int((axis == 0 ? descriptor.firstAxis : descriptor.secondAxis).kind);
}

String _3DlgGrid::format(int axis, double value) const
{
    // The style decides whether a figure is a length or an angle. An axis that is neither gets an
    // empty text, and a missing style gets question marks.
    switch (axisKind(axis)) {
    case -1: return "???";
    case _3GridAxisDescriptor::Length: return numberText(lengthConverter().convert(value, 5));
    case _3GridAxisDescriptor::Angle: return numberText(angleConverter().convert(value, 5));
    default: return {};
    }
}

double _3DlgGrid::parse(int axis, const String& text, double fallback) const
{
    // The fallback serves lengths and angles only. For an axis of another kind, or without a
    // style, the result is 0 whatever the text and the fallback are.
    switch (axisKind(axis)) {
    case _3GridAxisDescriptor::Length: return lengthConverter().revert(text, fallback, 6);
    case _3GridAxisDescriptor::Angle: return angleConverter().revert(text, fallback, 6);
    default: return 0;
    }
}

bool _3DlgGrid::onInitDialog()
{
    auto* combo = control<QComboBox>("IDC_GRID_STYLE");
    combo->clear();
    for (int index = 0; index < int(m_styles.size()); ++index) {
        // m_current is moved along because format reads the kind of each axis from it. The loop
        // leaves it at the last style; getValues then sets it to the grid's own style if that is
        // in the list.
        m_current = index;
        const _3GridStyleDescriptor& descriptor = *m_styles[index].descriptor;
        combo->addItem(Yx::toQt(loadString(descriptor.displayName)));
        RangeTexts& texts = m_rangeTexts[m_styles[index].name];
        texts = {format(0, descriptor.firstAxis.defaultExtent.x),  format(0, descriptor.firstAxis.defaultExtent.y),
                 format(1, descriptor.secondAxis.defaultExtent.x), format(1, descriptor.secondAxis.defaultExtent.y),
                 format(0, descriptor.firstAxis.defaultStep),      format(1, descriptor.secondAxis.defaultStep)};
    }
    // This comes after the defaults, so that the grid's own figures replace them for its style
    // while the other styles keep theirs.
    getValues();
    return true;
}

void _3DlgGrid::exchangeTexts(bool save)
{
    // When saving, the key is taken before m_current changes, because the texts on the screen
    // still belong to the style that is being left. When loading, it is taken afterwards, from the
    // newly selected style.
    String key = save && m_current >= 0 ? m_styles[m_current].name : String();
    const int selected = control<QComboBox>("IDC_GRID_STYLE")->currentIndex();
    if (selected < 0 || selected >= int(m_styles.size()))
        return;
    if (m_styles[selected].descriptor)
        m_current = selected;
    if (!save)
        key = m_styles[m_current].name;
    RangeTexts& texts = m_rangeTexts[key];
    for (int field = 0; field < 6; ++field) {
        auto* edit = control<QLineEdit>(RangeFields[field].edit);
        if (save)
            texts[field] = Yx::fromQt(edit->text());
        else
            edit->setText(Yx::toQt(texts[field]));
    }
    // This runs in both directions, so a save also refreshes the color buttons and the unit
    // labels.
    showColors();
    for (int axis = 0; axis < 2; ++axis) {
        // The unit follows the kind of the axis, which may change with the style: an angle axis
        // shows the angle unit, and every other one the length unit.
        const String unit = axisKind(axis) == _3GridAxisDescriptor::Angle ? angleConverter().getUnitAbbrev(true)
                                                                          : lengthConverter().getUnitAbbrev(true);
        for (const char* label : UnitLabels[axis])
            control<QLabel>(label)->setText(Yx::toQt(unit));
    }
}

void _3DlgGrid::showColors()
{
    for (int axis = 0; axis < 2; ++axis) {
        QWidget* button = control(ColorButtons[axis]);
        Yx::setSwatchColor(button, m_colors[axis]);
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, Yx::complementColor(m_colors[axis]));
        button->setPalette(palette);
    }
}

void _3DlgGrid::changeStyle()
{
    // The order matters. Going from style A to style B, the first call files the fields under A
    // and moves m_current to B; the second fills the fields with the texts of B. Coming back to A
    // later finds the entries as they were left.
    exchangeTexts(true);
    exchangeTexts(false);
}

void _3DlgGrid::step(int field, int delta, Qt::KeyboardModifiers modifiers)
{
    auto* edit = control<QLineEdit>(RangeFields[field].edit);
    // A field that holds no number is stepped as if it held 0.
    const double shown = Yx::parseNumber(Yx::fromQt(edit->text())).value_or(0);
    // Steps are counted in the unit that the field shows: 0.1 for each click, or 1 with Shift.
    const double factor = modifiers & Qt::ShiftModifier ? 1 : 0.1;
    // Rounding removes the residue of binary fractions: 0.2 + 0.1 is 0.30000000000000004 in a
    // double, and the field should read 0.3.
    const double stepped = Yx::roundToPlaces(shown + delta * factor, 6);
    // The arrows stop at the bound that Apply holds: a resolution that they made was typed by nobody.
    if (isResolution(field) && stepped <= 0)
        return;
    edit->setText(Yx::toQt(numberText(stepped)));
    // The new text is filed under the current style at once, but the grid itself does not change
    // until setValues.
    exchangeTexts(true);
}

void _3DlgGrid::pickColor(int axis)
{
    // A color dialog that is closed without a choice gives nothing, and the old color stays.
    if (const auto chosen = Yx::chooseColor(m_colors[axis], this)) {
        m_colors[axis] = *chosen;
        // Saving the texts is also what repaints the button, through showColors.
        exchangeTexts(true);
    }
}

void _3DlgGrid::getValues()
{
    const Yx::AllocMain lock;
    const auto [grid, attributes] = gridOf(*this);
    if (!attributes)
        return;
    auto* combo = control<QComboBox>("IDC_GRID_STYLE");
    const String style = attributes->get(A::GridStyle);
    // Case is ignored when looking for the style, so a name that the grid holds in other letters
    // still finds its entry.
    const auto found =
        std::ranges::find_if(m_styles, [&](const Style& s) { return s.name.compareIgnoreCase(style) == 0; });
    if (found != m_styles.end()) {
        m_current = int(found - m_styles.begin());
        combo->setCurrentIndex(m_current);
    } else {
        // With nothing selected, writeStyle leaves the grid's style name alone, so a style that is
        // not in the list is not replaced by another.
        combo->setCurrentIndex(-1);
    }
    m_colors = {colorOf(attributes->get(A::GridXColor)), colorOf(attributes->get(A::GridYColor))};
    if (m_current >= 0) {
        const auto xScale = attributes->get(A::GridXScale), yScale = attributes->get(A::GridYScale);
        const auto resolution = attributes->get(A::GridResolution);
        // Only the texts of the grid's current style are replaced; what was entered for other
        // styles stays.
        m_rangeTexts[m_styles[m_current].name] = {format(0, xScale.x),     format(0, xScale.y),
                                                  format(1, yScale.x),     format(1, yScale.y),
                                                  format(0, resolution.x), format(1, resolution.y)};
    }
    exchangeTexts(false);
}

void _3DlgGrid::doDataExchange(Yx::DataExchange& exchange)
{
    // A step of 0 or less draws no lines at all; the grid would quietly take the smallest step that it draws.
    for (const auto& [id, field] : ResolutionFields) {
        auto* edit = control<QLineEdit>(id);
        // The limit itself is refused too: 0 fails and 0.001 passes. Text that is no number is not
        // judged here; parse later falls back on the step that the grid has.
        if (const auto step = Yx::DataExchange::typedNumber(edit); step && *step <= 0)
            exchange.refuse(edit, String(field) + ": please enter a number above 0.");
    }
    if (exchange.isSaving()) {
        refuseBeyondAxes(exchange);
        refuseTooFine(exchange);
    }
}

void _3DlgGrid::refuseBeyondAxes(Yx::DataExchange& exchange) const
{
    if (m_current < 0 || !m_styles[m_current].descriptor)
        return;
    const _3GridStyleDescriptor& style = *m_styles[m_current].descriptor;
    for (int field = 0; field < int(std::size(ExtentFields)); ++field) {
        auto* edit = control<QLineEdit>(RangeFields[field].edit);
        const int axis = RangeFields[field].axis;
        // Beyond its range the grid would take the nearest end of it without a word. The bounds are figures as the
        // field shows them, so that a value the grid holds, shown rounded, is never refused.
        const SVec2d<double> range = (axis == 0 ? style.firstAxis : style.secondAxis).range;
        // The bound goes through format and back, which yields the rounded figure in the unit of
        // the field. If that text cannot be read as a number, the plain bound is used.
        const auto shown = [&](double bound) { return Yx::parseNumber(format(axis, bound)).value_or(bound); };
        exchange.requireNumber(edit, ExtentFields[field]);
        exchange.within(edit, shown(range.x), shown(range.y), ExtentFields[field]);
    }
}

void _3DlgGrid::refuseTooFine(Yx::DataExchange& exchange) const
{
    if (m_current < 0)
        return;
    const std::wstring name(m_styles[m_current].name.view());
    // A style object is made only to count the lines that the typed values would need. Styles that
    // do not derive from _3BasicGridStyle offer no such count and are let through.
    const auto style = dynamicCast<_3BasicGridStyle>(GridStyleFactory::the().createInstance(name.c_str()));
    if (!style)
        return;
    _3BasicGridStyle::GridGeometryInfo typed, held;
    {
        // The lock covers only the copying into held, so it is released again before any refusal
        // is told.
        const Yx::AllocMain lock;
        const auto [grid, attributes] = gridOf(*this);
        if (!attributes)
            return;
        const auto x = attributes->get(A::GridXScale), y = attributes->get(A::GridYScale);
        const auto steps = attributes->get(A::GridResolution);
        held = {nullptr, uint32_t(attributes->get(A::GridFlags)) & GridFlag::Used, x.x, x.y, y.x, y.y, steps.x,
                steps.y};
    }
    // A field that cannot be read takes the value that the grid holds, so it does not count as a
    // change.
    const auto typedAs = [this](int field, double fallback) {
        return parse(RangeFields[field].axis, Yx::fromQt(control<QLineEdit>(RangeFields[field].edit)->text()),
                     fallback);
    };
    typed = {nullptr,
             held.flags,
             typedAs(0, held.xMin),
             typedAs(1, held.xMax),
             typedAs(2, held.yMin),
             typedAs(3, held.yMax),
             typedAs(4, held.stepX),
             typedAs(5, held.stepY)};
    // What the grid holds already, as a file gave it, is its own; only what is typed has to be drawn.
    const auto same = [](const auto& a, const auto& b) {
        return a.xMin == b.xMin && a.xMax == b.xMax && a.yMin == b.yMin && a.yMax == b.yMax && a.stepX == b.stepX &&
               a.stepY == b.stepY;
    };
    // The steps are tested before countSegments, which is thus never asked about a step of 0 or
    // less. The test is written as a negation so that a NaN, which compares false with everything,
    // also leaves here.
    if (same(typed, held) || !(typed.stepX > 0 && typed.stepY > 0) ||
        style->countSegments(typed) <= double(_3BasicGridStyle::MaxSegments))
        return;
    // The axis with more lines is the one to make coarser.
    const int axis = (typed.xMax - typed.xMin) / typed.stepX >= (typed.yMax - typed.yMin) / typed.stepY ? 0 : 1;
    const auto& [id, field] = ResolutionFields[axis];
    exchange.refuse(control<QLineEdit>(id), String(field) +
                                                ": a grid this fine over its range has more lines than can be drawn; "
                                                "please enter a coarser resolution or a smaller range.");
}

void _3DlgGrid::setValues()
{
    // The checks of doDataExchange run here, while no lock is held. The next call then files the
    // checked texts under their style, where writeStyle reads them.
    exchange(true);
    exchangeTexts(true);
    writeGridOf(*this, [this](const _3Grid& grid, A& attributes) {
        writeStyle(attributes);
        // Reading back shows what the grid has really taken. getValues takes the model lock again
        // while writeGridOf still holds it, so that lock has to nest within a thread.
        getValues();
        updateViewOf(grid);
    });
}

void _3DlgGrid::writeStyle(A& attributes)
{
    const Yx::Sender sender{.who = getObserver()};
    const int selected = control<QComboBox>("IDC_GRID_STYLE")->currentIndex();
    // The style goes first, because the parse calls below take the kind of each axis from
    // m_current.
    if (selected >= 0 && selected < int(m_styles.size()) && !m_styles[selected].name.isEmpty() &&
        m_styles[selected].name != attributes.get(A::GridStyle)) {
        m_current = selected;
        attributes.set(A::GridStyle, m_styles[selected].name, sender);
    }
    for (const auto& [token, color] : {std::pair{A::GridXColor, m_colors[0]}, {A::GridYColor, m_colors[1]}}) {
        if (const String text = textOf(color); text != attributes.get(token))
            attributes.set(token, text, sender);
    }
    if (m_current < 0)
        return;
    const RangeTexts& texts = m_rangeTexts[m_styles[m_current].name];
    const auto xScale = attributes.get(A::GridXScale);
    // Both ends are set in one go, each with its own fallback. An end that cannot be read stays as
    // it is and does not keep the other from being written.
    const SVec2d<double> x{parse(0, texts[0], xScale.x), parse(0, texts[1], xScale.y)};
    if (x != xScale)
        attributes.set(A::GridXScale, x, sender);
    const auto yScale = attributes.get(A::GridYScale);
    const SVec2d<double> y{parse(1, texts[2], yScale.x), parse(1, texts[3], yScale.y)};
    if (y != yScale)
        attributes.set(A::GridYScale, y, sender);
    const auto resolution = attributes.get(A::GridResolution);
    const SVec2d<double> steps{parse(0, texts[4], resolution.x), parse(1, texts[5], resolution.y)};
    if (steps != resolution)
        attributes.set(A::GridResolution, steps, sender);
}

// The transformation page

_3DlgGridTransformation::_3DlgGridTransformation() : PropBase("Transformation")
{
    auto* grid = new QGridLayout(this);
    const Yx::EditRow rows[] = {{"Position:", "IDC_3PROP_POSITION", "IDC_UNIT_4122", "[m   ]"},
                                {"Normal:", "IDC_3PROP_NORMAL", "IDC_UNIT_4121", ""},
                                {"Rotation:", "IDC_3PROP_ROTATION", "IDC_UNIT_4116", "[   ]"}};
    int row = 0;
    for (const Yx::EditRow& entry : rows)
        Yx::addEditRow(grid, row++, this, entry);
    QCheckBox* global = Yx::addCheck(this, "IDC_GLOBAL_COORD", "Global Coordinates: ");
    // The signal clicked comes from the user only, not from setChecked, so filling the page does
    // not run toggleGlobal.
    connect(global, &QCheckBox::clicked, this, [this] { toggleGlobal(); });
    grid->addWidget(global, row, 0, 1, 3);
}

void _3DlgGridTransformation::doDataExchange(Yx::DataExchange& exchange)
{
    // A component that is no number would keep its old value without a word, and a fourth would be dropped. A grid
    // placed beyond the drawn range is not drawn at all, nor one whose normal is too long for its square to be worked
    // out; a normal has no unit.
    const struct {
        const char* id;
        const char* field;
        double largest;
    } vectors[] = {{"IDC_3PROP_POSITION", "Position", lengthConverter().convert(Yx::LargestDrawnLength)},
                   {"IDC_3PROP_NORMAL", "Normal", Yx::LargestDrawnLength}};
    // The largest position is converted because it is compared with the number as typed, in the
    // unit of the field.
    for (const auto& [id, field, largest] : vectors) {
        auto* edit = control<QLineEdit>(id);
        const String text = edit ? Yx::fromQt(edit->text()) : String();
        if (!exchange.isSaving() || !edit)
            continue;
        // The count is tested first: isWithin would not notice a fourth number.
        if (!isThreeNumbers(text))
            exchange.refuse(edit, String(field) + ": please enter three numbers.");
        else if (!isWithin(text, largest))
            exchange.refuse(edit, String(field) + ": please enter three numbers from " + fieldFigure(-largest) +
                                      " to " + fieldFigure(largest) + ".");
    }
    exchange.requireNumber(control<QLineEdit>("IDC_3PROP_ROTATION"), "Rotation");
    // A normal of length 0 gives the grid's plane no direction: the grid would vanish.
    auto* normal = control<QLineEdit>("IDC_3PROP_NORMAL");
    if (exchange.isSaving() && normal && isZeroVector(Yx::fromQt(normal->text())))
        exchange.refuse(normal, "Normal: please enter a direction; 0 0 0 points nowhere.");
    exchange.texts(
        {{"IDC_3PROP_POSITION", m_position}, {"IDC_3PROP_NORMAL", m_normal}, {"IDC_3PROP_ROTATION", m_rotation}});
    exchange.check(control<QCheckBox>("IDC_GLOBAL_COORD"), m_globalCoordinates);
}

bool _3DlgGridTransformation::onInitDialog()
{
    control<QLabel>("IDC_UNIT_4122")->setText(Yx::toQt(lengthConverter().getUnitAbbrev(true)));
    // A normal is a direction, of any length: it has no unit, and its label stays empty.
    control<QLabel>("IDC_UNIT_4116")->setText(Yx::toQt(angleConverter().getUnitAbbrev(true)));
    exchange(false);
    getValues();
    return true;
}

std::optional<Mat4d<double>> _3DlgGridTransformation::gridToGlobal() const
{
    const auto [grid, attributes] = gridOf(*this);
    // Without a place in a scene or a 3D viewer there is no global frame. The result is then
    // empty, and globalize and localize hand their input back unchanged.
    if (!grid || !grid->isIn3Tree())
        return std::nullopt;
    const auto viewer = dynamicCast<Yx::Base3dViewer>(grid->findBaseViewer());
    if (!viewer)
        return std::nullopt;
    // The viewer places the grid's plane; position and normal lie in the frame before that placement.
    return attributes->getDTrafoIn() * viewer->getObjectMatrix(*grid);
}

Vec3d<double> _3DlgGridTransformation::globalize(const Vec3d<double>& v, bool point) const
{
    const auto matrix = gridToGlobal();
    if (!matrix)
        return v;
    // A position takes part in the shift of the frame, a direction does not.
    return point ? matrix->transformPoint(v) : matrix->transformDirection(v);
}

Vec3d<double> _3DlgGridTransformation::localize(const Vec3d<double>& v, bool point) const
{
    auto matrix = gridToGlobal();
    if (!matrix)
        return v;
    // Without its shift the matrix turns a direction back correctly. If the frame is only moved by
    // 5 along x, the global point 7 0 0 becomes 2 0 0, while the normal 0 0 1 stays 0 0 1; with
    // the shift left in, it would come out as -5 0 1.
    if (!point)
        matrix->setTranslation({});
    matrix->invert();
    return matrix->transformPoint(v);
}

void _3DlgGridTransformation::getValues()
{
    const Yx::AllocMain lock;
    const auto [grid, attributes] = gridOf(*this);
    if (!attributes || !isWindowCreated())
        return;
    Vec3d<double> position(attributes->get(_3PrimitiveAttrContainer::Position));
    Vec3d<double> normal(attributes->get(_3PlaneAttrContainer::Normal));
    // The attributes are in the grid's local frame, so global coordinates are worked out anew at
    // each reading.
    if (m_globalCoordinates) {
        position = globalize(position, true);
        normal = globalize(normal, false);
    }
    m_position = vectorText(lengthConverter(), position);
    // A normal has no unit; the converter is there because vectorText needs one, and it leaves the
    // numbers alone.
    m_normal = vectorText(Yx::LengthConverterOnUsage(Yx::LengthUsage::Unconverted), normal);
    m_rotation = frameFigure(angleConverter().convert(attributes->get(A::Rotation)));
    exchange(false);
}

void _3DlgGridTransformation::setValues()
{
    if (!isWindowCreated())
        return;
    // A refusal is told before the views are locked.
    exchange(true);
    const AllocScene scene(nullptr, AllocScene::getWriteContext());
    const auto [grid, attributes] = gridOf(*this);
    if (!attributes)
        return;
    const Yx::LengthConverterOnUsage unconverted(Yx::LengthUsage::Unconverted);
    const Yx::Sender sender{.who = getObserver()};
    Vec3d<double> position(attributes->get(_3PrimitiveAttrContainer::Position));
    Vec3d<double> normal(attributes->get(_3PlaneAttrContainer::Normal));
    // The stored values are brought into the frame that the texts are in, since only then can the
    // two be compared.
    if (m_globalCoordinates) {
        position = globalize(position, true);
        normal = globalize(normal, false);
    }
    // A text that still shows the stored value is skipped. Writing it anyway would send the
    // position through rounding, and with global coordinates also through a matrix and its
    // inverse, and the grid would creep with each Apply.
    if (!vectorShows(lengthConverter(), m_position, position)) {
        Vec3d<double> typed = vectorOf(lengthConverter(), m_position, position);
        if (m_globalCoordinates)
            typed = localize(typed, true);
        attributes->set(_3PrimitiveAttrContainer::Position, Vec3f(typed), sender);
    }
    if (!vectorShows(unconverted, m_normal, normal)) {
        Vec3d<double> typed = vectorOf(unconverted, m_normal, normal);
        if (m_globalCoordinates)
            typed = localize(typed, false);
        attributes->set(_3PlaneAttrContainer::Normal, Vec3f(typed), sender);
    }
    const double rotation = attributes->get(A::Rotation);
    // Rotation follows the same rule as the vectors: the figure as shown, or one that the
    // converter finds equal, writes nothing.
    const bool asShown = m_rotation == frameFigure(angleConverter().convert(rotation));
    if (!asShown && !angleConverter().compare(m_rotation, rotation, 6))
        attributes->set(A::Rotation, angleConverter().revert(m_rotation, rotation, 6), sender);
}

void _3DlgGridTransformation::toggleGlobal()
{
    // This fetches the new state of the box together with the texts, which are still in the old
    // frame.
    exchange(true);
    const Yx::AllocMain lock;
    const auto [grid, attributes] = gridOf(*this);
    if (!attributes)
        return;
    const Yx::LengthConverterOnUsage unconverted(Yx::LengthUsage::Unconverted);
    const Vec3d<double> p(attributes->get(_3PrimitiveAttrContainer::Position));
    const Vec3d<double> n(attributes->get(_3PlaneAttrContainer::Normal));
    // What the texts showed, if they were not touched: global values when the box has just been cleared.
    const bool wasGlobal = !m_globalCoordinates;
    const Vec3d<double> shownP = wasGlobal ? globalize(p, true) : p;
    const Vec3d<double> shownN = wasGlobal ? globalize(n, false) : n;
    // Both start from the exact stored values in the local frame, and only a text that was edited
    // replaces them. Toggling the box back and forth therefore adds no rounding to an untouched
    // vector.
    Vec3d<double> position = p, normal = n;
    if (!vectorShows(lengthConverter(), m_position, shownP)) {
        position = vectorOf(lengthConverter(), m_position, shownP);
        if (wasGlobal)
            position = localize(position, true);
    }
    if (!vectorShows(unconverted, m_normal, shownN)) {
        normal = vectorOf(unconverted, m_normal, shownN);
        if (wasGlobal)
            normal = localize(normal, false);
    }
    // From here the local values are turned into the frame now chosen. Only the texts change; the
    // grid keeps its values until setValues.
    if (m_globalCoordinates) {
        position = globalize(position, true);
        normal = globalize(normal, false);
    }
    m_position = vectorText(lengthConverter(), position);
    m_normal = vectorText(unconverted, normal);
    exchange(false);
}

// The display options page

_3DlgGridDisplayOptions::_3DlgGridDisplayOptions() : PropBase("Display Options")
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Yx::addLabel(this, nullptr, "Visibility:"));
    layout->addWidget(Yx::addCheckList(this, "IDC_GRID_FLAGS"));
}

namespace {

std::vector<std::pair<QString, unsigned>> flagNames()
{
    std::vector<std::pair<QString, unsigned>> items;
    unsigned bit = 0;
    // Each name takes the next bit, so the order of the lines in the string has to match the order
    // of the flags: the first is 1, the second 2, the third 4. An empty line is skipped and uses
    // up no bit.
    for (const QString& name : Yx::toQt(loadString(StringId::GridFlagNames)).split('\n', Qt::SkipEmptyParts))
        items.emplace_back(name, 1u << bit++);
    return items;
}

} // namespace

bool _3DlgGridDisplayOptions::onInitDialog()
{
    // The names are listed with nothing checked first, so that the page shows them even if
    // getValues finds no grid and returns early.
    Yx::fillCheckList(control<QListWidget>("IDC_GRID_FLAGS"), flagNames(), 0);
    getValues();
    return true;
}

void _3DlgGridDisplayOptions::getValues()
{
    const Yx::AllocMain lock;
    const auto [grid, attributes] = gridOf(*this);
    if (!attributes || !isWindowCreated())
        return;
    Yx::fillCheckList(control<QListWidget>("IDC_GRID_FLAGS"), flagNames(), unsigned(attributes->get(A::GridFlags)));
}

void _3DlgGridDisplayOptions::setValues()
{
    if (!isWindowCreated())
        return;
    writeGridOf(*this, [this](const _3Grid&, A& attributes) {
        // The flags are read here, under the lock, and not remembered from getValues, so a change
        // made since then is taken into account.
        const unsigned flags = unsigned(attributes.get(A::GridFlags));
        const unsigned chosen = Yx::readCheckList(control<QListWidget>("IDC_GRID_FLAGS"), flags);
        if (chosen != flags)
            attributes.set(A::GridFlags, int(chosen), {.who = getObserver()});
    });
}

// The dialog

_3DlgGridProperties::_3DlgGridProperties() : SheetDlgWindow("Properties", "IDC_PROPSHEET_AREA")
{
    addPage(new _3DlgGrid);
    addPage(new _3DlgGridTransformation);
    addPage(new _3DlgGridDisplayOptions);
    // The pointer is kept so that takesPage can tell this page from the others.
    m_general = addPage(new _3DlgMeshProps, ValuesOrder::First);
}

bool _3DlgGridProperties::takesPage(const Yx::PropBase& page) const
{
    // The order of the test spares work: only for the general page is isDefaultGrid called, which
    // has to wait for the scene lock.
    return &page != m_general || !isDefaultGrid();
}

bool _3DlgGridProperties::isDefaultGrid() const
{
    // This pointer is taken before the wait for the lock and keeps the grid alive during it.
    const auto grid = dynamicCast<_3Grid>(getObject());
    if (!grid)
        return false;
    const AllocScene scene(nullptr, AllocScene::getWriteContext());
    _3Root* root = grid->find3Root();
    // The test is for the same object, not for equal settings: another grid that looks just like
    // the default one still gets the general page.
    return root && _3Grid::getDefaultInstance(root, false) == grid.get();
}

} // namespace Yx3d
