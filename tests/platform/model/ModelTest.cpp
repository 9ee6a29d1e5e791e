/*
 * Exercises the object tree and its announcements, the model lock, functor and session threads,
 * timers and commands. The fixture makes a fresh context current for each of its tests and drains
 * queued work before it gives the context up. Recorders on an object's two word attributes collect
 * what is announced, so that a test can compare whole sequences of messages. Where a second
 * context is needed, the test makes it current only within a scope and closes it itself. The timer
 * tests need no model and run on a clock that they advance by hand.
 */
#include "base/Log.h"
#include "model/AllocMain.h"
#include "model/Command.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "model/Timer.h"

#include <gmock/gmock.h>

#include <fstream>
#include <future>
#include <latch>

#include <sys/resource.h>
#include <unistd.h>

namespace Yx {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using enum Message;

/// Notes the words that it hears. Like a scene node, it puts off those that arrive under the model lock.
class Recorder : public Observer {
public:
    ExecReturn changedNotify(const Notification& change) override
    {
        // One more level is taken first, so that the next question tells whether a caller on this
        // thread had locked the model already. In that case nothing is noted now, and the word is
        // added when the change is delivered again from the queue.
        AllocMain lock;
        if (lock.isHeldFurtherUp())
            return deferToModelThread(change, *this);
        // The cast is unchecked, so a recorder may only observe text attributes, as record() sees
        // to.
        words.push_back(AttrStrings::token(static_cast<Attr<String>*>(change.attribute)->get()));
        // The word in the attribute must be the one that the notification carries, also after a
        // delay. If two deferred changes shared the live attribute, the first would read the
        // second one's word and fail here.
        EXPECT_EQ(words.back(), change.message != None ? change.message : change.action);
        return ExecReturn::Done;
    }

    std::vector<Message> words;
};

class Model : public testing::Test {
protected:
    Model() { context->makeCurrent(); }
    ~Model() override
    {
        // Deferred notifications and functors may still refer to this context, so they have to
        // finish before it is removed.
        SyncAll();
        Models::the()->rmContext(context->getId());
    }

    // One recorder hears both attributes, which puts actions and messages into a single sequence.
    // The caller must hold on to the result, since observing does not keep an observer alive.
    SmartPtr<Recorder> record(Object& object)
    {
        auto recorder = make<Recorder>();
        object.attr(Object::ActionAttr).addObserver(recorder);
        object.attr(Object::MessageAttr).addObserver(recorder);
        return recorder;
    }

