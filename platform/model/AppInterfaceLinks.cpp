#include "model/AppInterface.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace Yx {

String AppInterface::openLink(const String& link, const String& directory)
{
    if (link.isEmpty())
        return "The link is empty";
    // The opener would take it for one of its options.
    if (link.startsWith("-"))
        return "The link is neither a file nor an address";

    // The link goes to the desktop's opener as its one argument, and never through a shell.
    const std::string program = "xdg-open", argument = link.utf8(), folder = directory.utf8();
    std::array<char*, 3> arguments{const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t child = 0;
    const int failure = posix_spawnp(&child, program.c_str(), &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0)
        return String(std::strerror(failure));

    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return String(std::strerror(errno));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {};
    return String::printf("The opener ended with code %d", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

} // namespace Yx
