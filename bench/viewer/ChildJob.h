#pragma once

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace Bench {

/// One call of a function in a process of its own, which keeps its memory out of the parent's figures. The child is
/// forked at once and waits for its argument, so make the job before this process starts any thread.
template <class Argument, class Answer>
class ChildJob {
    static_assert(std::is_trivially_copyable_v<Argument> && std::is_trivially_copyable_v<Answer>);

public:
    template <class Function>
    explicit ChildJob(Function function)
    {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0 || (m_child = fork()) < 0)
            throw std::system_error(errno, std::system_category(), "No process can be started");
        const bool isChild = m_child == 0;
        m_socket = ends[isChild];
        close(ends[!isChild]);
        if (isChild)
            serve(function);
    }
    ChildJob(const ChildJob&) = delete;

    ~ChildJob()
    {
        shutdown(m_socket, SHUT_RDWR);
        close(m_socket);
        waitpid(m_child, nullptr, 0);
    }

    Answer run(const Argument& argument)
    {
        Answer answer;
        if (!send(argument) || !receive(answer))
            throw std::runtime_error("A child process has failed.");
        return answer;
    }

private:
    [[noreturn]] void serve(auto& function)
    {
        try {
            if (Argument argument; receive(argument))
                send(function(argument));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "yx3d-bench: %s\n", error.what());
        }
        _exit(0);
    }

    bool send(const auto& value) { return ::send(m_socket, &value, sizeof value, MSG_NOSIGNAL) == sizeof value; }
    bool receive(auto& value) { return recv(m_socket, &value, sizeof value, 0) == sizeof value; }

    pid_t m_child;
    int m_socket;
};

} // namespace Bench
