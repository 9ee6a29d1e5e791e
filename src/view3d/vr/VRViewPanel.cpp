/*
 * Links the headset with the HTML panel and with the host. The panel's pictures come in through
 * paintPanel on whatever thread paints, and the render loop fetches the latest through getUiImage;
 * m_panelImageLock guards the handover. Mouse events go the other way, straight to the panel.
 * Screenshots, clicked objects and camera movements reach the host as JSON through sendToHost.
 */
#include "base/Time.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/Viewpoint.h"
#include "storage/Picture.h"
#include "view3d/vr/VRView.h"
#include "vr/html/OffscreenHTML.h"

#include <json/writer.h>
#include <numbers>

namespace Yx3d {

// Without an application no panel is made, which is why the other methods test m_panel before
// using it.
void VRView::activateHTML()
{
    const SmartPtr<Yx::AppInterface> app = Yx::Models::the()->getAppInterface();
    if (!app)
        return;
    // The host names the folder; without one the page is sought as "/vr.html", and the panel tells that it cannot
    // be read.
    m_panel = std::make_unique<Yx::OffscreenHTML>((app->getHtmlBaseLocation() + "/vr.html").path());
    // The callback holds a plain pointer to this view, so the panel must not paint once the view's
    // members are gone.
    m_panel->setOnPaintCallback(
        [this](const unsigned char* pixels, int width, int height) { paintPanel(pixels, width, height); });
}

// Keeps just the newest picture: one that is not fetched before the next arrives is overwritten.
void VRView::paintPanel(const unsigned char* pixels, int width, int height)
{
    const std::scoped_lock lock(m_panelImageLock);
    // Widened before multiplying, so that the product is not formed in int. A picture of 800 by
    // 600 takes 1,920,000 bytes, and pixels must hold that many.
    const size_t bytes = size_t(width) * height * 4;
    if (m_panelImage.size() != bytes)
        m_panelImage.resize(bytes);
    std::copy_n(pixels, bytes, m_panelImage.data());
    m_panelWidth = width;
    m_panelHeight = height;
    m_newPanelImage = true;
}

void VRView::waitUntilPanelIdle()
{
    if (m_panel)
        m_panel->waitUntilIdle();
}

// Hands out each picture once. With nothing new it returns false and leaves the arguments
// untouched.
bool VRView::getUiImage(std::vector<unsigned char>& pixels, int& width, int& height)
{
    const std::scoped_lock lock(m_panelImageLock);
    if (!m_newPanelImage)
        return false;
    pixels = m_panelImage;
    width = m_panelWidth;
    height = m_panelHeight;
    m_newPanelImage = false;
    return true;
}

void VRView::onUIMouseMove(int x, int y, bool pressed)
{
    if (m_panel)
        m_panel->sendMouseMoveEvent(x, y, pressed);
}

void VRView::onUIMouseClick(int x, int y, bool pressed)
{
    if (m_panel)
        m_panel->sendClickEvent(x, y, pressed);
}

void VRView::takeScreenshot(const std::vector<unsigned char>& pixels, int width, int height, const Mat4d<float>& camera)
{
    // A picture that is shorter than it says would be read beyond its end.
    if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * height * 4)
        return;
    const Yx::AllocMain lock;
    // Captures copies and not the view, so the thread may outlive it; deactivate does not wait for
    // this one.
    Yx::spawnFunctorThread([pixels, width, height, camera] {
        const SmartPtr<Yx::RootObject> root = Yx::Models::theRoot();
        if (!root)
            return;
        const Yx::AllocMain modelLock;
        const SmartPtr<Yx::Transform> folder = root->getScreenshotsFolder(true);
        if (!folder)
            return;
        const auto bitmap = make<Yx::BitmapPS>(width, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned char* pixel = &pixels[(size_t(width) * y + x) * 4];
                // Rows are stored in reverse: with a height of 4, row 0 lands in row 3. The first
                // byte becomes the lowest of the colour value, so 255, 128, 0 gives 255 + 32768 =
                // 33023.
                bitmap->setPixel(x, height - 1 - y, uint32_t(pixel[0] + pixel[1] * 256 + pixel[2] * 65536));
            }
        }
        const auto viewpoint = make<Yx::Viewpoint>();
        // Elements 4 to 6 of the matrix are the camera's up axis, 8 to 10 its backward axis,
        // negated here to look forward, and 12 to 14 its position.
        viewpoint->setData({.position = {camera[12], camera[13], camera[14]},
                            .direction = {-camera[8], -camera[9], -camera[10]},
                            .up = {camera[4], camera[5], camera[6]},
                            .aspect = 1.0,
                            .width = 1.0,
                            .orthographic = false});
        const auto picture = make<Yx::Picture>();
        // The host hears of the picture only if it was really added.
        if (picture->makeAndAddScreenshot(*bitmap, *folder, viewpoint))
            sendToHost("OnVrObjectAdded", picture->toJson());
    });
}

void VRView::setCameraMatrixWorldSpace(const Mat4d<float>& camera)
{
    const int64_t now = Kw_1_1::SteadyClock::nanoseconds();
    // Drops updates that come too soon. At the interval of 0.5, one that comes 300,000,000 ns
    // after the last accepted one counts as 0.3 s and changes nothing, not even the stored
    // position.
    if (double(now - m_lastCameraMessageTime) * 1e-9 < m_cameraUpdateInterval)
        return;
    m_lastCameraMessageTime = now;
    if (!m_modelRoot)
        return;
    {
        const std::scoped_lock lock(m_cameraLock);
        m_vrCameraPosition = {camera[12], camera[13], camera[14]};
    }
    const Mat4d<double> rootMatrix = m_modelRoot->get(Yx::Transform::Transformation);
    // The heading is read from the camera's third axis, which points backwards.
    const double angle = std::atan2(double(camera[8]), double(camera[9])) * 180 * (1 / std::numbers::pi);
    Json::Value payload(Json::objectValue);
    // Added in double, because a float would lose the small digits beside a large shift of the
    // root.
    payload["x"] = double(camera[12]) + rootMatrix[12];
    payload["y"] = double(camera[13]) + rootMatrix[13];
    payload["angle"] = angle;
    sendToHost("OnVrCameraUpdated", payload);
}

void VRView::onObjectClicked(const String& uuid)
{
    Json::Value payload(Json::objectValue);
    payload["Uuid"] = uuid.utf8();
    sendToHost("OnVrObjectSelected", payload);
}

// Locked so that a reader never gets coordinates from two different updates.
Vec3f VRView::getVRCameraPosition() const
{
    const std::scoped_lock lock(m_cameraLock);
    return m_vrCameraPosition;
}

// Without an application the message is dropped silently.
void VRView::sendToHost(const String& name, const Json::Value& payload)
{
    const SmartPtr<Yx::AppInterface> app = Yx::Models::the()->getAppInterface();
    if (!app)
        return;
        // The host reads the styled form, which jsoncpp keeps for compatibility only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const std::string text = Json::StyledWriter().write(payload);
#pragma GCC diagnostic pop
    app->sendMessage(name, std::vector<uint8_t>(text.begin(), text.end()), "application/json");
}

} // namespace Yx3d
