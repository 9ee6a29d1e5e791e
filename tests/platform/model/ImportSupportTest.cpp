/*
 * Checks the reading of values from text, the fields of containers, the sharing of a progress
 * range and the removal of single exceptions. The field test builds a small tree from Holder
 * objects, follows it with a Tracer that writes down the order of visits, and then copies and
 * trims it. The progress test records what reaches the app interface.
 */
#include "model/AppInterface.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "model/ValueText.h"

#include <gmock/gmock.h>

namespace Yx {
namespace {

using testing::ElementsAre;

TEST(ValueText, ReadsNumbersBetweenAnySeparators)
{
    Vec3f color;
    // The comment runs from # to the end of its line, so " red" is skipped and the comma after the
    // newline merely separates: 1, 0, 0.5.
    EXPECT_TRUE(fromText(std::string_view("1,\n0 # red\n ,0.5"), color));
    EXPECT_EQ(color, Vec3f(1, 0, 0.5f));
    int integer = 7;
    EXPECT_TRUE(fromText(std::string_view("0x1F"), integer));
    EXPECT_EQ(integer, 31);
    // A prefix without digits still succeeds and reads as 0.
    EXPECT_TRUE(fromText(std::string_view("0x"), integer));
    EXPECT_EQ(integer, 0);
    bool flag = false;
    EXPECT_TRUE(fromText(std::string_view("TRUE"), flag));
    EXPECT_TRUE(flag);

    std::vector<Vec2f> list{{1, 2}};
    EXPECT_TRUE(appendFromText("3 4", list));
    // One number is half a Vec2f: the call fails and adds nothing to the list.
    EXPECT_FALSE(appendFromText("5", list));
    EXPECT_THAT(list, ElementsAre(Vec2f(1, 2), Vec2f(3, 4)));
}

/// A container with one defined slot.
class Holder : public AttrContainer {
    KW_CLASS(Holder, AttrContainer)
public:
    // Takes index 0, so fields appended with addField start at 1.
    static constexpr FieldDefinition<AttrContainer> Slot{0, "slot"};
    YX_FIELDS(Slot)
};

/// Notes each visit as the container's name and its depth, and each end of a visit with a slash.
class Tracer : public FieldVisitor {
public:
    using FieldVisitor::FieldVisitor;
    int visit(AttrContainer* container) override
    {
        trace.push_back(container->getName().utf8() + std::to_string(getDepth()));
        return Continue;
    }
    int visitDone(AttrContainer* container) override
    {
        trace.push_back("/" + container->getName().utf8());
        return Continue;
    }
    std::vector<std::string> trace;
};

SmartPtr<Holder> named(const char* name)
{
    const auto holder = make<Holder>();
    holder->setName(name);
    return holder;
}

TEST(Fields, AppendedSlotsAreWalkedCopiedAndRemoved)
{
    const auto top = named("a");
    const auto shared = named("s");
    top->setField(Holder::Slot, named("b"));
    top->addField(shared, "child");
    // The same object under the same name becomes a second field, so top has b at 0 and shared at
    // 1 and 2.
    top->addField(shared, "child");
    shared->setField(Holder::Slot, named("c"));
    EXPECT_EQ(top->getNumFields(), 3u);
    EXPECT_EQ(top->getFieldName(2), String("child"));

    // The arguments bound the depths that are reported, and -1 sets no lower end to the walk. The
    // shared object is visited once for each field that holds it, with its child c each time.
    Tracer all(0, -1);
    top->fieldVisitor(all);
    EXPECT_THAT(all.trace, ElementsAre("a0", "b1", "/b", "s1", "c2", "/c", "/s", "s1", "c2", "/c", "/s", "/a"));
    // Only depth 1 is reported: a is passed through without a visit, and c at depth 2 is left out.
    Tracer upper(1, 1);
    top->fieldVisitor(upper);
    EXPECT_THAT(upper.trace, ElementsAre("b1", "/b", "s1", "/s", "s1", "/s"));

    const auto copy = top->duplicateAll(CreateType::New);
    ASSERT_EQ(copy->getNumFields(), 3u);
    // The copy is deep: it has its own child, which in turn has a child named c.
    EXPECT_NE(copy->getField(1), shared.get());
    EXPECT_EQ(copy->getField(1)->getField(0)->getName(), String("c"));
    // A defined slot cannot be removed, an appended field can, so the count goes from 3 to 2.
    EXPECT_FALSE(copy->rmField(0));
    EXPECT_TRUE(copy->rmField(1));
    EXPECT_EQ(copy->getNumFields(), 2u);
}

TEST(ProgressBars, SharedTasksFillTheRangeOneAfterAnother)
{
    struct Recording : AppInterface {
        void showProgress(const String&, double fraction) override { fractions.push_back(fraction); }
        std::vector<double> fractions;
    };
    const auto app = make<Recording>();
    Models::the()->setAppInterface(app);
    // Each of the two tasks gets half the range. A bar shows its start when made and its end when
    // destroyed, so the first gives 0, 0.25, 0.5 and the second 0.5, 0.75, 1.
    ProgressBar::setNumTasks(2);
    for (int task = 0; task < 2; ++task) {
        const ProgressBar bar("task");
        ProgressBar::progress(50);
    }
    EXPECT_THAT(app->fractions, ElementsAre(0, 0.25, 0.5, 0.5, 0.75, 1));
    Models::the()->setAppInterface(nullptr);
}

TEST(Exceptions, OneCanBeTakenBackWithoutTheOthers)
{
    const auto root = make<RootObject>();
    root->addException(Exception(Result::Missing, "first"), false);
    root->addException(Exception(Result::WrongHeader, "file", "#VRML V1.0"), false);
    root->addException(Exception(Result::Missing, "last"), false);
    // Found by its content, since this is a new object; the second attempt fails because the only
    // match is gone.
    EXPECT_TRUE(root->removeException(Exception(Result::WrongHeader, "file", "#VRML V1.0")));
    EXPECT_FALSE(root->removeException(Exception(Result::WrongHeader, "file", "#VRML V1.0")));
    ASSERT_EQ(root->getExceptions().size(), 2u);
    EXPECT_EQ(root->getExceptions()[1].getInfo(), String("last"));
}

} // namespace
} // namespace Yx
