#pragma once

#include "storage/Image.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Yx {

using Arguments = std::vector<std::string>;

/// A program that runs in `folder`, with its output in files there. It does not outlive the test. `environment`
/// holds more variables for it, each as "NAME=value".
class Process {
public:
    Process(const TempFolder& folder, const Arguments& command, const std::string& display = {},
            const Arguments& environment = {})
    {
        // Each run has files of its own, so that runs may go side by side in one folder.
        static std::atomic<int> runs = 0;
        const std::string name =
            std::filesystem::path(command.front()).filename().string() + "." + std::to_string(++runs);
        m_out = folder / (name + ".out");
        m_err = folder / (name + ".err");
        Arguments line{"env",
                       "-C",
                       folder.path(),
                       "DISPLAY=" + display,
                       "XDG_CACHE_HOME=" + (folder / "cache").string(),
                       "XDG_CONFIG_HOME=" + (folder / "config").string()};
        line.insert(line.end(), environment.begin(), environment.end());
        line.insert(line.end(), command.begin(), command.end());
        std::vector<char*> argv;
        for (std::string& argument : line)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        if ((m_id = fork()) == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (std::freopen(m_out.c_str(), "w", stdout) && std::freopen(m_err.c_str(), "w", stderr))
                execvp(argv[0], argv.data());
            _exit(127);
        }
    }
    Process(const Process&) = delete;
    ~Process()
    {
        if (!m_status) {
            kill(m_id, SIGTERM);
            wait();
        }
    }

    /// The exit status; 128 and the signal after a crash.
    int wait()
    {
        if (int status = 0; !m_status && waitpid(m_id, &status, 0) == m_id)
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_status.value_or(-1);
    }
    /// Whether it has ended, without waiting for it.
    bool hasEnded()
    {
        if (int status = 0; !m_status && waitpid(m_id, &status, WNOHANG) == m_id)
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_status.has_value();
    }
    std::string out() const { return contents(m_out); }
    std::string err() const { return contents(m_err); }

private:
    static std::string contents(const std::filesystem::path& file)
    {
        return (std::ostringstream() << std::ifstream(file).rdbuf()).str();
    }

    std::filesystem::path m_out, m_err;
    pid_t m_id = 0;
    std::optional<int> m_status;
};

/// How many times longer the programs of this build take than those of a release build: the thread checker's build
/// runs several times slower.
#if defined(__SANITIZE_THREAD__)
inline constexpr int Slowdown = 5;
#else
inline constexpr int Slowdown = 1;
#endif

/// How long another process may take for one step.
inline constexpr auto StepTimeout = std::chrono::seconds(60) * Slowdown;

/// Another process gives no events to wait for, so this asks again and again.
inline bool eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + StepTimeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

/// The share of the pixels that `test` accepts.
template <class Test>
double shareOf(const Image& image, Test test)
{
    return double(std::ranges::count_if(image.pixels(), test)) / image.pixels().size();
}

/// The share of the pixels whose colours clearly differ; 1 for pictures of different sizes.
inline double difference(const Image& a, const Image& b)
{
    if (a.getSize() != b.getSize())
        return 1;
    return shareOf(a, [other = b.getImageData()](Rgba8 p) mutable {
        const Rgba8 q = *other++;
        return std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 24;
    });
}

} // namespace Yx
