/*
 * Checks two scope objects that act on exceptions added to a model's root: one drops them, the
 * other stores them but holds back their report. The fixture installs an app interface that notes
 * the code of each reported exception, so stored and reported ones can be compared.
 */
#include "model/AppInterface.h"
#include "model/Exception.h"
#include "model/Models.h"
#include "model/RootObject.h"

#include <gtest/gtest.h>

#include <thread>

namespace Yx {
namespace {

struct ReportingApp : AppInterface {
    void reportException(const Exception& exception) override { reported.push_back(exception.getCode()); }
    std::vector<Result> reported;
};

class ExceptionScopes : public testing::Test {
protected:
    ExceptionScopes()
    {
        // Read before the next line replaces it, so that the destructor can put it back.
        previous = Models::the()->getAppInterface();
        Models::the()->setAppInterface(app);
        model->makeCurrent();
    }
    ~ExceptionScopes() override
    {
        Models::the()->rmContext(model->getId());
        Models::the()->setAppInterface(previous);
    }

    const SmartPtr<ReportingApp> app = make<ReportingApp>();
    SmartPtr<AppInterface> previous;
    const SmartPtr<ModelContext> model = Models::the()->newContext();
};

TEST_F(ExceptionScopes, WhatAThreadAddsUnderABlockIsDroppedOrHeldBackForTheNextReport)
{
    const auto root = model->root();
    {
        // The other thread is joined inside these braces, so it adds its exception while the block
        // still stands: the block binds only the thread that created it.
        const BlockAddExceptions dropped;
        root->addException(Exception(Result::Missing));
        // Another thread's go in.
        std::thread([&] { root->addException(Exception(Result::NoUsableData), false); }).join();
    }
    ASSERT_EQ(root->getNumExceptions(), 1u);
    EXPECT_EQ(root->getExceptions()[0].getCode(), Result::NoUsableData);

    {
        const Exception::Block held;
        root->addException(Exception(Result::PlaneNotFound));
    }
    EXPECT_TRUE(app->reported.empty());
    // Whoever reports the root's exceptions next reports it.
    {
        const HandleExceptions handled(root.get());
    }
    // NoUsableData, added with false, is stored but not reported. Reporting removes nothing, so
    // the root still holds both.
    EXPECT_EQ(app->reported, std::vector{Result::PlaneNotFound});
    EXPECT_EQ(root->getNumExceptions(), 2u);
}

} // namespace
} // namespace Yx
