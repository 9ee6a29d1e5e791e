#include "FitFixture.h"

#include "base/Threads.h"
#include "model/AllocMain.h"
#include "model/DlgBase.h"
#include "storage/ModelStorage.h"
#include "support/TempFolder.h"

#include <thread>

namespace Yx3d {
namespace {

const Vec3f BoxSize{1.0f, 0.8f, 0.6f};

/// Notes the progress of the fit, and cancels once `cancelFrom` has been shown.
struct ProgressApp : Yx::AppInterface {
    void showProgress(const String& task, double fraction) override
    {
        if (task == "Object fit..." && (shown.empty() || shown.back() != fraction))
            shown.push_back(fraction);
        if (fraction >= cancelFrom && task == "Object fit...")
            cancelling = true;
    }
    bool isCancelRequested() const override { return cancelling; }

    std::vector<double> shown;
    double cancelFrom = HUGE_VAL;
    std::atomic<bool> cancelling = false;
};

/// A box 6 cm off the scan of its three upper faces, with 1 mm of noise.
class BoxFit : public FitScene {
protected:
    BoxFit() : FitScene(make<ProgressApp>()) {}

    ProgressApp& progress() { return static_cast<ProgressApp&>(*app); }

    SmartPtr<_3Transform> placeBox(const Matrix& folderPlacement = {}, double noise = 0.001, Vec3d<double> off = {})
    {
        Yx::Object* parent = nullptr;
        if (!folderPlacement.isIdentity()) {
            const auto folder = add(make<Yx::Transform>());
            folder->setDTrafoOut(folderPlacement);
            parent = folder;
        }
        truth = Matrix::rotation({0, 0, 1}, 0.35) * Matrix::translation({1, 2, 0.3});
        const Matrix global = truth * folderPlacement;
        std::vector<Vec3f> points;
        for (const Vec3f& point : pointsOnBox(BoxSize, 40, noise))
            points.push_back(Vec3f(global.transformPoint(Vec3d<double>(point))));
        scanOf(points, Matrix::rotation({0, 0, 1}, -1.0) * Matrix::translation({4, -3, 1.5}));
        start = truth * Matrix::translation(off);
        return objectWith(boxTriangles(BoxSize), start, parent);
    }

    Matrix placement() const { return object->getDTrafoOut().value(); }

