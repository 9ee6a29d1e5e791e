/*
 * Keeps the current desktop in one atomic pointer and implements the default actions: messages go
 * to the log, links to xdg-open in a child process. Installed objects swap the pointer and later
 * put the old one back; while it is null, a plain Desktop serves.
 */
#include "window/Desktop.h"

#include "base/Log.h"
#include "base/OnScopeExit.h"

#include <atomic>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Yx {
namespace {

constinit std::atomic<Desktop*> installed = nullptr;

} // namespace

// Nested objects must end in reverse order: after installing A, then B, ending B brings back A.
Desktop::Installed::Installed(Desktop& desktop) : m_previous(installed.exchange(&desktop)) {}

Desktop::Installed::~Installed()
{
    installed = m_previous;
}

Desktop& Desktop::the()
{
    static Desktop plain;
    // Read once, so that the test and the dereference see the same pointer even if another thread
    // swaps it between them.
    Desktop* desktop = installed;
    return desktop ? *desktop : plain;
}

void Desktop::showMessage(const String& text)
{
    log(LogLevel::Warning, text);
}

bool Desktop::open(const String& link, const std::filesystem::path& workingDirectory)
{
    if (link.isEmpty())
        return false;
    std::string opener = "xdg-open";
    // A leading dash would be taken for an option.
    std::string target = (link.startsWith("-") ? "./" : "") + link.utf8();
    char* const arguments[] = {opener.data(), target.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const OnScopeExit destroyActions([&] { posix_spawn_file_actions_destroy(&actions); });
    if (!workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());

    pid_t child = 0;
    if (posix_spawnp(&child, opener.c_str(), &actions, nullptr, arguments, environ) != 0)
        return false;
    // The opener may live as long as the program that it starts.
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
    // Tells that the opener was started, not that it succeeded; its exit status is dropped.
    return true;
}

} // namespace Yx