    // Declared before the root, which is initialised from it; both exist when the constructor
    // makes the context current.
    SmartPtr<ModelContext> context = Models::the()->newContext();
    SmartPtr<RootObject> root = context->root();
};

TEST_F(Model, AnObjectsLifeIsAnnounced)
{
    const auto folder = make<Transform>();
    const auto plane = make<Plane>();
    folder->addChild(plane);
    const auto ofRoot = record(*root), ofFolder = record(*folder), ofPlane = record(*plane);

    EXPECT_FALSE(context->isModified());
    root->addChild(folder);
    EXPECT_TRUE(context->isModified());
    root->setSelection({plane});
    // The selected plane goes along with its folder, so the selection is cleared first: the root
    // hears a second SelectionChanged before ChildrenRemoved, and the plane hears Deselected
    // before Leaving. Remove reaches just the folder, on which the call was made.
    folder->remove();

    EXPECT_THAT(ofRoot->words, ElementsAre(ChildrenAdded, SelectionChanged, SelectionChanged, ChildrenRemoved));
    EXPECT_THAT(ofFolder->words, ElementsAre(Joined, Leaving, Remove));
    EXPECT_THAT(ofPlane->words, ElementsAre(Joined, Selected, Deselected, Leaving));
    EXPECT_THAT(root->getSelectionList(), IsEmpty());
    EXPECT_FALSE(plane->findRoot());
}

TEST_F(Model, TheTreeRefusesCyclesAndMovesChildren)
{
    const auto outer = make<Transform>(), inner = make<Transform>();
    outer->addChild(inner);
    EXPECT_FALSE(inner->addChild(outer));
    // Only one of the three entries counts: the first moves the inner folder out of the outer one,
    // the null is passed over, and the repeated entry adds nothing.
    EXPECT_EQ(root->addChildren({inner, nullptr, inner}), 1u);
    EXPECT_EQ(outer->getNumChildren(), 0u);
    EXPECT_FALSE(outer->rmChild(inner));
}

TEST_F(Model, ChildrenRemovedTogetherAreAnnouncedOnceAndTheRestKeepTheirOrder)
{
    const auto folder = make<Transform>();
    ObjectList planes;
    for (int i = 0; i < 4; ++i)
        planes.push_back(make<Plane>());
    folder->addChildren(planes);
    root->addChild(folder);
    // Building the tree has marked the model as modified. Clearing that here lets the check below
    // speak for the removal alone.
    context->setModified(false);
    const auto ofFolder = record(*folder), ofFirst = record(*planes[0]), ofSecond = record(*planes[1]);

    // Two of the five entries count, planes 2 and 0. The null, the repeated plane and the one that
    // was never a child are skipped without spoiling the rest of the call.
    EXPECT_EQ(folder->rmChildren({planes[2], planes[0], nullptr, planes[0], make<Plane>()}), 2u);
    EXPECT_THAT(folder->getChildren(), ElementsAre(planes[1], planes[3]));
    EXPECT_THAT(ofFolder->words, ElementsAre(ChildrenRemoved));
    EXPECT_THAT(ofFirst->words, ElementsAre(Leaving));
    EXPECT_THAT(ofSecond->words, IsEmpty());
    EXPECT_FALSE(planes[0]->getParent() || planes[2]->getParent() || planes[0]->isLeaving());
    EXPECT_TRUE(context->isModified());
    // A call that removes nothing must also announce nothing, so the folder's list stays at one
    // word.
    EXPECT_EQ(folder->rmChildren({planes[0]}), 0u);
    EXPECT_THAT(ofFolder->words, ElementsAre(ChildrenRemoved));
}

TEST_F(Model, ClosingAModelTakesAllItsObjectsAwayAtOnce)
{
    const auto other = Models::the()->newContext();
    const auto folder = make<Transform>();
    const auto plane = make<Plane>();
    const auto sphere = make<Sphere>();
    {
        const CurrentModelScope scope(other);
        folder->addChild(plane);
        other->root()->addChildren({folder, sphere});
        other->root()->setSelection({plane});
    }
    const auto ofRoot = record(*other->root()), ofPlane = record(*plane), ofSphere = record(*sphere);

    // The local pointer keeps the closed context and its root alive, so that they can still be
    // examined afterwards.
    Models::the()->rmContext(other->getId());
    EXPECT_EQ(other->root()->getNumChildren(), 0u);
    EXPECT_FALSE(folder->getParent() || sphere->getParent() || folder->isLeaving());
    // Closing detaches just the root's own children. A deeper object hears that it is leaving but
    // keeps its parent, so a folder that somebody still holds stays whole.
    EXPECT_EQ(plane->getParent(), folder);
    EXPECT_THAT(ofRoot->words, ElementsAre(SelectionChanged, ChildrenRemoved));
    EXPECT_THAT(ofPlane->words, ElementsAre(Deselected, Leaving));
    EXPECT_THAT(ofSphere->words, ElementsAre(Leaving));
}

TEST_F(Model, ACustomAttributeOfANameThatDiffersOnlyInCaseTakesTheOldOnesPlace)
{
    const auto plane = make<Plane>();
    const Token first = plane->addAttribute("Tag", make<Attr<int>>(1));
    const Token second = plane->addAttribute("Note", make<Attr<int>>(2));
    const SmartPtr<Attribute> old = plane->getAttr(first);
    EXPECT_EQ(first, plane->getLastHardCodedAttrToken() + 1);
    EXPECT_EQ(second, first + 1);

    // The replacement takes over the token as well as the name. With n as the last token of the
    // class, "Tag" has n + 1 and "Note" n + 2; "TAG" then gets n + 1 again, and the old attribute
    // loses its location.
    EXPECT_EQ(plane->addAttribute("TAG", make<Attr<int>>(3)), first);
    EXPECT_FALSE(old->getLocation());
    EXPECT_EQ(plane->findAttribute<int>("tag")->get(), 3);
    EXPECT_EQ(plane->getAttrByName("tag")->getName(), "TAG");
    EXPECT_EQ(plane->getAttrToken("NOTE"), second);
    EXPECT_FALSE(plane->getAttrByName("Tags"));
    const auto list = plane->getAttributeList();
    ASSERT_GE(list.size(), 2u);
    // The replacement also keeps the old place in the list, ahead of "Note", although it was added
    // last.
    EXPECT_EQ(list.end()[-2]->getName(), "TAG");
    EXPECT_EQ(list.end()[-1]->getName(), "Note");

    // A name that the class defines stays the class's own.
    plane->addAttribute("name", make<Attr<int>>(4));
    EXPECT_EQ(plane->getAttrByName("Name"), &plane->attr(Object::NameAttr));
}

TEST_F(Model, AnObjectLooksUpwardsWhileAnotherThreadDestroysItsAncestors)
{
    const auto leaf = make<Sphere>();
    // Declared after the leaf, so at the end of the test the thread is asked to stop and joined
    // before the leaf can go.
    const std::jthread walker([&](std::stop_token stop) {
        for (double radius = 0; !stop.stop_requested(); ++radius) {
            leaf->set(Sphere::Radius, radius);
            // No ancestor is a root object or has a transformation, so these answers hold whether
            // or not the leaf has a parent at that moment.
            EXPECT_FALSE(leaf->findRoot() || leaf->isPartOfMainTree());
            EXPECT_TRUE(leaf->calcTrafoTo(nullptr).isIdentity());
        }
    });
    for (int round = 0; round < 2000; ++round) {
        // Both folders are destroyed at the end of each round, while the walker may be on its way
        // up through them. The leaf outlives them and is adopted afresh in the next round.
        const auto top = make<Transform>(), middle = make<Transform>();
        top->addChild(middle);
        middle->addChild(leaf);
    }
}

TEST_F(Model, ThreadsThatAskForASpecialFolderAtOnceGetTheSame)
{
    for (int round = 0; round < 200; ++round) {
        const auto top = make<RootObject>();
        // Holds both threads back until each has arrived, so that their requests overlap. Looking
        // for the folder and creating it must then act as one step, or the root could end up with
        // two.
        std::latch start(2);
        const auto ask = [&] {
            start.arrive_and_wait();
            return top->getSpecialFolder(ObjName::Measurements, true);
        };
        auto other = std::async(std::launch::async, ask);
        const auto folder = ask();
        ASSERT_EQ(other.get(), folder);
        ASSERT_EQ(top->getNumChildren(), 1u);
    }
}

TEST_F(Model, SiblingsUnderAMapOffsetKeepTheirPrecision)
{
    using Matrix = Mat4d<double>;
    const auto left = make<Transform>(), right = make<Transform>();
    root->addChildren({left, right});
    // Near 5.4e6 neighbouring doubles are about 1e-9 apart. A path between the siblings by way of
    // global coordinates would therefore miss the tolerance of 1e-15 below; it has to stop at
    // their common parent.
    root->setDTrafoOut(Matrix::translation({5.4e6, 5.4e6, 0}));
    left->setDTrafoOut(Matrix::translation({0.1, 0, 0}));
    right->setDTrafoOut(Matrix::rotation({0, 0, 1}, toRadians(90.0)));

    // The left origin lies at (0.1, 0, 0) in the parent. Undoing the right folder's turn of 90°
    // about z takes that to (0, -0.1, 0).
    EXPECT_NEAR((left->calcTrafoTo(right).transformPoint({}) - Vec3d(0.0, -0.1, 0.0)).length(), 0, 1e-15);
    EXPECT_DOUBLE_EQ(left->calcTrafoTo(nullptr).getTranslation().x, 5400000.1);
}

TEST_F(Model, MessagesDeferredBackToBackArriveInOrderWithTheirOwnWords)
{
    std::vector<String> lines;
    const LogListener listener([&](LogLevel, const String& line) { lines.push_back(line); });
    const auto recorder = record(*root);
    {
        // While this is held, the recorder puts off both words, so its list is still empty at the
        // end of the block.
        const AllocMain lock;
        root->send(Selected);
        root->send(Deselected);
        EXPECT_THAT(recorder->words, IsEmpty());
    }
    SyncAll();
    EXPECT_THAT(recorder->words, ElementsAre(Selected, Deselected));
    // One line is logged for each deferred message and none for anything else.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0].utf8(), testing::MatchesRegex("Adding Functor [0-9a-f]+ to thread queue\\."));
}

TEST_F(Model, TheLockKnowsWhoHoldsItAndCanBeLentOut)
{
    // The attempt must return without waiting for the lock, because the calling thread may hold it
    // while it blocks in get().
    const auto isFreeForOthers = [&] { return std::async([&] { return AllocMain(false, context).isLocked(); }).get(); };
    EXPECT_FALSE(holdsModelLock());
    AllocMain outer;
    EXPECT_TRUE(holdsModelLock() && !outer.isHeldFurtherUp());
    AllocMain inner;
    EXPECT_TRUE(inner.isHeldFurtherUp());
    {
        // Gives up one of two levels, so this thread still holds the lock and others are kept out.
        const ReleaseAllocMain oneLevel(inner);
        EXPECT_FALSE(isFreeForOthers());
    }
    {
        // Without an argument, every level is given up for the length of the block.
        const ReleaseAllocMain allLevels;
        EXPECT_TRUE(isFreeForOthers());
    }
    // Both scopes have put back exactly what they took: the outer and the inner level.
    EXPECT_EQ(context->getLockCount(), 2);
}

TEST_F(Model, AFunctorRunsInItsOwnModelAndItsFailureIsReportedThere)
{
    const auto other = Models::the()->newContext();
    {
        const CurrentModelScope scope(other);
        // The scope may end before either functor runs, so the model has to be remembered when the
        // work is handed over, and passed on from the functor thread to what it posts. The
        // exception then lands in the other root.
        spawnFunctorThread([] { postToUiThread([] { throw Exception(Result::Missing, "a file"); }); });
    }
    SyncAll();
    EXPECT_THAT(root->getExceptions(), IsEmpty());
    ASSERT_EQ(other->root()->getExceptions().size(), 1u);
    EXPECT_EQ(other->root()->getExceptions()[0].getCode(), Result::Missing);
    Models::the()->rmContext(other->getId());
}

TEST_F(Model, WaitingForAllFunctorsLeavesOutASessionThatRunsUntilItIsEnded)
{
    std::promise<void> end;
    std::future<void> ended;
    // Wrapped as a task so that its future shows whether the session has ended.
    std::packaged_task<void()> session([&] { end.get_future().wait(); });
    ended = session.get_future();
    spawnSessionThread([&] { session(); });
    bool refined = false;
    spawnFunctorThread([&] { refined = true; });
    // Must return while the session still waits for its promise, which is fulfilled only further
    // down; waiting for the session here would hang.
    SyncAll();
    EXPECT_TRUE(refined);
    EXPECT_EQ(ended.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    end.set_value();
    ended.get();
    // Its thread lets go of itself as it ends, which may be after this wait: none is left unjoined at exit.
    SyncAll();
}

/// Leaves the process too little address space beyond what it has mapped for another thread's stack, or, with
/// `rlim_t(-1)`, no limit.
void limitAddressSpace(rlim_t room)
{
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    // The first number in statm is the mapped size in pages. With 1000 pages of 4096 bytes and a
    // room of 2097152, the limit is 6193152 bytes. No limit is handled apart, since adding to it
    // would wrap around.
    const rlim_t most = room == RLIM_INFINITY ? RLIM_INFINITY : pages * rlim_t(sysconf(_SC_PAGESIZE)) + room;
    // Only the soft limit is lowered. The hard one stays open, so that a later call can raise the
    // limit again.
    const rlimit limit{most, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &limit);
}

TEST_F(Model, WorkWhoseThreadCannotStartGoesOnWithTheThreadsThatThereAreAndIsToldOnce)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "The checkers reserve more address space than any limit would leave.";
#endif
    // This style runs the test afresh in a child process, so the limit and the exit do not touch
    // the other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto underALimit = [&] {
        // 2 MiB, well below the 8 MiB that a thread's stack commonly takes on Linux.
        constexpr rlim_t TooLittleForAThread = rlim_t(2) << 20;
        const auto here = [] { return std::this_thread::get_id(); };
        std::vector<std::pair<int, std::thread::id>> ranOn;
        // The list has no lock of its own. It is read only when the work ran on this thread, while
        // the worker still waits, or after SyncAll.
        const auto note = [&](int work) { return [&, work] { ranOn.emplace_back(work, here()); }; };

        // With no functor thread running, the caller's thread takes the work. (A thread that ended leaves its stack
        // to the next, so this comes before any has run.)
        limitAddressSpace(TooLittleForAThread);
        spawnFunctorThread(note(0));
        const bool ranAtOnce = ranOn == std::vector{std::pair(0, here())};
        ranOn.clear();

        // A session would never give the caller back.
        bool sessionRefused = false;
        try {
            spawnSessionThread([] {});
        } catch (const Exception& refusal) {
            sessionRefused = std::string(refusal.what()).find("could not start") != std::string::npos;
        }

        // One thread started before the limit, and waits; the work that comes meanwhile waits for it, in its order.
        limitAddressSpace(RLIM_INFINITY);
        std::promise<std::thread::id> started;
        std::promise<void> release;
        spawnFunctorThread([&] {
            started.set_value(here());
            release.get_future().wait();
        });
        // Getting the id proves that the worker is running before the limit comes down again.
        const std::thread::id worker = started.get_future().get();
        limitAddressSpace(TooLittleForAThread);
        spawnFunctorThread(note(1));
        postToModelThread(note(2));
        const bool waited = ranOn.empty();
        release.set_value();
        SyncAll();
        // Both pieces ran on the one worker, the spawned before the posted, as they were handed
        // over.
        const bool ranInOrder = ranOn == std::vector{std::pair(1, worker), std::pair(2, worker)};

        // Work 0 and work 1 both had to do without a thread of their own, yet the root holds a
        // single exception.
        const auto told = root->getExceptions();
        const bool toldOnce =
            told.size() == 1 && std::string(told[0].what()).find("could not start") != std::string::npos;
        std::fprintf(stderr, "ran at once %d, waited %d, ran in order %d, told once %d, session refused %d\n",
                     ranAtOnce, waited, ranInOrder, toldOnce, sessionRefused);
        // The verdict leaves the child as its exit code, and _exit skips the destructors and exit
        // handlers, which might need what the limit denies.
        _exit(ranAtOnce && waited && ranInOrder && toldOnce && sessionRefused ? 0 : 1);
    };
    EXPECT_EXIT(underALimit(), testing::ExitedWithCode(0), "");
}

