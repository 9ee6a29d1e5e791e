#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Yx {

/// Paints a local HTML page with its style sheets, without scripts, into 512 x 512 RGBA pixels, on a thread of its
/// own. It paints after loading, and after a mouse move or click that changes the look; a click on a link loads the
/// local page that it names. Nothing is fetched from the network.
class OffscreenHTML {
public:
    static constexpr int Width = 512, Height = 512;
    /// Rows from the top, 4 bytes a pixel; called on the renderer's thread.
    using PaintCallback = std::function<void(const unsigned char* pixels, int width, int height)>;

    /// Starts loading the page at once.
    explicit OffscreenHTML(const std::filesystem::path& page);
    OffscreenHTML(const OffscreenHTML&) = delete;
    ~OffscreenHTML();

    /// Paints the current picture to the new callback too.
    void setOnPaintCallback(PaintCallback callback);
    /// In panel pixels from the top left. Any thread; the renderer takes them in order.
    void sendMouseMoveEvent(int x, int y, bool pressed);
    void sendClickEvent(int x, int y, bool pressed);

    /// Waits until the renderer has handled everything sent so far. For tests.
    void waitUntilIdle();

private:
    struct Document;

    void run();
    void post(std::function<void()> work);
    void load(const std::filesystem::path& page);
    void paint();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_queue;
    bool m_busy = false, m_stopping = false;
    PaintCallback m_callback; ///< Under m_mutex.

    std::unique_ptr<Document> m_document; ///< On the renderer's thread only.
    std::thread m_thread;
};

} // namespace Yx
