#include "view3d/Library.h"

#include "OBJ/OBJDataHandler.h"
#include "Renderer3D/_3BufferManager.h"
#include "VRML/VRMLDataHandler.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/BaseViewer.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "view3d/annotation/_3ScanLabel.h"
#include "view3d/export/_3ObjectExporter.h"
#include "view3d/material/_3Texture.h"
#include "view3d/scene/_3ActionDefinition.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3ObjectFactory.h"

namespace Yx3d {
namespace {

void reportMissingOpenGl()
{
    const auto app = Yx::theApp();
    if (app->getAppType() == Yx::AppInterface::AppType::Desktop)
        Yx::Exception(Result::OpenGlRequired, {}, whyNoOpenGl()).report();
    app->set3dAvailable(false);
}

void extendModel(Yx::ModelContext* model)
{
    const Yx::CurrentModelScope current(model);
    const Yx::AllocMain lock;
    if (_3Models::contextOf(*model))
        return;
    model->addObjectFactory(make<_3ObjectFactory>());
    model->addObjectExporter(_3ObjectExporter::create());
    const Result result = _3Models::create3dExtension(model);
    if (result == Result::NoOpenGl)
        reportMissingOpenGl();
    else if (result != Result::Ok)
        model->root()->addException(Yx::Exception(result));
}

/// Exists while the library is attached, and hears of each new model on the thread that makes it.
class CYX3dLibrary : public Yx::Observer {
public:
    CYX3dLibrary()
    {
        _3ModelContext::create3dConstructors();
        Yx::ActionContainer::the().addDefinition(*_3ActionDefinition::the());
        // In the order in which the host names what it opens.
        Yx::DataManager::the().registerHandler(m_objHandler);
        Yx::DataManager::the().registerHandler(m_vrmlHandler);
    }

    ~CYX3dLibrary() override
    {
        Yx::DataManager::the().unregisterHandler(m_vrmlHandler);
        Yx::DataManager::the().unregisterHandler(m_objHandler);
        _3ModelContext::clearStatics();
        Yx::ActionContainer::the().removeDefinition(*_3ActionDefinition::the());
        _3ActionDefinition::cleanup();
        releaseLabelIcons();
        _3BufferManager::releaseInstance();
        _3TextureManager::destroyInstance();
    }

    Yx::ExecReturn changedNotify(const Yx::Notification& change) override
    {
        const auto* info = change.lookupNotifyInfo<Yx::IDInfo>();
        if (change.message != Yx::Message::ContextCreated || !info || info->getID() == Yx::CurrentModel)
            return Yx::ExecReturn::Ignored;
        const auto model = Yx::Models::theContext(info->getID());
        if (!model)
            return Yx::ExecReturn::Ignored;
        extendModel(model);
        return Yx::ExecReturn::Done;
    }

private:
    const SmartPtr<Yx::DataHandler> m_vrmlHandler = make<VRMLDataHandler>();
    const SmartPtr<Yx::DataHandler> m_objHandler = make<OBJDataHandler>();
};

/// Their render threads draw with what the library releases, and would draw on into the end of the process.
void closeOpen3dViews()
{
    for (const auto& viewer : Yx::BaseViewer::getViewerList()) {
        if (viewer->getViewer3d())
            viewer->destroyWindow();
    }
}

/// Holds a reference. A plain pointer, so that a host that never detaches does not have it done among the destructors
/// of the statics.
CYX3dLibrary* theLibrary = nullptr;

} // namespace

void attach(Use use)
{
    if (theLibrary)
        return;
    if (use == Use::FilesOnly)
        _3BufferManager::putOffOpenGlCheck();
    theLibrary = new CYX3dLibrary;
    theLibrary->ref();
    Yx::Models::the()->attr(Yx::Object::MessageAttr).addObserver(theLibrary, Yx::Priority::First);
    for (const auto& model : Yx::Models::the()->getContexts())
        extendModel(model);
}

String whyNoOpenGl()
{
    return _3BufferManager::getStartUpFailure();
}

void detach()
{
    if (!theLibrary)
        return;
    closeOpen3dViews();
    // A symbol may still be loading.
    Yx::SyncAll();
    std::exchange(theLibrary, nullptr)->unref();
}

} // namespace Yx3d
