#pragma once

#include <filesystem>
#include <istream>
#include <memory>

namespace Yx {

/// Reads a file that may be compressed with gzip, or not, as one byte stream. A damaged or truncated compressed stream
/// sets the bad bit, as any read failure does: it is not taken for the end of the file. Nor is compressed data that
/// inflates past `InflateBound` of the file's size: its reading fails there. With the bad bit in `exceptions()`, the
/// read throws a `std::runtime_error` whose text says why, as a clause in lower case. One thread.
class ZipIStream : public std::istream {
public:
    explicit ZipIStream(const std::filesystem::path& file);
    ~ZipIStream() override;

    bool isOpen() const;

private:
    class Buffer;
    std::unique_ptr<Buffer> m_buffer;
};

} // namespace Yx
