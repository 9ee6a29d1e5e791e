#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <stdexcept>

namespace Yx {

/// Why an export did not write its file, in words for the user.
struct ExportError : std::runtime_error {
    using runtime_error::runtime_error;
};

/// A file that an export writes through a stream in the classic locale with 17 significant digits. The stream's
/// flushes stay in memory; the bytes go to the disk in large blocks. A file that is not finished is removed.
class ExportFile {
public:
    /// Throws ExportError.
    explicit ExportFile(std::filesystem::path path);
    ExportFile(const ExportFile&) = delete;
    ~ExportFile();

    std::ostream& stream() { return *m_stream; }
    /// Writes what is left and closes the file. Throws ExportError, and the file is gone then.
    void finish();

    /// The sentence for a file that cannot be written.
    static std::string cannotWrite(const std::filesystem::path& path);

private:
    class Buffer;

    const std::filesystem::path m_path;
    std::unique_ptr<Buffer> m_buffer;
    std::unique_ptr<std::ostream> m_stream;
};

/// Removes a regular file that an export has left unfinished.
void removeUnfinished(const std::filesystem::path& path);

/// Sets a stream as exports write it: the classic locale and 17 significant digits.
void prepareExportStream(std::ostream& stream);

} // namespace Yx
