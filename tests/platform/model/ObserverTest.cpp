/*
 * Tests how attributes notify their observers, and how attribute values are linked, converted,
 * copied and written as text. A set() first asks the vetting observers, then tells the others by
 * priority, while links pass the value on to further attributes. Observers are not kept alive by
 * what they observe, so tests hold them in local pointers and drop these to end the observing.
 */
#include "model/Shapes.h"

#include <gmock/gmock.h>

#include <thread>

namespace Yx {
namespace {

using testing::ElementsAre;

class Listener : public Observer {
public:
    explicit Listener(std::function<void(const Notification&)> react) : m_react(std::move(react)) {}

    ExecReturn changedNotify(const Notification& change) override
    {
        m_react(change);
        return ExecReturn::Done;
    }
    // Allows only values above zero. It reads the proposal as a double and is asked only where the
    // listener was added with Reaction::Vet.
    bool toChangeNotify(const Notification& proposal) override { return proposal.sentValue<double>() > 0; }

private:
    std::function<void(const Notification&)> m_react;
};

class Observers : public testing::Test {
protected:
    SmartPtr<Listener> listen(
        const char* name, int priority = Priority::Normal, std::function<void()> then = [] {})
    {
        // The name and the follow-up are copied into the listener, which outlives this call; the
        // list that it writes to belongs to the fixture.
        auto listener = make<Listener>([=, this](const Notification&) {
            heard.emplace_back(name);
            then();
        });
        sphere->attr(Sphere::Radius).addObserver(listener, priority);
        return listener;
    }

