/*
 * Starts the child with this process's environment and a null standard input, then blocks until it
 * has ended. An empty result covers a failed start, a failed wait and an end by signal, so a
 * caller can't tell these apart.
 */
#include "base/ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace Kw_1_1 {
namespace {

/// The file actions of a child whose standard input is /dev/null.
class NullInput {
public:
    NullInput()
    {
        posix_spawn_file_actions_init(&m_actions);
        posix_spawn_file_actions_addopen(&m_actions, 0, "/dev/null", O_RDONLY, 0);
    }
    NullInput(const NullInput&) = delete;
    ~NullInput() { posix_spawn_file_actions_destroy(&m_actions); }

    const posix_spawn_file_actions_t* get() const { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
};

} // namespace

std::optional<int> ChildProcess::run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                     bool searchPath)
{
    std::string name = program.string();
    // `argv` will hold pointers into these strings, so the vector must be complete before they are
    // taken and must outlive the spawn call.
    std::vector<std::string> owned{name};
    owned.insert(owned.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : owned)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const NullInput input;
    pid_t child = 0;
    const int started = searchPath ? posix_spawnp(&child, name.c_str(), input.get(), nullptr, argv.data(), environ)
                                   : posix_spawn(&child, name.c_str(), input.get(), nullptr, argv.data(), environ);
    if (started != 0)
        return std::nullopt;

    int status = 0;
    // A signal handled by this thread can interrupt the wait; trying again keeps the child from
    // being left unreaped.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return std::nullopt;
    }
    if (!WIFEXITED(status))
        return std::nullopt;
    // Only the low eight bits arrive: a child that exits with 256 reads as 0.
    return WEXITSTATUS(status);
}

std::filesystem::path ChildProcess::ownExecutable()
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

} // namespace Kw_1_1
