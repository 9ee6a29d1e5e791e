/*
 * Lets the user fit a selected transformed object into the scan points visible in a 3D view. The
 * command gathers the object and the scans under the model lock, then hands both to a dialog it
 * opens. The dialog reads its limits from the fields, passes them to one fit that it keeps for
 * later runs, and starts that fit with the model lock given up. Results come back as change
 * notifications, possibly on another thread, and are brought to the dialog's own thread before
 * they are shown.
 */
#include "view3d/dialogs/_3DlgAdjustObject.h"

#include "model/AllocMain.h"
#include "model/BaseViewer.h"
#include "model/DlgBase.h"
#include "ui/Controls.h"
#include "ui/Post.h"
#include "ui/Widgets.h"
#include "view3d/scene/_3Root.h"
#include "view3d/scene/_3Transform.h"
#include "view3d/viewer/OglViewer.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace Yx3d {
namespace {

/// The results are shown to a hundredth of a millimetre, as far as the user's unit for small lengths can show it.
constexpr double ResultResolution = 0.00001;

/// The visible scans of a view.
std::vector<SmartPtr<_3PointSet>> visiblePointSets(const _3Root& root)
{
    std::vector<SmartPtr<_3PointSet>> visible;
    for (const auto& pointSet : const_cast<_3Root&>(root).collect<_3PointSet>()) {
        if (pointSet->getVisibleFlg())
            visible.push_back(pointSet);
    }
    return visible;
}

/// The fit of this kind that the object has already, which a match refits in place of adding a second one beside it;
/// else a new one. Under the model lock.
SmartPtr<_3ObjectFit> fitOf(const _3Transform& transform)
{
    // The first fit among the object's children wins. A transform without a model object, or one
    // whose object has no such child, gets a new fit.
    if (const auto object = transform.getCorrespondingYXObject()) {
        for (const auto& child : object->getChildren()) {
            if (const auto fit = dynamicCast<_3ObjectFit>(child))
                return fit;
        }
    }
    return make<_3ObjectFit>();
}

} // namespace

_3DlgAdjustObject::_3DlgAdjustObject() : DlgWindow("Match object into points")
{
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const Yx::EditRow rows[] = {{"Number of scan points:", "IDC_NOOFSCANPOINTS"},
                                {"Number of triangles:", "IDC_NOOFTRIANGLES"},
                                {"Max. scan point distance:", "IDC_MAXDIST", "IDC_UNIT_4121", "[m   ]"},
                                {"Scan point distance:", "IDC_BEST_SCANPTDIST", "IDC_UNIT_4133", "[mm]", true},
                                {"Scan point drift:", "IDC_BEST_SCANPTDRIFT", "IDC_UNIT_4134", "[mm]", true}};
    int row = 0;
    for (const Yx::EditRow& entry : rows) {
        // The heading takes a grid row of its own, so the count moves on and this holds once: the
        // three limits fill rows 0 to 2, the heading row 3, and the two results rows 4 and 5.
        if (row == 3)
            grid->addWidget(Yx::addLabel(this, nullptr, "Current achievments:"), row++, 0, 1, 3);
        Yx::addEditRow(grid, row++, this, entry);
    }
    layout->addLayout(grid);
    layout->addLayout(addButtonRow({Yx::ApplyButton, Yx::OkButton, Yx::CancelButton}));
}

void _3DlgAdjustObject::doDataExchange(Yx::DataExchange& exchange)
{
    // A count or a distance below 0 means nothing to the fit.
    for (const char* id : {"IDC_NOOFSCANPOINTS", "IDC_NOOFTRIANGLES", "IDC_MAXDIST"}) {
        auto* edit = control<QLineEdit>(id);
        exchange.notBelow(edit, 0, Yx::fromQt(Yx::fieldName(edit)));
    }
    exchange.integer(control<QLineEdit>("IDC_NOOFSCANPOINTS"), m_scanPointCount);
    exchange.integer(control<QLineEdit>("IDC_NOOFTRIANGLES"), m_triangleCount);
    exchange.number(control<QLineEdit>("IDC_MAXDIST"), m_maxDistance);
    // The two results go one way, from the fit to the fields. When the fields are read they are
    // left out, so nothing in them can reach the stored distances.
    if (!exchange.isSaving()) {
        String distance = shownResult(m_pointDistance), drift = shownResult(m_pointDrift);
        exchange.text(control<QLineEdit>("IDC_BEST_SCANPTDIST"), distance);
        exchange.text(control<QLineEdit>("IDC_BEST_SCANPTDRIFT"), drift);
    }
}

String _3DlgAdjustObject::shownResult(double metres) const
{
    // The members stay in metres and are converted here for display. The resolution of 0.00001 m
    // is 0.01 mm, which is what the count of decimals is worked out from.
    const Yx::LengthConverterOnUsage& converter = smallLengthConverter();
    return converter.format(metres, converter.getRelevantDecimals(ResultResolution, 3));
}

bool _3DlgAdjustObject::onInitDialog()
{
    // The fit stores its distances in metres; they are shown in the unit for small lengths, millimetres unless the
    // user chose another.
    for (const char* unit : {"IDC_UNIT_4133", "IDC_UNIT_4134"})
        control<QLabel>(unit)->setText(Yx::toQt(smallLengthConverter().getUnitAbbrev(true)));
    getValues();
    return true;
}

void _3DlgAdjustObject::getValues()
{
    // Nothing is fetched from the object here: the members are written to the fields, and with no
    // object set the fields stay as they are.
    const Yx::AllocMain lock;
    if (getObject())
        exchange(false);
}

