// Moving an object below another one named by its path.

#include "model/AppInterface.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "model/Shapes.h"

#include <gtest/gtest.h>

namespace Yx {
namespace {

class Movable : public Transform {
    KW_CLASS(Movable, Transform)
public:
    // Notes the former parent instead of adjusting anything, so a test can tell whether the move
    // asked for the place to be kept.
    void adjustToKeepGlobalCoord(const Object* previous) override { adjustedFrom = previous; }
    const Object* adjustedFrom = nullptr;
};

class Moves : public testing::Test {
protected:
    Moves()
    {
        context->makeCurrent();
        for (const char* name : {"a", "b"}) {
            folders.push_back(make<Transform>());
            folders.back()->setName(name);
            root->addChild(folders.back());
        }
        folders[0]->addChild(object);
    }
    ~Moves() override
    {
        SyncAll();
        Models::the()->rmContext(context->getId());
    }

    // Writing the text is what triggers the move. It is done when set() returns, so the tests look
    // at the parent right away.
    void request(const String& text) { object->set(Object::ActionAttr, text); }

    SmartPtr<ModelContext> context = Models::the()->newContext();
    SmartPtr<RootObject> root = context->root();
    ObjectList folders;
    SmartPtr<Movable> object = make<Movable>();
};

TEST_F(Moves, APathMovesTheObjectAndOneKeepsItsPlace)
{
    request("MoveTo " + folders[1]->inqObjPath());
    EXPECT_EQ(object->getParent(), folders[1].get());
    EXPECT_EQ(object->adjustedFrom, nullptr);
    // The trailing 1 asks for the global place to be kept, so the hook is called with the folder
    // being left. The request without it moved the object and left the hook alone.
    request("MoveTo " + folders[0]->inqObjPath() + " 1");
    EXPECT_EQ(object->getParent(), folders[0].get());
    EXPECT_EQ(object->adjustedFrom, folders[1].get());
    EXPECT_EQ(root->getNumExceptions(), 0u);
}

TEST_F(Moves, WhatNamesNothingOrRefusesLeavesAnException)
{
    const HandleExceptions held(root);
    request("MoveTo /nowhere");
    EXPECT_EQ(object->getParent(), folders[0].get());
    EXPECT_EQ(root->getNumExceptions(), 1u);

    // Puts the second folder below the object, so that the next request would close a cycle.
    object->addChild(folders[1]);
    request("MoveTo " + folders[1]->inqObjPath());
    EXPECT_EQ(object->getParent(), folders[0].get()) << "not below its own descendant";
    EXPECT_EQ(root->getNumExceptions(), 2u);
    // The higher index goes first, as removing 0 would shift the other exception down.
    EXPECT_TRUE(root->removeException(1));
    EXPECT_TRUE(root->removeException(0));
    EXPECT_FALSE(root->removeException(0));
}

} // namespace
} // namespace Yx
