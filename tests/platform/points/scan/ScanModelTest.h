/*
 * Gives each scan test an empty model context that is current while the test runs, and a listener
 * that logs what model objects report. The constructor points the cache folder at a temporary one
 * before it creates the context, and the destructor removes the context while that folder still
 * exists.
 */
#pragma once

#include "model/Models.h"
#include "model/RootObject.h"
#include "points/scan/ScanImport.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>

namespace Yx {

/// Writes down the actions and messages of the objects that it listens to.
struct MessageLog : Observer {
    std::vector<Message> actions, messages;
    std::function<void(Message)> onMessage;

    void listenTo(Object& object)
    {
        object.attr(Object::ActionAttr).addObserver(this);
        object.attr(Object::MessageAttr).addObserver(this);
    }

    ExecReturn changedNotify(const Notification& change) override
    {
        // A notification is filed under one list: if it carries an action, its message isn't
        // logged, though onMessage still receives it.
        if (change.action != Message::None)
            actions.push_back(change.action);
        else
            messages.push_back(change.message);
        if (onMessage)
            onMessage(change.message);
        return ExecReturn::Done;
    }
};

/// An empty model with an octree cache of its own.
class ScanModelTest : public testing::Test {
protected:
    ScanModelTest()
    {
        setenv("XDG_CACHE_HOME", folder.path().c_str(), 1);
        startOver();
    }
    ~ScanModelTest() override { Models::the()->rmContext(model->getId()); }

    void startOver()
    {
        // On the constructor's call model is still null, so there is nothing to remove.
        if (model)
            Models::the()->rmContext(model->getId());
        model = Models::the()->newContext();
        model->makeCurrent();
    }

    MutableObjectList<PtSetObject> scans() const { return model->root()->collect<PtSetObject>(); }

    TempFolder folder;
    SmartPtr<ModelContext> model;
};

} // namespace Yx