void _3DlgAdjustObject::setValues()
{
    // The fields are read before the lock is taken and before the fit is touched, so the limits
    // set below are the ones typed now.
    exchange(true);
    Yx::AllocMain lock;
    const auto transform = dynamicCast<_3Transform>(getObject());
    if (!transform)
        return;
    // Kept for the life of the dialog, so a second run refits the same object instead of searching
    // again or adding another fit.
    if (!m_fit)
        m_fit = fitOf(*transform);
    // The results are watched before the fit starts, because dialogChanged learns of them through
    // these observers and would miss the first run otherwise.
    for (const auto& token : {Yx::ObjectFit::RmsDistance.token, Yx::ObjectFit::MeanDistance.token}) {
        if (Yx::Attribute* result = m_fit->getAttr(token))
            result->addObserver(getObserver(), 50);
    }
    m_fit->set(_3ObjectFit::MaxNumTriangles, m_triangleCount);
    m_fit->set(_3ObjectFit::MaxNumPoints, m_scanPointCount);
    m_fit->set(_3ObjectFit::MaxPointDist, m_maxDistance);
    // Scans that have left their scene since the dialog opened take no part.
    std::vector<_3PointSet*> pointSets;
    // The list for the fit holds plain pointers; the counted ones in m_pointSets keep the scans
    // alive behind them.
    for (const auto& pointSet : m_pointSets) {
        if (pointSet->isIn3Tree())
            pointSets.push_back(pointSet.get());
    }
    // A counted copy keeps the fit alive during the call even if m_fit changes once the lock is
    // given up.
    const SmartPtr<_3ObjectFit> fit = m_fit;
    // The model lock is given up for the length of the fit and comes back when this goes out of
    // scope, before the lock itself ends.
    const Yx::ReleaseAllocMain released(lock);
    fit->updateFit(pointSets, transform);
}

Yx::ExecReturn _3DlgAdjustObject::dialogChanged(const Yx::Notification& change)
{
    // Both the sender and the token must match. Other changes, and those that arrive before a
    // first run has set m_fit, go to the base class.
    const bool isResult =
        m_fit && change.container == m_fit.get() &&
        (change.token == Yx::ObjectFit::RmsDistance.token || change.token == Yx::ObjectFit::MeanDistance.token);
    if (!isResult)
        return DlgWindow::dialogChanged(change);
    // The counted pointer to the dialog keeps it alive until a posted call has run, even if the
    // window has been closed by then.
    const auto show = [self = SmartPtr<_3DlgAdjustObject>(this)] {
        {
            // The lock covers just the copying of the two results; the fields are filled after it
            // has ended.
            const Yx::AllocMain lock;
            self->m_pointDistance = self->m_fit->get(Yx::ObjectFit::RmsDistance);
            self->m_pointDrift = self->m_fit->get(Yx::ObjectFit::MeanDistance);
        }
        self->exchange(false);
    };
    // Results can come from the thread that fits.
    if (QThread::currentThread() == thread())
        show();
    else
        Yx::post(this, show);
    return Yx::ExecReturn::Done;
}

namespace Commands {

Object3Command_MatchObject::Object3Command_MatchObject()
    : Command("Object:MatchObject", "Match Object...", {Yx::CommandInput::SelectedObject, Yx::CommandInput::Viewer3d})
{}

Yx::CommandState Object3Command_MatchObject::evaluate(const Yx::StateContext& context) const
{
    Yx::CommandState state = Command::evaluate(context);
    if (state.accessibility != Yx::Accessibility::Enabled)
        return state;
    // Its work is done in the dialog, which needs someone to answer it.
    if (Yx::DlgBaseBlock::isBlocked()) {
        state.accessibility = Yx::Accessibility::NotAvailable;
        return state;
    }
    const Yx::AllocMain lock;
    const auto& viewer = context.getInputViewer();
    const auto view = OglViewer::of(viewer.get());
    if (!viewer || !view || viewer->getViewerType() != Yx::ViewerType::Spatial) {
        state.accessibility = Yx::Accessibility::Hidden;
        return state;
    }
    // From here the command is at least shown. It becomes enabled when the view has a visible scan
    // and the selection leads to a transform that can be matched.
    state.accessibility = Yx::Accessibility::Disabled;
    const _3Root* root = view->getSceneRoot();
    if (root && !visiblePointSets(*root).empty() &&
        isA<_3Transform>(root->lookupMatchToObject(context.getFirstSelectionObject())))
        state.accessibility = Yx::Accessibility::Enabled;
    return state;
}

SmartPtr<Yx::Object> Object3Command_MatchObject::execute(const Yx::StateContext& context)
{
    // Declared outside the locked block, so that the counted pointers still hold the transform and
    // the scans once the lock is gone.
    SmartPtr<_3Transform> transform;
    std::vector<SmartPtr<_3PointSet>> pointSets;
    {
        const Yx::AllocMain lock;
        const auto view = OglViewer::of(context.getInputViewer().get());
        const _3Root* root = view ? view->getSceneRoot() : nullptr;
        if (root) {
            pointSets = visiblePointSets(*root);
            transform = dynamicCast<_3Transform>(root->lookupMatchToObject(context.getFirstSelectionObject()));
        }
    }
    // Asked again although evaluate has checked it, since the scene or the selection can change
    // between the two calls.
    if (pointSets.empty() || !transform)
        return nullptr;
    const auto dialog = dynamicCast<_3DlgAdjustObject>(Yx::DlgBase::create("_3DlgAdjustObject"));
    if (!dialog)
        return nullptr;
    // The object and the scans go in before the window is shown: without the object the dialog
    // neither fills its fields nor starts a fit.
    dialog->setObject(transform);
    dialog->setPointSets(std::move(pointSets));
    dialog->showWindow();
    return transform->getCorrespondingYXObject();
}

} // namespace Commands
} // namespace Yx3d