    SmartPtr<Sphere> sphere = make<Sphere>();
    std::vector<std::string> heard;
};

TEST_F(Observers, HearInOrderOfPriorityOnceAndAlsoOfAnEqualValue)
{
    const auto late = listen("late", Priority::Late), normal = listen("normal"),
               early = listen("early", Priority::Early);
    // Adding the same observer again must not make it hear a change twice.
    sphere->attr(Sphere::Radius).addObserver(normal);
    sphere->set(Sphere::Radius, sphere->get(Sphere::Radius));
    // Only the exception is left out. Naming a listener as the one who makes the change does not
    // silence it, so "late" still hears this one.
    sphere->set(Sphere::Radius, 2, {.who = late, .except = normal});
    EXPECT_THAT(heard, ElementsAre("early", "normal", "late", "early", "late"));
}

TEST_F(Observers, MayDropThemselvesTheirNeighbourAndTheOwnerWhileNotified)
{
    SmartPtr<Listener> first, second;
    // Captures by reference, because both pointers are filled in later. The running listener, its
    // neighbour and the sphere are all let go within this call, so the notification itself must
    // keep alive what it still uses.
    first = listen("first", Priority::Early, [&] {
        first.reset();
        second.reset();
        sphere.reset();
    });
    second = listen("second");
    const auto third =
        make<Listener>([&](const Notification& change) { heard.push_back(change.container->getName().utf8()); });
    sphere->attr(Sphere::Radius).addObserver(third, Priority::Late);
    sphere->setName("still there");

    sphere->set(Sphere::Radius, 2);
    // The second listener is gone before its turn. The third still hears, and can read the name of
    // a sphere that no one else holds.
    EXPECT_THAT(heard, ElementsAre("first", "still there"));
}

TEST_F(Observers, AVetoKeepsTheValueAndTellsNobody)
{
    const auto judge = make<Listener>([&](const Notification&) { heard.emplace_back("changed"); });
    sphere->attr(Sphere::Radius).addObserver(judge, Priority::Normal, Reaction::Vet);
    // The refusal shows in the result of set(); the radius stays at its initial 1 and
    // changedNotify() is not called.
    EXPECT_FALSE(sphere->set(Sphere::Radius, -1));
    EXPECT_EQ(sphere->get(Sphere::Radius), 1);
    EXPECT_TRUE(sphere->set(Sphere::Radius, 3));
    EXPECT_THAT(heard, ElementsAre("changed"));
}

TEST_F(Observers, LinksConvertAndDoNotEcho)
{
    const auto bounds = make<Bounds>();
    sphere->attr(Sphere::Position).addObserver(&bounds->attr(Bounds::BoundMin), Priority::Normal, Reaction::CopyValue);
    // Closes a loop between a double and a float vector. The change must not come back round: 0.1
    // would return as the nearest float, about 0.1000000015.
    bounds->attr(Bounds::BoundMin).addObserver(&sphere->attr(Sphere::Position), Priority::Normal, Reaction::CopyValue);
    sphere->set(Sphere::Position, {0.1, -2, 3e7});
    EXPECT_EQ(bounds->get(Bounds::BoundMin), Vec3f(0.1f, -2, 3e7f));
    EXPECT_EQ(sphere->get(Sphere::Position).x, 0.1);
}

TEST_F(Observers, ACopyObservesWhatItsSourceObserves)
{
    const auto follower = make<Pipe>();
    const auto link = [](Attribute& from, Attribute& to) {
        from.addObserver(&to, Priority::Normal, Reaction::CopyValue);
    };
    link(sphere->attr(Sphere::Radius), follower->attr(Pipe::Radius));
    link(follower->attr(Pipe::Radius), follower->attr(Pipe::Length));
    // The copy follows the sphere's radius as its source does, but its own length follows its own
    // radius. So 5 set on the sphere reaches the copy's length, and 7 set on the source does not.
    const auto copy = duplicateOf(*follower);

    sphere->set(Sphere::Radius, 5);
    EXPECT_EQ(copy->get(Pipe::Length), 5);
    follower->set(Pipe::Radius, 7);
    EXPECT_EQ(copy->get(Pipe::Length), 5) << "the inner link joins the copy's own attributes";
}

TEST_F(Observers, ComeAndGoOnOneThreadWhileAnotherNotifies)
{
    // Stopped and joined when the test body ends, before the fixture lets go of the sphere.
    std::jthread notifier([&](std::stop_token stop) {
        while (!stop.stop_requested())
            sphere->set(Sphere::Radius, 2);
    });
    for (int round = 0; round < 20000; ++round) {
        // The number is owned by the listener's function, so a notification that reached a
        // destroyed listener would read freed memory.
        const auto listener =
            make<Listener>([alive = std::make_shared<int>(1)](const Notification&) { ASSERT_EQ(*alive, 1); });
        sphere->attr(Sphere::Radius).addObserver(listener);
        ASSERT_TRUE(sphere->attr(Sphere::Radius).hasObserver(listener));
    }
}

TEST(Attributes, TextFormsReadBackAndBadListsEnd)
{
    const auto list = make<Attr<std::vector<double>>>(std::vector{1.5, -0.1});
    EXPECT_EQ(list->getValueString(), "{ 1.5 -0.1 } ");
    // Commas and blanks both separate numbers. Reading ends at the x with what it has, so the 3 is
    // not reached.
    list->assignFrom("{ 1, 2 x 3 }");
    EXPECT_THAT(list->get(), ElementsAre(1, 2));

    // Holds what the text form itself uses, such as quotes, a closing brace and a final backslash,
    // and an empty text, which must not vanish.
    const std::vector<String> texts{"a \"b\" }", "", "c\\"};
    std::vector<String> read;
    EXPECT_TRUE(fromText(toText(texts), read));
    EXPECT_EQ(read, texts);

    const auto flag = make<Attr<bool>>();
    flag->copyValueFrom(*make<Attr<int>>(7));
    EXPECT_TRUE(flag->get());
    // 1 would convert to true, but values of different types do not count as equal.
    EXPECT_FALSE(flag->isValueEqual(*make<Attr<int>>(1)));
}

TEST(Attributes, CustomOnesAreFoundByNameReplacedAndCopied)
{
    const auto sphere = make<Sphere>();
    const Token token = sphere->addAttribute("Note", make<Attr<int>>(1));
    EXPECT_EQ(sphere->addAttribute("note", make<Attr<int>>(2)), token);
    EXPECT_EQ(duplicateOf(*sphere)->findAttribute<int>("NOTE")->get(), 2);
    // A copy made with NoSource comes without the custom attributes, unlike the plain copy above.
    EXPECT_FALSE(duplicateOf(*sphere, CreateType::NoSource)->getAttrByName("Note"));
    EXPECT_EQ(sphere->getAttrToken("radius"), Sphere::Radius.token);
}

} // namespace
} // namespace Yx
