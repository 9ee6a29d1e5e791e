/*
 * Checks that a marker and the object it marks count as one when a command looks at the selection.
 * The test builds a scan with a marker and two planes, then asks a command for single selections,
 * the state's first object and the object count about different mixes of them. What pairs a marker
 * with its plane here is the common name below the same scan.
 */
#include "fits/ObjectMarker.h"
#include "model/Command.h"
#include "model/ModelContext.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "model/Shapes.h"

#include <gtest/gtest.h>

namespace Yx {
namespace {

/// A command that acts on one selected object.
class ForOneObject : public Command {
public:
    // The input rule is the whole point: evaluate enables the command only for one selected
    // object. It is not executed here.
    ForOneObject() : Command("Test:ForOneObject", "For One Object", {CommandInput::SingleSelection}) {}
    SmartPtr<Object> execute(const StateContext&) override { return nullptr; }
};

TEST(MarkerSelection, AnIdentifiedObjectSelectedWithItsMarkerIsOneObjectForACommand)
{
    const auto model = Models::the()->newContext();
    const CurrentModelScope current(model);
    // As identification leaves them below the scan: the marker first, then the plane of its name.
    const auto scan = make<PtSetObject>();
    model->root()->addChild(scan);
    const auto marker = make<ObjectMarker>();
    marker->set(ObjectMarker::ObjectType, String("Plane"));
    const auto plane = make<Plane>(), otherPlane = make<Plane>();
    // The second plane differs from the first in name, so it stands for an object that the marker
    // does not mark.
    for (const auto& [object, name] :
         {std::pair<SmartPtr<Object>, const char*>{marker, "Plane1"}, {plane, "Plane1"}, {otherPlane, "Plane2"}}) {
        object->setName(name);
        scan->addChild(object);
    }

    const ForOneObject command;
    const StateContext identified(nullptr, {marker, plane});
    EXPECT_TRUE(command.evaluate(identified).isEnabled());
    EXPECT_EQ(identified.getFirstSelectionObject(), plane) << "the object, not its marker";
    EXPECT_EQ(countSelectedObjects({marker, plane}), 1u);

    const StateContext two(nullptr, {marker, plane, otherPlane});
    EXPECT_FALSE(command.evaluate(two).isEnabled());
    EXPECT_EQ(two.getFirstSelectionObject(), plane);
    EXPECT_EQ(countSelectedObjects({marker, otherPlane}), 2u) << "a marker beside an object that it does not mark";
    // A marker selected alone has no object to give way to and is itself the selection.
    EXPECT_EQ(StateContext(nullptr, {marker}).getFirstSelectionObject(), marker);
    Models::the()->rmContext(model->getId());
}

} // namespace
} // namespace Yx
