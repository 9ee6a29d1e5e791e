#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Kw_1_1 {

/// Runs another program and waits for it. No shell sees the arguments, so they reach the program as they are.
class ChildProcess {
public:
    /// `arguments` follow the program's own name. The child reads from /dev/null. With `searchPath`, a bare name is
    /// looked for on PATH. The exit code; nothing when the program could not be started or was ended by a signal.
    static std::optional<int> run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                  bool searchPath = false);

    /// The file of the running program.
    static std::filesystem::path ownExecutable();
};

} // namespace Kw_1_1