TEST(Timers, FireAtTheirTimesAndMayGoInsideTheirCall)
{
    ManualClock clock;
    std::string calls;
    Timer ticker([&] { calls += 't'; });
    std::optional<Timer> once;
    // The timer destroys itself and then still uses a captured reference, so its function has to
    // live until the call returns.
    once.emplace([&] {
        once.reset();
        calls += 'o';
    });
    ticker.schedule(0.05);
    once->schedule(0.101);

    clock.advance(0.049);
    EXPECT_EQ(calls, "");
    clock.advance(0.2);
    // By 0.249 the ticker has fired at 0.05, 0.1, 0.15 and 0.2, and the other timer once at 0.101,
    // between the second and third tick.
    EXPECT_EQ(calls, "ttott");
}

TEST(Timers, AThreadSafeTimerFiresInItsSubclassUntilItGoes)
{
    ManualClock clock;
    struct Counter : ThreadSafeTimer {
        // The count lives in the test, so it can still be read once the timer is gone.
        int* calls;
        explicit Counter(int* count) : calls(count) {}
        void fire() override { ++*calls; }
    };
    int calls = 0;
    auto timer = make<Counter>(&calls);
    timer->start(0.1);
    clock.advance(0.05);
    EXPECT_EQ(calls, 0);
    clock.advance(0.3);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(timer->isRunning());

    // Repeating this time: 0.25 covers the calls at 0.1 and 0.2, which brings the count from 1 to
    // 3.
    timer->start(0.1, true);
    clock.advance(0.25);
    EXPECT_EQ(calls, 3);
    timer.reset();
    clock.advance(1);
    EXPECT_EQ(calls, 3);
}

