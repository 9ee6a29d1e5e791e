// "VR View": the active view mirrored into the headset, and what the host keeps for the headset meanwhile.

#include "Commands.h"

#include "model/AppInterface.h"
#include "model/Functors.h"
#include "model/ServiceLocator.h"
#include "view3d/DataFiles.h"
#include "view3d/viewer/OglViewer.h"
#include "view3d/vr/VRView.h"
#include "view3d/vr/VrObjectProvider.h"

#include <QApplication>
#include <condition_variable>
#include <stdexcept>

namespace Host {
namespace {

using namespace Yx3d;

/// Keeps the mesh provider of the latest activation.
class LatestProvider : public Yx::IVRService {
public:
    void addProvider(std::shared_ptr<VrObjectProvider> provider) override
    {
        const std::scoped_lock lock(m_mutex);
        m_provider = std::move(provider);
    }
    std::vector<std::shared_ptr<VrObjectProvider>> getProviders() const override
    {
        const std::scoped_lock lock(m_mutex);
        if (!m_provider)
            return {};
        return {m_provider};
    }
    /// Lets the scene of an ended session go.
    void forget()
    {
        const std::scoped_lock lock(m_mutex);
        m_provider.reset();
    }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<VrObjectProvider> m_provider;
};

/// The one headset session. UI thread, except for the notes of the render-loop thread on the script's progress.
class Session {
public:
    static Session& the()
    {
        static Session session;
        return session;
    }

    bool isRunningFor(const ModelView& view) const { return m_viewer && m_viewer.get() == &view; }
    bool isRunning() const { return m_viewer != nullptr; }

    void start(ModelView& view)
    {
        if (!Yx::ServiceLocator::the().get<Yx::IVRService>()) {
            m_meshes = std::make_shared<LatestProvider>();
            Yx::ServiceLocator::the().provide<Yx::IVRService>(m_meshes);
        }
        const bool batch = !QApplication::instance();
        m_vr = std::make_unique<VRView>();
        if (batch)
            watchScript(*m_vr);
        {
            const std::scoped_lock lock(m_progressLock);
            m_ended = m_scriptDone = false;
        }
        m_viewer = &view;
        const int session = ++m_session;
        const auto error = m_vr->activateForView(&view, [this, session] { noteEnd(session); });
        if (error) {
            stop();
            // In batch mode what follows would go on without the headset, so the run fails as a refused command does.
            if (batch) {
                const std::string text = error->getText().utf8();
                throw std::runtime_error(text.ends_with('.') ? text : text + ".");
            }
            Yx::theApp()->informUser(error->getText());
            return;
        }
        if (batch) {
            // So that what the headset made is there for the screenshot and the saved model.
            waitForScript();
            stop();
            Yx::SyncAll();
        }
    }

    void stop()
    {
        if (!m_vr)
            return;
        m_vr->deactivate();
        m_vr.reset();
        if (m_meshes)
            m_meshes->forget();
        const SmartPtr<ModelView> viewer = std::exchange(m_viewer, nullptr);
        if (Yx::BaseViewer::isKnownViewer(viewer))
            viewer->ogl().update(true);
        VR::VRManager::setFrameSink(nullptr);
    }

private:
    /// On the render-loop thread: the loop has ended, or the headset was closed inside. The UI thread ends the
    /// session.
    void noteEnd(int session)
    {
        {
            const std::scoped_lock lock(m_progressLock);
            m_ended = true;
        }
        m_progress.notify_all();
        // A later session may have begun by the time this comes.
        Yx::postToUiThread([this, session] {
            if (session == m_session)
                stop();
        });
    }

    /// After each frame the headset waits for the panel. So from the second frame after a "move" or "click" step
    /// on, the frames show what that step did to the panel; the first of them may show it or not yet.
    void watchScript(VRView& vr)
    {
        VR::VRManager::setFrameSink([this, &vr](const VR::FrameRecord& frame) {
            vr.waitUntilPanelIdle();
            if (!frame.scriptDone)
                return;
            {
                const std::scoped_lock lock(m_progressLock);
                m_scriptDone = true;
            }
            m_progress.notify_all();
        });
    }

    void waitForScript()
    {
        std::unique_lock lock(m_progressLock);
        m_progress.wait(lock, [&] { return m_scriptDone || m_ended; });
    }

    std::unique_ptr<VRView> m_vr;
    std::shared_ptr<LatestProvider> m_meshes; ///< The service that the host offers, when it is ours.
    SmartPtr<ModelView> m_viewer;
    std::mutex m_progressLock;
    std::condition_variable m_progress;
    bool m_scriptDone = false, m_ended = false;
    int m_session = 0; ///< Counts the activations.
};

ViewCommand commands[] = {
    {"View3d:ToggleVRView", "VR View",
     [](ModelView& view) {
         Session& session = Session::the();
         if (session.isRunningFor(view))
             session.stop();
         else
             session.start(view);
     },
     [](ModelView& view) { return Session::the().isRunningFor(view); },
     // One headset at a time.
     [](ModelView& view) { return !Session::the().isRunning() || Session::the().isRunningFor(view); }},
};

} // namespace

void closeHeadset()
{
    Session::the().stop();
}

void closeHeadsetFor(const ModelView& view)
{
    if (Session::the().isRunningFor(view))
        Session::the().stop();
}

String libraryPageFolder()
{
    // In the build tree and in an installation alike, the library finds its files beside itself.
    return String::fromPath(Yx3d::dataFile("html"));
}

} // namespace Host