    Matrix truth, start;
};

TEST_F(BoxFit, MovesTheBoxOntoItsPointsAlsoInATurnedOrScaledFolder)
{
    // The noise is added in the box's frame, so the folder scales it; the distance limit stays global.
    for (const Matrix& folder : {Matrix(), Matrix::rotation({0, 0, 1}, std::numbers::pi / 2),
                                 Matrix::scaling({2, 2, 2}) * Matrix::translation({0, 0, 1})}) {
        const auto node = placeBox(folder, 0.001, {0.035, -0.035, 0.035});
        ASSERT_TRUE(node);
        ASSERT_GT(cornerDistance(BoxSize, start, truth), 0.059);
        const auto fit = fitWith(20'000, 2'000, 0.2);
        for (int run = 0; run < 2; ++run) {
            ASSERT_TRUE(fit->updateFit(pointSets(), node));
            EXPECT_LT(cornerDistance(BoxSize, placement(), truth), 0.001);
        }
        const auto& statistics = fit->getStatistics();
        EXPECT_EQ(statistics.numPoints, 4800u);
        EXPECT_EQ(fit->get(Yx::ObjectFit::UsedPoints), 4800);
        const double scale = folder.getRow(0).length();
        EXPECT_NEAR(statistics.rmsDistance, 0.001 * scale, 0.0002 * scale);
        EXPECT_NEAR(statistics.meanDistance, 0.0008 * scale, 0.0002 * scale);
        EXPECT_DOUBLE_EQ(fit->get(Yx::ObjectFit::RmsDistance), statistics.rmsDistance);
        EXPECT_DOUBLE_EQ(fit->get(Yx::ObjectFit::MeanDistance), statistics.meanDistance);
        EXPECT_EQ(object->collect<_3ObjectFit>(1, 1).size(), 1u);
        EXPECT_EQ(fit->getParent(), object);
        EXPECT_EQ(fit->get(Yx::ObjectFit::State), Yx::FitState::Active | Yx::FitState::Fitted | Yx::FitState::Good);
        EXPECT_EQ(Yx::ObjectFit::getActiveIn(object), fit);
        nodes.clear();
    }
}

TEST_F(BoxFit, LeavesABoxThatLiesOnItsPointsWhereItIs)
{
    const auto node = placeBox({}, 0);
    const auto fit = fitWith(20'000, 2'000, 0.2);
    ASSERT_TRUE(fit->updateFit(pointSets(), node));
    EXPECT_LT(cornerDistance(BoxSize, placement(), start), 1e-6);
    EXPECT_LT(fit->getStatistics().rmsDistance, 1e-5);
}

/// Lets a test pair the points for the object as it stands.
class PairingAdjuster : public Adjust_object_to_points {
public:
    using Adjust_object_to_points::set_current_state;
};

TEST_F(BoxFit, PairsAnewAfterARejectionAndThenUsesThePointsThatHaveComeNear)
{
    // Near the edges the points lie farther than the limit from the box at its start.
    const auto node = placeBox({}, 0.001, {0.04, 0.04, 0.04});
    const auto atStart = make<PairingAdjuster>();
    ASSERT_TRUE(atStart->set_data(fitWith(20'000, 2'000, 0.045), node, pointSets()));
    EXPECT_LT(atStart->set_current_state(), 4000u);

    const auto fit = fitWith(20'000, 2'000, 0.045);
    ASSERT_TRUE(fit->updateFit(pointSets(), node));
    EXPECT_EQ(fit->getStatistics().numPoints, 4800u);
    EXPECT_LT(cornerDistance(BoxSize, placement(), truth), 0.001);
}

TEST_F(BoxFit, ReportsRunsUntilTheSecondThatGainsNothing)
{
    const auto node = placeBox({}, 0.001, {0.02, 0, 0});
    ASSERT_TRUE(fitWith(20'000, 2'000, 0.2)->updateFit(pointSets(), node));
    const auto& shown = progress().shown;
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown[0], 0);
    EXPECT_DOUBLE_EQ(shown[1], 0.045);
    EXPECT_DOUBLE_EQ(shown[2], 0.09);
    EXPECT_EQ(shown.back(), 1);
    for (const auto& [run, percent] : {std::pair(1, 4.5), {2, 9.0}, {20, 90.0}, {25, 90.0}})
        EXPECT_DOUBLE_EQ(Adjust_object_to_points::progressAfterRun(run), percent) << run;
}

TEST_F(BoxFit, ACancelInTheFirstSearchLeavesTheBoxAndALaterOneKeepsTheBest)
{
    const auto node = placeBox({}, 0.001, {0.05, 0, 0});
    progress().cancelFrom = 0;
    const auto fit = fitWith(20'000, 2'000, 0.2);
    EXPECT_FALSE(fit->updateFit(pointSets(), node)) << "nothing was fitted, so nothing is kept";
    EXPECT_EQ(placement(), start);
    EXPECT_EQ(fit->getStatistics().numPoints, 0u);
    EXPECT_EQ(fit->getParent(), nullptr);

    progress().cancelling = false;
    progress().cancelFrom = 0.04;
    ASSERT_TRUE(fit->updateFit(pointSets(), node));
    // The first run, with the pairs found at the start, gets part of the way.
    const double left = cornerDistance(BoxSize, placement(), truth);
    EXPECT_LT(left, cornerDistance(BoxSize, start, truth) - 0.003);
    EXPECT_GT(left, 0.001);
    EXPECT_GT(fit->get(Yx::ObjectFit::RmsDistance), 0);
}

TEST_F(BoxFit, FailsWithoutPointSetsOrPointsAndKeepsNothing)
{
    const auto node = placeBox();
    const auto fit = fitWith(20'000, 2'000, 0.2);
    EXPECT_FALSE(fit->updateFit({}, node));
    EXPECT_TRUE(fit->get(Yx::ObjectFit::State) & Yx::FitState::Poor);
    EXPECT_EQ(fitExceptions(), 1u);
    EXPECT_EQ(fit->getParent(), nullptr);
    EXPECT_FALSE(_3ObjectFit::createFitTo({}, node));
    EXPECT_FALSE(fit->updateFit(pointSets(), nullptr));
    EXPECT_EQ(fitExceptions(), 2u);

    // Zero points fit perfectly, which a fit must not claim: it fails, says why, and keeps what it had.
    struct Case {
        const char* what;
        std::vector<Vec3f> points;
        int selectedFrom;
        Result code;
        const char* because;
    };
    const Case cases[] = {
        {"no point selected", {{1, 1, 1}, {2, 2, 2}}, 2, Result::NoScan, "no points that the fit can read"},
        {"points far away", {{10, 10, 10}, {12, 10, 10}}, 0, Result::OutOfRange, "No scan point lies within"},
    };
    for (const Case& c : cases) {
        nodes.clear();
        scanOf(c.points, {}, c.selectedFrom);
        fit->set(Yx::ObjectFit::MeanDistance, 7.0);
        fit->set(Yx::ObjectFit::RmsDistance, 8.0);
        EXPECT_FALSE(fit->updateFit(pointSets(), node)) << c.what;
        EXPECT_EQ(placement(), start) << c.what;
        EXPECT_EQ(fit->get(Yx::ObjectFit::MeanDistance), 7.0) << c.what;
        EXPECT_EQ(fit->get(Yx::ObjectFit::RmsDistance), 8.0) << c.what;
        EXPECT_EQ(fit->getStatistics().numPoints, 0u) << c.what;
        EXPECT_EQ(fit->getParent(), nullptr) << c.what;
        const Yx::Exception told = model->getExceptions().back();
        EXPECT_EQ(told.getCode(), c.code) << c.what;
        EXPECT_THAT(told.what(), testing::HasSubstr(c.because)) << c.what;
    }
}

TEST_F(BoxFit, AScanDrawnWithoutItsGridIsLoadedForTheFit)
{
    const auto node = placeBox({}, 0.001, {0.02, 0, 0});
    // The same points, in a scan that the view shows before its grid is read.
    const auto scan = make<Yx::PtSetObject>();
    scan->setPointSet(make<Yx::ScanDataXYZ>(scans.front()->getPointSet()->getSource()));
    scan->setDTrafoOut(scans.front()->getDTrafoOut().value());
    scans.front()->remove();
    add(scan);
    ASSERT_FALSE(scan->isLoaded());
    const auto pointSet = dynamicCast<_3PointSet>(view.nodeOf(scan));
    ASSERT_TRUE(pointSet);
    ASSERT_FALSE(pointSet->getRefObject(0));

    const auto fit = fitWith(20'000, 2'000, 0.2);
    ASSERT_TRUE(fit->updateFit({pointSet.get()}, node));
    EXPECT_TRUE(scan->isLoaded());
    EXPECT_EQ(fit->getStatistics().numPoints, 4800u);
    EXPECT_LT(cornerDistance(BoxSize, placement(), truth), 0.001);
}

TEST_F(BoxFit, AFitSurvivesSavingWithItsLimitsAndResults)
{
    const auto node = placeBox({}, 0.001, {0.02, 0, 0});
    const auto fit = fitWith(5'000, 300, 0.15);
    ASSERT_TRUE(fit->updateFit(pointSets(), node));
    const Yx::TempFolder folder;
    ASSERT_EQ(Yx::ModelStorage().save(folder / "fitted.Yxmod"), Result::Ok);
    object->remove();
    ASSERT_EQ(Yx::ModelStorage().load(folder / "fitted.Yxmod"), Result::Ok);

    const auto loaded = model->collect<_3ObjectFit>();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->getParent()->getName(), "box");
    EXPECT_EQ(loaded[0]->get(_3ObjectFit::MaxNumPoints), 5'000);
    EXPECT_EQ(loaded[0]->get(_3ObjectFit::MaxNumTriangles), 300);
    EXPECT_EQ(loaded[0]->get(_3ObjectFit::MaxPointDist), 0.15);
    EXPECT_EQ(loaded[0]->get(Yx::ObjectFit::RmsDistance), fit->get(Yx::ObjectFit::RmsDistance));
    EXPECT_EQ(loaded[0]->get(Yx::ObjectFit::UsedPoints), 4'800);
    EXPECT_EQ(Yx::ObjectFit::getActiveIn(loaded[0]->getParent()), loaded[0]);

    EXPECT_TRUE(dynamicCast<_3ObjectFit>(_3ObjectFit::checkCreateObject("_3ObjectFit")));
    EXPECT_EQ(_3ObjectFit::checkCreateObject("ObjectFit"), nullptr);
}

/// Answers with a code of its choice, and tries to update itself meanwhile.
class CodedFit : public _3ObjectFit {
public:
    explicit CodedFit(Result code) : m_code(code) {}

    Result calcObjectParam(const std::vector<_3PointSet*>& pointSets, _3Transform* object) override
    {
        updatedWithin = updateFit(pointSets, object);
        return m_code;
    }
    bool updatedWithin = true;

private:
    Result m_code;
};

TEST_F(BoxFit, AWarningStillFilesTheFitAndOnlyAnErrorLeavesItOut)
{
    const auto node = placeBox();
    const auto warned = make<CodedFit>(Result::UnknownKeyword);
    EXPECT_TRUE(warned->updateFit(pointSets(), node));
    EXPECT_FALSE(warned->updatedWithin);
    EXPECT_EQ(warned->getParent(), object);
    EXPECT_TRUE(warned->isActive());
    ASSERT_EQ(model->getExceptions().size(), 1u);
    EXPECT_EQ(model->getExceptions()[0].getCode(), Result::UnknownKeyword);

    const auto failed = make<CodedFit>(Result::Failed);
    EXPECT_FALSE(failed->updateFit(pointSets(), node));
    EXPECT_EQ(failed->getParent(), nullptr);
    EXPECT_EQ(model->getExceptions().size(), 2u);

    // Without limits the mesh has no triangles to fit with, so nothing is fitted, and nothing kept.
    EXPECT_FALSE(_3ObjectFit::createFitTo(pointSets(), node));
    EXPECT_EQ(object->collect<_3ObjectFit>(1, 1).size(), 1u);
    EXPECT_EQ(model->getExceptions().back().getCode(), Result::NoTriangles);
    EXPECT_EQ(placement(), start);
}

/// Takes the place of the real one, which the tests do not load.
class _3DlgObjectFitProperties : public Yx::DlgBase {
    KW_CLASS(_3DlgObjectFitProperties, Yx::DlgBase)
public:
    static inline std::vector<Yx::Object*> shownFor;
    static inline std::vector<bool> shownOnMainThread;

    void setObject(SmartPtr<Yx::Object> object) override { m_object = object; }
    void setTitle(const String&) override {}
    void showWindow() override
    {
        shownFor.push_back(m_object);
        shownOnMainThread.push_back(MainThreadIdContainer::isMainThread());
    }

private:
    SmartPtr<Yx::Object> m_object;
};

TEST_F(BoxFit, ItsPropertiesOpenOnTheUiThreadAndOtherActionsReachTheBase)
{
    auto& shown = _3DlgObjectFitProperties::shownFor;
    shown.clear();
    const auto node = placeBox();
    const auto fit = make<_3ObjectFit>();
    object->addChild(fit);

    fit->request(Yx::Message::OpenProperties);
    std::thread([&] { fit->request(Yx::Message::OpenFitProperties); }).join();
    EXPECT_EQ(shown.size(), 1u);
    Yx::SyncAll();
    EXPECT_EQ(shown, (std::vector<Yx::Object*>{fit, fit}));
    EXPECT_EQ(_3DlgObjectFitProperties::shownOnMainThread, (std::vector{true, true}));

    // A caller that holds the model lock may be waiting for the UI thread, so the dialog waits for it instead.
    {
        const Yx::AllocMain lock;
        fit->request(Yx::Message::OpenProperties);
        EXPECT_EQ(shown.size(), 2u);
    }
    Yx::SyncAll();
    EXPECT_EQ(shown.size(), 3u);

    fit->request(Yx::Message::Show);
    fit->request(Yx::Message::Remove);
    Yx::SyncAll();
    EXPECT_EQ(shown.size(), 3u);
    EXPECT_EQ(fit->getParent(), nullptr);
}

} // namespace
} // namespace Yx3d
namespace Yx3d {
namespace {

/// A pipe in a turned folder, and a scan of a site in which the pipe's wall is a small part: most points lie on a floor
/// far away, as in a scan of a whole hall.
class PipeFit : public FitScene {
protected:
    static constexpr double Radius = 0.5, Length = 2;
    const Vec3d<double> centre{3, 1, 1};

