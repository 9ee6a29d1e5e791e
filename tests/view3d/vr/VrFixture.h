#pragma once

#include "base/Time.h"
#include "model/ServiceLocator.h"
#include "points/PointLoadHandler.h"
#include "support/TempFolder.h"
#include "view3d/DataFiles.h"
#include "view3d/pointcloud/display/CloudTest.h"
#include "view3d/vr/MeshManager.h"
#include "view3d/vr/VRView.h"

#include <condition_variable>
#include <fstream>
#include <json/json.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace Yx3d {

/// Keeps what the library tells the host.
struct MessageApp : Yx::AppInterface {
    struct Message {
        String name;
        std::string payload;
        String contentType;
    };

    bool hasMessageSink() const override { return true; }
    void sendMessage(const String& name, const std::vector<uint8_t>& payload, const String& contentType) override
    {
        const std::scoped_lock lock(mutex);
        if (name == refused)
            throw Yx::Exception(Yx::Result::Failed, "The host refused " + name);
        messages.push_back({name, std::string(payload.begin(), payload.end()), contentType});
    }
    String getHtmlBaseLocation() const override { return htmlFolder; }
    void informUser(const String& text) override
    {
        const std::scoped_lock lock(mutex);
        informed.push_back(text.utf8());
    }
    void reportException(const Yx::Exception& exception) override
    {
        const std::scoped_lock lock(mutex);
        reported.push_back(exception.getInfo());
    }

    std::vector<Message> named(const String& name) const
    {
        const std::scoped_lock lock(mutex);
        std::vector<Message> found;
        std::ranges::copy_if(messages, std::back_inserter(found), [&](const Message& m) { return m.name == name; });
        return found;
    }

    mutable std::mutex mutex;
    std::vector<Message> messages;
    String refused;               ///< A message that the host answers by throwing.
    std::vector<String> reported; ///< The infos of the exceptions that reached the user.
    std::vector<std::string> informed;
    /// As the host names it.
    String htmlFolder = String::fromPath(dataFile("html"));
};

struct ProviderList : Yx::IVRService {
    void addProvider(std::shared_ptr<VrObjectProvider> provider) override
    {
        const std::scoped_lock lock(mutex);
        providers.push_back(std::move(provider));
    }
    std::vector<std::shared_ptr<VrObjectProvider>> getProviders() const override
    {
        const std::scoped_lock lock(mutex);
        return providers;
    }

    mutable std::mutex mutex;
    std::vector<std::shared_ptr<VrObjectProvider>> providers;
};

inline Json::Value parsed(const std::string& text)
{
    Json::Value value;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors;
    return value;
}

/// A model with a project cloud, a real view and the scripted headset, with the clock stopped. The headset's
/// frames are kept; after each frame the headset waits until the panel has caught up with the events sent before
/// it, and the points that the frame asked for are loaded, as they would be between the frames of a real headset.
class VrTest : public CloudTest {
protected:
    VrTest() : app(make<MessageApp>())
    {
        app->pc2().set(Yx::PC2Settings::ScalingMode, 0);
        app->set(Yx::AppInterface::BackgroundTopColor, {});
        app->set(Yx::AppInterface::BackgroundBottomColor, {});
        Yx::Models::the()->setAppInterface(app);
        Kw_1_1::SteadyClock::setManual(true);
        Yx::ServiceLocator::the().provide<Yx::IVRService>(service);
        VR::VRManager::setFrameSink([this](const VR::FrameRecord& frame) {
            vr.waitUntilPanelIdle();
            EXPECT_TRUE(context->getPointLoadHandler()->waitUntilIdle());
            keep(frame);
        });
    }

    ~VrTest() override
    {
        vr.deactivate();
        VR::VRManager::setFrameSink(nullptr);
        VR::VRManager::installScript(std::nullopt);
        Yx::ServiceLocator::the().provide<Yx::IVRService>(nullptr);
        Kw_1_1::SteadyClock::setManual(false);
    }

    /// A project cloud of a red wall 3 m north of the origin, which faces the origin.
    SmartPtr<Yx::PtSetObject> addWall(const Mat4d<double>& pose = {}, bool legacy = false)
    {
        const auto scan = make<Yx::PtSetObject>();
        scan->setDTrafoOut(pose);
        scan->setProjectDataBase(makeDataBase(wall({0, 3, 0}, 2, Red), DataBase::Kind::Project, legacy));
        return add(scan);
    }

    /// For a frame sink of a test's own.
    void keep(const VR::FrameRecord& frame)
    {
        const std::scoped_lock lock(m_framesLock);
        frames.push_back(frame);
        m_framesChanged.notify_all();
    }

    /// Forgets the frames of earlier activations.
    std::unique_ptr<Yx::IError> activate(const std::string& script)
    {
        {
            const std::scoped_lock lock(m_framesLock);
            frames.clear();
        }
        VR::VRManager::installScript(script);
        return vr.activateForView(view.host.get(), [this] { ++closes; });
    }

    /// The frame in which the headset had taken all its steps.
    VR::FrameRecord waitForScript()
    {
        std::unique_lock lock(m_framesLock);
        m_framesChanged.wait(lock, [&] { return !frames.empty() && frames.back().scriptDone; });
        return frames.back();
    }

    /// Once the headset has drawn `count` frames, all of them.
    std::vector<VR::FrameRecord> waitForFrames(size_t count)
    {
        std::unique_lock lock(m_framesLock);
        m_framesChanged.wait(lock, [&] { return frames.size() >= count; });
        return frames;
    }

    std::vector<VR::FrameRecord> allFrames()
    {
        const std::scoped_lock lock(m_framesLock);
        return frames;
    }

    static std::array<int, 3> colorAt(const VR::FrameRecord& frame, int x, int y)
    {
        const unsigned char* pixel = frame.at(x, y);
        return {pixel[0], pixel[1], pixel[2]};
    }

    /// For looking at while the test runs: the picture goes into the test's own folder, and reads back as drawn.
    std::filesystem::path save(const VR::FrameRecord& frame, const std::string& name) const
    {
        const std::filesystem::path file = pictures / name;
        cv::Mat rgba(frame.height, frame.width, CV_8UC4, const_cast<unsigned char*>(frame.rgba.data())), bgra;
        cv::cvtColor(rgba, bgra, cv::COLOR_RGBA2BGRA);
        EXPECT_TRUE(cv::imwrite(file.string(), bgra)) << file;
        const cv::Mat read = cv::imread(file.string(), cv::IMREAD_UNCHANGED);
        const bool same =
            read.size == bgra.size && read.type() == bgra.type() && cv::norm(read, bgra, cv::NORM_INF) == 0;
        EXPECT_TRUE(same) << file << " does not read back as drawn";
        return file;
    }

    const SmartPtr<MessageApp> app;
    const std::shared_ptr<ProviderList> service = std::make_shared<ProviderList>();
    VRView vr;
    int closes = 0;
    std::vector<VR::FrameRecord> frames;
    const Yx::TempFolder pictures;

private:
    std::mutex m_framesLock;
    std::condition_variable m_framesChanged;
};

} // namespace Yx3d
