#include "Resources.h"
#include "model/ClippingBox.h"
#include "model/DlgBase.h"
#include "model/Shapes.h"
#include "points/PointLoadHandler.h"
#include "points/ScanPointOctDataBase.h"
#include "points/scan/ScanImport.h"
#include "support/TempFolder.h"
#include "support/ViewFixture.h"
#include "view3d/scene/_3Models.h"
#include "view3d/viewer/_3ObjectSelector.h"

#include <tbb/global_control.h>

#include <random>

namespace Yx3d {
namespace {

using Vec3 = Vec3d<double>;

constexpr Vec2i ViewSize{160, 120};
constexpr Vec3 Eye{4, -14, 6}, Target{0, 0, 1};

/// The pool starts its workers as it needs them. A small one needs few more after the first rounds.
const tbb::global_control SmallPool(tbb::global_control::max_allowed_parallelism, 3);

/// One thread's source of chance.
class Dice {
public:
    explicit Dice(unsigned seed) : m_engine(seed) {}

    int below(size_t limit) { return int(m_engine() % limit); }
    Vec3 place()
    {
        std::uniform_real_distribution<double> metres(-5, 5);
        return {metres(m_engine), metres(m_engine), metres(m_engine)};
    }
    template <class List>
    auto oneOf(const List& list)
    {
        return list[below(list.size())];
    }

private:
    std::mt19937 m_engine;
};

/// Two views of a small site, and everything that a host may do to them at once.
class Stress : public ModelTest {
protected:
    Stress()
    {
        setenv("XDG_CACHE_HOME", m_cacheFolder.path().c_str(), 1);
        importSampleSite(*context, {.points = 40'000, .stations = 2}, {.projectCloud = true});
        model->getSpecialFolder(Yx::ObjName::ClippingBoxes, true);
    }

    void openViews()
    {
        left.emplace(ViewSize);
        right.emplace(ViewSize);
        comeToRest();
    }

    void closeViews()
    {
        left.reset();
        right.reset();
        Yx::SyncAll();
    }

    /// Each activity gets a thread, and all go on until the slowest has had its rounds.
    void storm(int rounds)
    {
        static constexpr std::array Background{&Stress::editShapes, &Stress::editShapes, &Stress::editClippingBox,
                                               &Stress::loadScans,  &Stress::select,     &Stress::pick};
        std::atomic<size_t> unfinished = Background.size() + 1;
        const auto repeat = [&](auto activity, unsigned seed) {
            Dice dice(seed);
            for (int round = 0; unfinished > 0; ++round) {
                EXPECT_NO_THROW((this->*activity)(round, dice));
                unfinished -= round + 1 == rounds;
            }
        };
        {
            std::vector<std::jthread> threads;
            for (const auto activity : Background)
                threads.emplace_back(repeat, activity, ++m_seed);
            repeat(&Stress::useWindows, ++m_seed);
        }
        comeToRest();
    }

    Census glNames()
    {
        Census names;
        left->ogl().runOnRenderThread([&] { return names = countGlNames(), Result::Ok; });
        return names;
    }

    /// By class.
    Census removedButStillHeld()
    {
        // Letting go of one can free the next.
        while (std::erase_if(m_removed, [](const auto& node) { return node->getRefCount() == 1; }) > 0) {
        }
        Census held;
        for (const auto& node : m_removed)
            ++held[std::string(node->getClassType()->getName())];
        return held;
    }

    std::optional<TestView> left, right;

private:
    void removeForGood(Yx::Object& top)
    {
        const Yx::ObjectList objects = top.collect();
        top.remove();
        const std::scoped_lock lock(m_removedMutex);
        for (const auto& object : objects) {
            m_removed.emplace_back(object);
            if (const auto scan = dynamicCast<Yx::PtSetObject>(object); scan && scan->hasDataBase())
                m_removed.emplace_back(scan->getDataBase());
        }
    }

    void editShapes(int, Dice& dice)
    {
        const auto folder = make<Yx::Transform>();
        const Yx::MutableObjectList<Yx::Object3d> shapes{
            make<Yx::Sphere>(), make<Yx::Pipe>(),    make<Yx::Plane>(),  make<Yx::Rectangle>(),
            make<Yx::Slab>(),   make<Yx::Point3d>(), make<Yx::Origin>(), make<Yx::DocumentationObject>()};
        add(shapes.front(), folder);
        add(folder);
        for (const auto& shape : shapes | std::views::drop(1))
            add(shape, folder)->set(Yx::Object3d::Position, dice.place());
        folder->setDTrafoOut(Mat4d<double>::translation(dice.place()));
        dice.oneOf(shapes)->request(Yx::Message::Selected);
        {
            // Under the model lock, the views follow later.
            const Yx::AllocMain lock;
            dice.oneOf(shapes)->set(Yx::Object3d::Position, dice.place());
            dice.oneOf(shapes)->remove();
            add(make<Yx::Sphere>(), folder);
        }
        const auto moved = add(dice.oneOf(shapes));
        awaitFrame(*left);
        removeForGood(*moved);
        removeForGood(*folder);
    }

    void editClippingBox(int round, Dice& dice)
    {
        const auto box = add(make<Yx::ClippingBox>(), model->getSpecialFolder(Yx::ObjName::ClippingBoxes));
        box->setDTrafoOut(Mat4d<double>::scaling({9, 9, 9}) * Mat4d<double>::translation(dice.place()));
        box->set(Yx::ClippingBox::Mode, round % 2);
        awaitFrame(*right);
        removeForGood(*box);
    }

    void loadScans(int round, Dice& dice)
    {
        constexpr std::array Kinds{Yx::OctreeKind::Chunked, Yx::OctreeKind::Legacy, Yx::OctreeKind::None};
        const auto folder =
            importSampleSite(*context, {.points = 10'000, .stations = 2}, {.octree = Kinds[round % Kinds.size()]});
        for (const auto& scan : folder->collect<Yx::PtSetObject>()) {
            EXPECT_EQ(scan->load(), Result::Ok);
            scan->setDTrafoOut(Mat4d<double>::translation(dice.place()));
            awaitFrame(*left);
            scan->unload();
        }
        removeForGood(*folder);
    }

    /// Takes what the other threads are just adding or removing, too.
    void select(int, Dice& dice)
    {
        const auto objects = model->collect<Yx::Object3d>(1);
        model->setSelection({dice.oneOf(objects), dice.oneOf(objects)});
        awaitFrame(*right);
    }

    void pick(int round, Dice& dice)
    {
        _3ObjectSelector& selector = *_3Models::context()->get3ObjectSelector();
        const Vec2i pixel{dice.below(ViewSize.x), dice.below(ViewSize.y)};
        selector.pick(&left->ogl(), pixel, nullptr, {}, round % 2);
        selector.makeSelection(&right->ogl(), pixel, _3ObjectSelector::Replace);
    }

    /// The main thread's share.
    void useWindows(int, Dice& dice)
    {
        TestView third(ViewSize);
        for (TestView* view : {&*left, &*right, &third}) {
            view->host->resize({40 + dice.below(ViewSize.x), 30 + dice.below(ViewSize.y)});
            view->lookAt(Eye + dice.place(), Target);
            Yx::DelayedAppInterfaceOperations::processPending();
        }
        awaitFrame(third);
        third.host->destroyWindow();
    }

    /// Until the frame at hand is over. The view may never come to rest while the others go on.
    static void awaitFrame(const TestView& view)
    {
        view.ogl().runOnRenderThread([] { return Result::Ok; });
    }

    void comeToRest()
    {
        Yx::SyncAll();
        // The selector keeps the nodes that the last click hit, until the next.
        _3Models::context()->get3ObjectSelector()->rmSelections();
        model->setSelection({});
        for (TestView* view : {&*left, &*right}) {
            view->host->resize(ViewSize);
            view->lookAt(Eye, Target);
        }
        // Textures that one frame gives up are deleted by the next.
        for (const TestView* view : {&*left, &*right, &*left, &*right}) {
            view->ogl().update(true);
            view->frame();
        }
        EXPECT_TRUE(context->getPointLoadHandler()->waitUntilIdle(std::chrono::minutes(1)));
    }

    const Yx::DlgBaseBlock m_noMessageBoxes;
    Yx::TempFolder m_cacheFolder;
    unsigned m_seed = 0;
    std::mutex m_removedMutex;
    std::vector<SmartPtr<BaseNode>> m_removed;
};

TEST_F(Stress, ViewsSurviveAllChangesAtOnceAndGiveEverythingBack)
{
    constexpr int WarmUpRounds = 3, Rounds = 12;

    // The heap is compared without views, since the driver's pools grow for as long as a context lives.
    openViews();
    storm(WarmUpRounds);
    EXPECT_EQ(removedButStillHeld(), Census());
    closeViews();
    const size_t heap = heapBytesInUse();

    openViews();
    const Yx::Frame picture = left->frame();
    const size_t objects = model->collect().size();
    storm(WarmUpRounds);
    const Census names = glNames();
    const size_t threads = countThreads();

    storm(Rounds);
    EXPECT_TRUE(model->getExceptions().empty());
    EXPECT_EQ(model->collect().size(), objects) << "the views' nodes count too";
    EXPECT_EQ(countDifferences(left->frame(), picture), 0u);
    EXPECT_EQ(countDifferences(right->frame(), picture), 0u);
    EXPECT_EQ(removedButStillHeld(), Census());

    // A few textures, shaders and pool threads are made on demand. Whatever is lost once in a round exceeds that.
    constexpr int OnDemand = Rounds - 1;
    for (const auto& [kind, count] : glNames())
        EXPECT_LE(count, names.at(kind) + OnDemand) << kind;
    EXPECT_LE(countThreads(), threads + OnDemand);

    closeViews();
    constexpr size_t LogAndCaches = 2 << 20;
    EXPECT_LT(heapBytesInUse(), heap + LogAndCaches);
}

} // namespace
} // namespace Yx3d
