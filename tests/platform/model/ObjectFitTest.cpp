/*
 * Checks which of an object's fits is active, how a fit takes over its state after reading, how
 * its figures are graded, and that its exceptions keep their kind. Activity, the fitted mark and
 * the grade share one State value as flags, so the tests watch that changing one leaves the others
 * alone. The fits are used without a model; only the exceptions need a root to be stored in.
 */
#include "model/Models.h"
#include "model/RootObject.h"
#include "model/Shapes.h"

#include <gmock/gmock.h>

namespace Yx {
namespace {

/// Counts the changes that it hears.
struct Counter : Observer {
    ExecReturn changedNotify(const Notification&) override
    {
        ++changes;
        return ExecReturn::Done;
    }
    int changes = 0;
};

TEST(ObjectFit, OnlyOneOfAnObjectsFitsIsActiveAndSettingItIsAlwaysAnnounced)
{
    const auto object = make<Transform>();
    const auto first = make<ObjectFit>(), second = make<ObjectFit>();
    object->addChild(first);
    object->addChild(make<Transform>());
    object->addChild(second);
    // Nobody has called setActive() yet: the fit that was added first is the active one.
    EXPECT_EQ(ObjectFit::getActiveIn(object), first);

    Counter counter;
    second->attr(ObjectFit::State).addObserver(&counter);
    second->setActive(true);
    EXPECT_FALSE(first->isActive());
    EXPECT_EQ(ObjectFit::getActiveIn(object), second);
    second->setActive(true);
    // One change for the activation and one for the repeated call, although the latter left the
    // state as it was.
    EXPECT_EQ(counter.changes, 2);
    second->setActive(false);
    EXPECT_EQ(ObjectFit::getActiveIn(object), nullptr);
    EXPECT_EQ(ObjectFit::getActiveIn(nullptr), nullptr);
}

TEST(ObjectFit, OneReadFromAnOlderFileKeepsWhetherItIsActive)
{
    for (const bool active : {true, false}) {
        const auto fit = make<ObjectFit>();
        // The state says the opposite of the separate "Active" attribute, so the result shows that
        // initRead() goes by the attribute.
        fit->set(ObjectFit::State, active ? FitState::Fitted : FitState::Active | FitState::Fitted);
        fit->addAttribute("Active", make<Attr<bool>>(active));
        fit->initRead();
        EXPECT_EQ(fit->isActive(), active);
        EXPECT_TRUE(fit->get(ObjectFit::State) & FitState::Fitted);
        // A later change is what a file written now tells.
        fit->setActive(!active);
        // A second pass must not bring back the old attribute's value over the newer state.
        fit->initRead();
        EXPECT_EQ(fit->isActive(), !active);
    }
}

TEST(ObjectFit, GradesItsQualityAndKeepsItsStatistics)
{
    const auto fit = make<ObjectFit>();
    struct Case {
        Token token;
        double value;
        int grade;
    };
    // The values sit at the limits: 1000 points are still Good and 999 Fair, a root mean square
    // distance of 0.005 is still Good and 0.0051 Fair. The state itself has no grade and gives 0.
    const Case cases[] = {
        {ObjectFit::UsedPoints, 1000, FitState::Good},
        {ObjectFit::UsedPoints, 999, FitState::Fair},
        {ObjectFit::UsedPoints, 99, FitState::Poor},
        {ObjectFit::RmsDistance, 0.005, FitState::Good},
        {ObjectFit::RmsDistance, 0.0051, FitState::Fair},
        {ObjectFit::MeanDistance, 0.021, FitState::Poor},
        {ObjectFit::State, 0, 0},
    };
    for (const Case& c : cases) {
        if (c.token == ObjectFit::UsedPoints)
            fit->set(ObjectFit::UsedPoints, int(c.value));
        else if (c.token == ObjectFit::RmsDistance)
            fit->set(ObjectFit::RmsDistance, c.value);
        else if (c.token == ObjectFit::MeanDistance)
            fit->set(ObjectFit::MeanDistance, c.value);
        EXPECT_EQ(fit->evalAttr(c.token), c.grade) << c.token << ' ' << c.value;
    }

    fit->set(ObjectFit::State, FitState::Active | FitState::Fitted | FitState::Poor);
    fit->set(ObjectFit::RmsDistance, 0.001);
    fit->updateState();
    // The loop left 99 points and a mean distance of 0.021, each Poor by itself, yet the result is
    // Good: the overall grade follows the root mean square distance. It replaces the old grade and
    // keeps the other two flags.
    EXPECT_EQ(fit->get(ObjectFit::State), FitState::Active | FitState::Fitted | FitState::Good);

    ObjectFit::VaryStatistics statistics;
    statistics.meanDistance = 0.5;
    statistics.rmsDistance = 0.6;
    statistics.numPoints = 1234;
    fit->setObjectParam({}, &statistics);
    EXPECT_EQ(fit->get(ObjectFit::UsedPoints), 1234);
    EXPECT_EQ(fit->getStatistics().rmsDistance, 0.6);
    // Null statistics clear the stored figures rather than leave the former ones.
    fit->setObjectParam({}, nullptr);
    EXPECT_EQ(fit->get(ObjectFit::UsedPoints), 0);
    EXPECT_TRUE(fit->checkUpdateFit(nullptr));
}

TEST(ObjectFit, ItsExceptionsKeepTheirKindInTheRoot)
{
    const auto context = Models::the()->newContext();
    ObjectFitException failure(Result::Missing);
    failure.setInfo("/box");
    EXPECT_THAT(failure.what(), testing::HasSubstr("/box"));
    context->root()->addException(failure);
    context->root()->addException(Exception(Result::Missing));
    const auto kept = context->root()->getExceptions();
    ASSERT_EQ(kept.size(), 2u);
    // The root stores both exceptions in one list, so the kind has to survive as a value beside
    // the code, which is the same for both.
    EXPECT_EQ(kept[0].getKind(), ExceptionKind::ObjectFit);
    EXPECT_EQ(kept[0].getInfo(), "/box");
    EXPECT_EQ(kept[1].getKind(), ExceptionKind::General);
    Models::the()->rmContext(context->getId());
}

} // namespace
} // namespace Yx
