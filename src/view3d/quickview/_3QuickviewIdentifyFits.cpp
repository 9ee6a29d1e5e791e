#include "fits/ObjectMarker.h"
#include "fits/SphereSearch.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/Functors.h"
#include "model/ModelContext.h"
#include "model/Models.h"
#include "model/Names.h"
#include "model/RootObject.h"
#include "points/selection/Jobs.h"
#include "view3d/Strings.h"
#include "view3d/quickview/_3QuickviewIdentifyHandlers.h"
#include "view3d/selection/JobResultLink.h"

#include <json/json.h>

namespace Yx3d {
namespace {

/// The sphere, plane or point whose fit the job's result links; null without one.
SmartPtr<Yx::Object> fittedObjectOf(Yx::JobObject& job)
{
    const auto* link = dynamicCast<Yx::ObjectLinkAttrContainer>(job.getResultLink().get());
    const auto linked = link ? link->getLinkedObject() : nullptr;
    auto* fit = dynamicCast<Yx::ObjectFit>(linked.get());
    return fit && fit->getParent() ? SmartPtr<Yx::Object>(fit->getParent()) : nullptr;
}

/// Through the model's job manager, which has run it, and what it put off, when this returns. The calling thread
/// holds no lock.
void runJob(const SmartPtr<Yx::JobObject>& job)
{
    const auto context = Yx::Models::theContext();
    const auto manager = context ? context->getJobManagerInterface() : nullptr;
    if (!job || !manager)
        return;
    manager->executeJob(job, true);
}

void showSelected(const SmartPtr<Yx::PtSelectionFormula>& formula)
{
    if (const auto app = Yx::Models::the()->getAppInterface())
        app->applySelectionFormula(formula, Yx::SelectionMode::New, nullptr);
}

/// A fit of that kind, and its object named as the next identified object, on the layer of fitted objects, below
/// which it hangs. The object lives as long as someone holds it, such as the fit's job.
template <class Fit, class Shape>
std::pair<SmartPtr<Fit>, SmartPtr<Shape>> newFitOfNewObject(const SmartPtr<Yx::PtSelectionFormula>& formula)
{
    auto fit = make<Fit>();
    fit->setSelectionFormula(formula);
    auto object = make<Shape>();
    object->setName(QuickviewIdentifyObjectsHandler::getCurrentMarkerName());
    Yx::ObjectFit::setMatchedObjectLayer(*object);
    object->addChild(fit);
    return {fit, object};
}

/// The index that the name bears after the kind's name, as "Plane3" does after "Plane"; 0 for a name of another form.
long long indexAfter(std::wstring_view kind, std::wstring_view name)
{
    if (!name.starts_with(kind) || name.size() == kind.size())
        return 0;
    const std::wstring_view digits = name.substr(kind.size());
    if (!std::ranges::all_of(digits, [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
        return 0;
    // An index too long to count with is no index.
    constexpr size_t MaxDigits = 15;
    return digits.size() <= MaxDigits ? std::stoll(std::wstring(digits)) : 0;
}

void sendSphereHint(const Yx::BaseViewer& viewer)
{
    const auto app = Yx::Models::the()->getAppInterface();
    if (!app)
        return;
    Json::Value document(Json::objectValue);
    document["Message"] = loadString(StringId::SphereAccuracyHint).utf8();
    document["MessageType"] = "warning";
    document["ViewUuid"] = viewer.getUuid().toString().utf8();
    const std::string text = Json::StyledWriter().write(document);
    app->sendMessage("UpdateViewOverlay", std::vector<uint8_t>(text.begin(), text.end()), "application/json");
}

} // namespace

std::set<Yx::Uuid>& QuickviewIdentifyObjectsHandler::onceFlags_markSphereAccuracyHint()
{
    static std::set<Yx::Uuid> views;
    return views;
}

Yx::Exception QuickviewIdentifyObjectsHandler::notFoundReason(unsigned objectType, const char* spot)
{
    const auto sentence = [spot](const char* kind) {
        return String("No ") << kind << " was found at " << spot
                             << ": the scan points around it are too few, or do not fit one.";
    };
    switch (objectType) {
    case SphereType: return Yx::Exception(Result::SphereNotFound, {}, sentence("sphere"));
    case PlaneType: return Yx::Exception(Result::PlaneNotFound, {}, sentence("plane"));
    default: return Yx::Exception(Result::Failed, {}, sentence("point"));
    }
}

unsigned QuickviewIdentifyObjectsHandler::getCurrentObjType()
{
    const Yx::AllocMain lock;
    const auto app = Yx::Models::the()->getAppInterface();
    return app ? Yx::ClassNames::token(app->get(Yx::AppInterface::IdentifiedObjectType)) : SphereType;
}

String QuickviewIdentifyObjectsHandler::getCurrentMarkerName()
{
    const Yx::AllocMain lock;
    const String kind = Yx::ClassNames::key(getCurrentObjType());
    // Counted from the model's objects rather than from the last identification: that may have been of another
    // kind, or taken back, and a reopened model has names that the application never heard of.
    long long highest = 0;
    if (const auto root = Yx::Models::theRoot())
        for (const auto& object : root->collect<Yx::Object>(1))
            highest = std::max(highest, indexAfter(kind.view(), object->getName().view()));
    return kind + String(std::to_wstring(highest + 1));
}

SmartPtr<Yx::PtSelectionFormula>
QuickviewIdentifyObjectsHandlerBase::createFormula(const Vec3d<double>& a, const Vec3d<double>& b, float radius)
{
    Yx::BrushSelectionPath path(radius);
    path.addPathPoint(a);
    path.addPathPoint(b);
    return makeSelectionFormula(make<Yx::Path3dSelectionJob>(), Yx::createAttributes(path));
}

SmartPtr<Yx::JobObject> QuickviewIdentifyObjectsHandler::createJobForFit(const SmartPtr<Yx::ObjectFit>& fit,
                                                                         Yx::BaseViewer* viewer, int storage)
{
    auto update = make<Yx::UpdateFitJob>();
    update->setFitObject(fit, Yx::UpdateFitJob::FIT_STORAGE_TYPE(storage), 0);
    if (Yx::BaseViewer::isKnownViewer(viewer))
        if (auto* scan = dynamicCast<Yx::PtSetObject>(viewer->getViewObject().get()))
            update->setObjectParent(SmartPtr<Yx::Object>(scan));
    if (storage == Yx::UpdateFitJob::Replace)
        return update;
    auto search = make<Yx::CorrespondenceSearchJob>();
    search->setPermanentInput(0, update, 0);
    return search;
}

SmartPtr<Yx::JobObject>
QuickviewIdentifyObjectsHandler::create3dPointJob(const SmartPtr<Yx::PtSelectionFormula>& formula,
                                                  Yx::BaseViewer* viewer)
{
    const auto [fit, object] = newFitOfNewObject<Yx::PointFit, Yx::Point3d>(formula);
    fit->set(Yx::PointFit::FitMode, Yx::PointFit::MeanOfPoints);
    return createJobForFit(fit, viewer, Yx::UpdateFitJob::FileInModel);
}

SmartPtr<Yx::Object> QuickviewIdentifyObjectsHandler::fit3dObject(const Vec3d<double>& point,
                                                                  const Vec3d<double>& direction,
                                                                  Yx::BaseViewer* viewer)
{
    switch (getCurrentObjType()) {
    case SphereType: return fit3dSphere(point, direction, viewer);
    case PlaneType: return fit3dPlaneEx(point, direction, viewer);
    case PointType: return fit3dPoint(point, viewer);
    default: return nullptr;
    }
}

SmartPtr<Yx::Object> QuickviewIdentifyObjectsHandler::fit3dPoint(const Vec3d<double>& point, Yx::BaseViewer* viewer)
{
    SmartPtr<Yx::Object> result;
    // Compared in single precision, which makes ten tries up to 0.512.
    for (float radius = 0.001f; !result && radius <= 0.512f; radius += radius) {
        const auto job = create3dPointJob(createFormula(point, point, radius), viewer);
        {
            // A radius that finds nothing is no failure of the search.
            const Yx::BlockAddExceptions quiet;
            runJob(job);
        }
        const Yx::AllocMain lock;
        result = fittedObjectOf(*job);
    }
    return result;
}

SmartPtr<Yx::Object> QuickviewIdentifyObjectsHandler::fit3dPlaneEx(const Vec3d<double>& point, const Vec3d<double>&,
                                                                   Yx::BaseViewer* viewer)
{
    const auto app = Yx::Models::the()->getAppInterface();
    const auto root = Yx::Models::theRoot();
    if (!app || !root)
        return nullptr;
    const Yx::Exception::Block held;
    const auto fitFrom = [&](float radius) {
        root->clearExceptions();
        auto selector = make<Yx::ExpandPlane3dSelector>();
        selector->setInitialSelection(createFormula(point, point, radius));
        auto formula = make<Yx::PtSelectionFormula>();
        formula->setPermanentInput(0, selector, 0);
        showSelected(formula);
        const auto [fit, plane] = newFitOfNewObject<Yx::PlaneFit, Yx::Plane>(formula);
        const auto job = createJobForFit(fit, viewer, Yx::UpdateFitJob::FileInModel);
        runJob(job);
        const Yx::AllocMain lock;
        auto result = fittedObjectOf(*job);
        if (!result && root->getNumExceptions() == 0)
            root->addException(notFoundReason(PlaneType, "the clicked spot"), false);
        return result;
    };
    SmartPtr<Yx::Object> result;
    for (float radius = 0.03f; !result && radius < 0.12f; radius += 0.02f)
        result = fitFrom(radius);
    // Where a scan's points lie further apart than those radii reach, the seed widens until it holds the few points
    // that a plane needs around the click. A seed that held them and fitted none shows no plane there; where no
    // seed holds them, as far from any scan, nothing more is tried.
    constexpr float WidestSparseSeed = 1.0f;
    const auto pointsWithin = [&](float radius) {
        return Yx::readSelectedPoints(*createFormula(point, point, radius), *root).size();
    };
    size_t seeded = result ? 0 : pointsWithin(0.11f);
    for (float radius = 0.22f;
         !result && seeded < Yx::ExpandPlane3dSelector::MinSeedPoints && radius <= WidestSparseSeed; radius += radius) {
        seeded = pointsWithin(radius);
        if (seeded >= Yx::ExpandPlane3dSelector::MinSeedPoints)
            result = fitFrom(radius);
    }
    return result;
}

SmartPtr<Yx::Object> QuickviewIdentifyObjectsHandler::fit3dSphere(const Vec3d<double>& point,
                                                                  const Vec3d<double>& direction,
                                                                  Yx::BaseViewer* viewer)
{
    const auto app = Yx::Models::the()->getAppInterface();
    const auto root = Yx::Models::theRoot();
    if (!app || !root)
        return nullptr;
    auto* scan = viewer ? dynamicCast<Yx::PtSetObject>(viewer->getViewObject().get()) : nullptr;
    auto& hinted = onceFlags_markSphereAccuracyHint();
    if (scan && scan->isVelmoScan() && hinted.insert(viewer->getUuid()).second)
        sendSphereHint(*viewer);

    const std::vector<double> defaultRadii = Yx::SphereFit::getDefaultRadius();
    // The first pass looks in a ball of half the largest default radius, a quarter of that radius into the surface.
    double firstRadius = Yx::SphereSearch::startRadius() / 2;
    // Where a scan's points lie further apart, the first ball widens until it holds enough of them for a sphere.
    constexpr size_t FewestForASphere = 12;
    constexpr double WidestSparseBall = 1.0;
    const auto pointsInFirstBall = [&](double radius) {
        const Vec3d<double> center = point + direction * (radius / 2);
        return Yx::readSelectedPoints(*createFormula(center, center, float(radius)), *root).size();
    };
    while (pointsInFirstBall(firstRadius) < FewestForASphere && 2 * firstRadius <= WidestSparseBall)
        firstRadius *= 2;

    const auto [fit, sphere] = newFitOfNewObject<Yx::SphereFit, Yx::Sphere>(nullptr);
    // The spheres that the user works with: one that comes close to such a radius gets it.
    fit->addAttribute(Yx::AttrNames::key(Yx::AttrName::DefaultRadius),
                      make<Yx::Attr<std::vector<double>>>(defaultRadii));
    const Yx::Exception::Block held;
    root->clearExceptions();
    std::vector<SmartPtr<Yx::JobObject>> keepAlive;
    SmartPtr<Yx::JobObject> job;

    const auto fitPass = [&](int pass, const Yx::SearchBall& ball) {
        // An exception that a pass left ends the search, and stays.
        if (pass > 1 && root->getNumExceptions() > 0)
            return false;
        const auto formula = createFormula(ball.center, ball.center, float(ball.radius));
        fit->setSelectionFormula(formula);
        // The user sees where the search starts and where it ends.
        if (pass != 2)
            showSelected(formula);
        if (job)
            keepAlive.push_back(job);
        job =
            createJobForFit(fit, viewer, pass == 3 ? Yx::UpdateFitJob::FileInModel : Yx::UpdateFitJob::KeepOutOfModel);
        runJob(job);
        return bool(fittedObjectOf(*job));
    };
    const bool found = Yx::SphereSearch::run(*fit, point, direction, firstRadius, fitPass);
    const Yx::AllocMain lock;
    auto result = found ? fittedObjectOf(*job) : nullptr;
    if (!result && root->getNumExceptions() == 0)
        root->addException(notFoundReason(SphereType, "the clicked spot"), false);
    return result;
}

} // namespace Yx3d
