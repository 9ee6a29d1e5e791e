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

/// A file that an export writes through a stream in the classic locale, with 17 significant digits for a double and
/// the fewest that read back as the same float for a float. It is written as
/// models are saved: into a temporary file beside it, which takes its place when it is finished, so that a failed or
/// abandoned export leaves the file that was there as it was. Only a regular file is replaced. The stream's flushes
/// stay in memory; the bytes go to the disk in large blocks.
class ExportFile {
public:
    /// Throws ExportError.
    explicit ExportFile(std::filesystem::path path);
    ExportFile(const ExportFile&) = delete;
    ~ExportFile();

    std::ostream& stream() { return *m_stream; }
    /// How many bytes have been written into the stream so far.
    size_t size() const;
    /// Throws ExportError once a write has failed, so that a long export can stop early.
    void check() const;
    /// Writes what is left and puts the file in place. Throws ExportError, and the old file stays then.
    void finish();

    /// The sentence for a file that cannot be written, and why.
    static std::string cannotWrite(const std::filesystem::path& path, const std::string& reason);

private:
    class Buffer;

    [[noreturn]] void throwFailure() const;

    const std::filesystem::path m_path;
    std::unique_ptr<Buffer> m_buffer;
    std::unique_ptr<std::ostream> m_stream;
};

/// Sets a stream as exports write it: the classic locale and numbers in the fewest digits that read back as them, a
/// float as that float; 17 significant digits where a writer asks for a width or a fixed or scientific field.
void prepareExportStream(std::ostream& stream);

/// Whether a double is a float exactly, as one widened from a float is.
bool holdsFloat(double value);

} // namespace Yx
