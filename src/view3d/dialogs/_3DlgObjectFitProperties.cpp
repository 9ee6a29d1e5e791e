/*
 * Shows the names and fit quality of one object fit and writes back only the two names. Binding a
 * fit registers the dialog's observer on three figures, and getValues then fills all the fields.
 * Later changes of those figures reach dialogChanged, which posts showFigures to the UI thread, so
 * widgets are touched only there. Both paths go through readFigures, which refreshes the text
 * members and the lights together. Methods that touch the fit take the AllocMain lock themselves
 * and do nothing when the bound object is not a _3ObjectFit.
 */
#include "view3d/dialogs/_3DlgObjectFitProperties.h"

#include "base/FieldFigure.h"
#include "model/AllocMain.h"
#include "model/Shapes.h"
#include "ui/Controls.h"
#include "ui/Post.h"
#include "ui/Widgets.h"
#include "view3d/Strings.h"
#include "view3d/fitting/_3ObjectFit.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>

namespace Yx3d {
namespace {

QString lightResource(int state)
{
    switch (state) {
    case Yx::FitState::Good: return "LIGHT_3D_GREEN";
    case Yx::FitState::Fair: return "LIGHT_3D_YELLOW";
    case Yx::FitState::Poor: return "LIGHT_3D_RED";
    default: return {};
    }
}

/// What the dialog shows of how well the points fit.
constexpr Yx::Token FigureTokens[] = {Yx::ObjectFit::UsedPoints.token, Yx::ObjectFit::MeanDistance.token,
                                      Yx::ObjectFit::RmsDistance.token};

} // namespace

_3TrafficLight::_3TrafficLight(QWidget* parent, const char* id) : QLabel(parent)
{
    setObjectName(QString::fromLatin1(id));
    setMinimumSize(20, 20);
}

void _3TrafficLight::setState(int state)
{
    Yx::setPicture(this, lightResource(state));
}

_3DlgObjectFitProperties::_3DlgObjectFitProperties() : DlgWindow("Object Fit Properties")
{
    using namespace Yx;
    auto* grid = new QGridLayout(this);
    grid->addWidget(addLabel(this, nullptr, "Object Name:"), 0, 0);
    grid->addWidget(addEdit(this, "IDC_EDIT_3DOBJECTNAME"), 0, 1, 1, 3);
    grid->addWidget(addLabel(this, nullptr, "Name:"), 1, 0);
    grid->addWidget(addEdit(this, "IDC_EDIT_NAME_3D"), 1, 1, 1, 3);

    grid->addWidget(addLabel(this, nullptr, "Number of scan points:"), 2, 0);
    grid->addWidget(addEdit(this, "IDC_PROP_FITNUMPOINTS_3D", true), 2, 1);
    m_countLight = new _3TrafficLight(this, "IDC_LIGHTS_FITNUMPOINTS_3D");
    grid->addWidget(m_countLight, 2, 3);
    grid->addWidget(addLabel(this, nullptr, "Scan point distance:"), 3, 0);
    grid->addWidget(addEdit(this, "IDC_PROP_FITPOINTDIST_3D", true), 3, 1);
    grid->addWidget(addLabel(this, "IDC_STATIC_LENGTH1_3D", "[mm]"), 3, 2);
    m_distanceLight = new _3TrafficLight(this, "IDC_LIGHTS_FITPOINTDIST_3D");
    grid->addWidget(m_distanceLight, 3, 3);
    grid->addWidget(addLabel(this, nullptr, "Scan point drift:"), 4, 0);
    grid->addWidget(addEdit(this, "IDC_PROP_FITPOINTDRIFT_3D", true), 4, 1);
    grid->addWidget(addLabel(this, "IDC_STATIC_LENGTH2_3D", "[mm]"), 4, 2);
    m_driftLight = new _3TrafficLight(this, "IDC_LIGHTS_FITPOINTDRIFT_3D");
    grid->addWidget(m_driftLight, 4, 3);

    grid->addLayout(addButtonRow({OkButton, CancelButton, CloseButton}), 5, 0, 1, 4);
    // Close stays hidden until enterNewObjectMode shows it, because only then does the Cancel
    // button stop meaning "close without storing".
    control<QPushButton>(CloseButton.id)->hide();
}

void _3DlgObjectFitProperties::doDataExchange(Yx::DataExchange& exchange)
{
    exchange.texts({{"IDC_EDIT_3DOBJECTNAME", m_objectName},
                    {"IDC_EDIT_NAME_3D", m_name},
                    {"IDC_PROP_FITNUMPOINTS_3D", m_pointCount},
                    {"IDC_PROP_FITPOINTDIST_3D", m_pointDistance},
                    {"IDC_PROP_FITPOINTDRIFT_3D", m_pointDrift}});
}

void _3DlgObjectFitProperties::showEvent(QShowEvent* event)
{
    DlgWindow::showEvent(event);
    // The unit is asked for at each show, not once in the constructor, so "[mm]" there is just a
    // starting text.
    const QString unit = Yx::toQt(lengthConverter().getUnitAbbrev(true));
    control<QLabel>("IDC_STATIC_LENGTH1_3D")->setText(unit);
    control<QLabel>("IDC_STATIC_LENGTH2_3D")->setText(unit);
    exchange(false);
}

void _3DlgObjectFitProperties::setObject(SmartPtr<Yx::Object> object)
{
    DlgWindow::setObject(object);
    // Observation of the previous fit ends before anything else is bound. Without this, a dialog
    // given a second fit would still be told of changes in the first. If the new object is not a
    // fit, the dialog is left observing nothing.
    getObserver()->stopObserving();
    const Yx::AllocMain lock;
    const auto fit = dynamicCast<_3ObjectFit>(object.get());
    if (!fit)
        return;
    // The grades follow the same figures.
    for (const Yx::Token token : FigureTokens)
        fit->getAttr(token)->addObserver(getObserver());
}

void _3DlgObjectFitProperties::getValues()
{
    {
        const Yx::AllocMain lock;
        const auto fit = dynamicCast<_3ObjectFit>(getObject().get());
        if (!fit)
            return;
        const Yx::Object* parent = fit->getParent();
        // The question marks are for display only: setValues stores an object name only if the fit
        // has a parent.
        m_objectName = parent ? parent->getName() : String("???");
        m_name = fit->getName();
    }
    // The block above has ended its lock by now; readFigures takes its own for the figures.
    readFigures();
    exchange(false);
}

// Lengths pass through the length converter before they become text, while the grades come from
// evalAttr on the same attributes, so the lights do not depend on the display unit. Only members
// and lights change here; the caller must still bring the texts into the fields.
bool _3DlgObjectFitProperties::readFigures()
{
    const Yx::AllocMain lock;
    const auto fit = dynamicCast<_3ObjectFit>(getObject().get());
    if (!fit)
        return false;
    m_pointCount = String::printf("%d", fit->get(Yx::ObjectFit::UsedPoints));
    m_pointDistance = fieldFigure(lengthConverter().convert(fit->get(Yx::ObjectFit::RmsDistance)), 6);
    m_pointDrift = fieldFigure(lengthConverter().convert(fit->get(Yx::ObjectFit::MeanDistance)), 6);
    m_countLight->setState(fit->evalAttr(Yx::ObjectFit::UsedPoints));
    m_distanceLight->setState(fit->evalAttr(Yx::ObjectFit::RmsDistance));
    m_driftLight->setState(fit->evalAttr(Yx::ObjectFit::MeanDistance));
    return true;
}

// Writes the three figure fields one by one. A full exchange(false) would also put the stored
// names back over whatever the user is typing.
void _3DlgObjectFitProperties::showFigures()
{
    if (!readFigures())
        return;
    for (const auto& [id, text] :
         {std::pair{"IDC_PROP_FITNUMPOINTS_3D", &m_pointCount}, std::pair{"IDC_PROP_FITPOINTDIST_3D", &m_pointDistance},
          std::pair{"IDC_PROP_FITPOINTDRIFT_3D", &m_pointDrift}})
        control<QLineEdit>(id)->setText(Yx::toQt(*text));
}

// Runs on the thread that stored the figure, so it must not touch widgets. Three stored figures
// may post three refreshes; each rereads all the figures, so the last one leaves the final values
// on show. Changes with other tokens go to the base class.
Yx::ExecReturn _3DlgObjectFitProperties::dialogChanged(const Yx::Notification& change)
{
    // The dialog hears only the fit's figures.
    if (std::ranges::find(FigureTokens, change.token) == std::end(FigureTokens))
        return DlgWindow::dialogChanged(change);
    // A measurement stores the figures one by one, on the UI thread or on that of a save.
    Yx::post(this, [this] { showFigures(); });
    return Yx::ExecReturn::Done;
}

void _3DlgObjectFitProperties::setValues()
{
    const Yx::AllocMain lock;
    const auto fit = dynamicCast<_3ObjectFit>(getObject().get());
    if (!fit)
        return;
    // Brings the typed names into the members first; otherwise the lines below would store the
    // names from the last getValues. The figures are read back too, but not stored.
    exchange(true);
    fit->set(Yx::ObjectFit::NameAttr, m_name.isEmpty() ? String() : m_name);
    if (Yx::Object* parent = fit->getParent())
        parent->set(Yx::Object::NameAttr, m_objectName);
}

// Only sets up the dialog for a new fit. The flag it sets is what makes onCancel remove the fit,
// so the new button text and the flag must change together.
void _3DlgObjectFitProperties::enterNewObjectMode()
{
    auto* objectName = control<QLineEdit>("IDC_EDIT_3DOBJECTNAME");
    Yx::selectAllText(objectName);
    m_newObjectMode = true;
    control<QPushButton>("IDCLOSE")->show();
    control<QPushButton>("IDCANCEL")->setText(Yx::toQt(loadString(StringId::Delete)));
}

// In new-object mode this asks the fit to remove itself and does not call the base onCancel. If
// the bound object is no fit, nothing happens.
void _3DlgObjectFitProperties::onCancel()
{
    if (!m_newObjectMode) {
        DlgWindow::onCancel();
        return;
    }
    const Yx::AllocMain lock;
    if (const auto fit = dynamicCast<Yx::ObjectFit>(getObject().get()))
        fit->request(Yx::Message::Remove);
}

} // namespace Yx3d