TEST_F(Model, ACommandRunsOnlyWithItsInputs)
{
    // Constructing the command is enough for the dispatcher to find it by its identifier.
    struct Rename : Command {
        Rename() : Command("Test:Rename", "Rename", {CommandInput::SelectedObject}) {}
        SmartPtr<Object> execute(const StateContext& context) override
        {
            context.getFirstSelectionObject()->setName("renamed");
            return nullptr;
        }
    } rename;

    EXPECT_FALSE(UIDispatcher::run("Test:Rename"));
    root->setSelection({root});
    // What follows the "#" does not keep the command from being found, and its null result does
    // not count as a failure.
    EXPECT_TRUE(UIDispatcher::run("Test:Rename#button"));
    EXPECT_EQ(root->getName(), "renamed");
}

TEST_F(Model, TheLastWordHeardOfTheSelectionIsTrueThoughALaterChangeOvertookIt)
{
    struct Overtaker : Observer {
        ExecReturn changedNotify(const Notification& change) override
        {
            // The temporary thread is joined at the end of this statement, so the later change is
            // complete before the earlier word is noted. That works only if no lock that
            // setSelection needs is held during the notification.
            if (change.message == Selected)
                std::jthread([] { Models::theRoot()->setSelection({}); });
            words.push_back(change.message);
            return ExecReturn::Done;
        }
        std::vector<Message> words;
    };
    const auto sphere = make<Sphere>();
    root->addChild(sphere);
    const auto overtaker = make<Overtaker>();
    sphere->attr(Object::MessageAttr).addObserver(overtaker);

    root->setSelection({sphere});
    EXPECT_THAT(root->getSelectionList(), IsEmpty());
    // First comes the word of the overtaking change, then the outdated Selected, and last a
    // repeated Deselected that puts the listener right.
    EXPECT_THAT(overtaker->words, ElementsAre(Deselected, Selected, Deselected));
}

} // namespace
} // namespace Yx