    SmartPtr<_3Transform> placePipe(const Vec3d<double>& off)
    {
        std::vector<Vec3f> points;
        for (int around = 0; around < 24; ++around) {
            const double angle = 2 * std::numbers::pi * around / 24;
            for (int along = 0; along < 20; ++along)
                points.push_back(Vec3f(centre + Vec3d<double>(Radius * std::cos(angle), Radius * std::sin(angle),
                                                              (along + 0.5) * Length / 20 - Length / 2)));
        }
        for (int i = 0; i < 20'000; ++i)
            points.push_back({20 + 0.01f * float(i % 200), 10 + 0.01f * float(i / 200), 0});
        scanOf(points, Matrix::rotation({0, 0, 1}, -1.0) * Matrix::translation({4, -3, 1.5}));

        folder = add(make<Yx::Transform>());
        folder->setDTrafoOut(folderPlacement);
        pipe = make<Yx::Pipe>();
        pipe->set(Yx::Pipe::Position, folderPlacement.inverted().transformPoint(centre) + off);
        pipe->set(Yx::Pipe::Axis, {0, 0, 1});
        pipe->set(Yx::Pipe::Radius, Radius);
        pipe->set(Yx::Pipe::Length, Length);
        add(pipe, folder.get());
        Yx::SyncAll();
        return dynamicCast<_3Transform>(view.nodeOf(pipe));
    }

    /// How far the pipe's axis lies from the scanned one, globally: across it, and in its direction. A scan of the wall
    /// alone does not say where along its axis a pipe lies.
    double centreOff() const
    {
        const Vec3d<double> off = folderPlacement.transformPoint(pipe->get(Yx::Pipe::Position)) - centre;
        return std::hypot(off.x, off.y);
    }
    double axisOff() const
    {
        return 1 - std::abs(folderPlacement.transformDirection(pipe->get(Yx::Pipe::Axis)).normalized().z);
    }

    const Matrix folderPlacement = Matrix::rotation({0, 0, 1}, std::numbers::pi / 2) * Matrix::translation({1, 2, 0});
    SmartPtr<Yx::Transform> folder;
    SmartPtr<Yx::Pipe> pipe;
};

TEST_F(PipeFit, WithTheDialogsLimitsMovesThePipeOntoTheNearbyPointsOfASite)
{
    // The limits of the match dialog as it opens: 100 points, 100 triangles, half a metre.
    for (const Vec3d<double>& off : {Vec3d<double>(0.3, 0, 0), Vec3d<double>(0, -0.2, 0.1), Vec3d<double>()}) {
        SCOPED_TRACE(testing::Message() << off.x << ", " << off.y << ", " << off.z);
        nodes.clear();
        const auto node = placePipe(off);
        ASSERT_TRUE(node);
        model->setModified(false);
        const auto fit = fitWith(100, 100, 0.5);
        ASSERT_TRUE(fit->updateFit(pointSets(), node));
        Yx::SyncAll();
        // The 480 points of the wall are thinned to about the hundred asked; the floor takes no share of them.
        EXPECT_GE(fit->getStatistics().numPoints, 100u);
        EXPECT_LE(fit->getStatistics().numPoints, 160u);
        EXPECT_LT(centreOff(), 0.0001);
        EXPECT_LT(axisOff(), 1e-4);
        EXPECT_DOUBLE_EQ(pipe->get(Yx::Pipe::Radius), Radius);
        EXPECT_LT(fit->get(Yx::ObjectFit::RmsDistance), 0.0001);
        if (off != Vec3d<double>()) {
            EXPECT_TRUE(model->isModified());
        }
        // The view draws the pipe where the model has it.
        const Vec3d<double> drawn = node->calcTrafoTo(nullptr).getTranslation();
        EXPECT_LT((drawn - folderPlacement.transformPoint(pipe->get(Yx::Pipe::Position))).length(), 1e-5);
        pipe->remove();
        folder->remove();
    }
}

} // namespace
} // namespace Yx3d
