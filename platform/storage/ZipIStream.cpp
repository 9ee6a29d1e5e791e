/*
 * Offers a gzip file, or a plain one, as a standard input stream. The buffer has zlib fill it with
 * up to 65536 bytes whenever the reader has used up the last piece. A failed read, or data that
 * inflates past the bound for the file's size, throws inside the buffer and leaves the stream bad.
 */
#include "storage/ZipIStream.h"

#include "storage/InflateBound.h"

#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace Yx {

class ZipIStream::Buffer : public std::streambuf {
public:
    explicit Buffer(const std::filesystem::path& file) : m_file(gzopen(file.c_str(), "rb"))
    {
        std::error_code error;
        const auto size = std::filesystem::file_size(file, error);
        // A size that cannot be read counts as 0, so the bound is then that of an empty file.
        m_compressedSize = error ? 0 : uint64_t(size);
        m_limit = InflateBound::mostUnpackedFrom(m_compressedSize);
    }
    Buffer(const Buffer&) = delete;
    ~Buffer() override
    {
        if (m_file)
            gzclose(m_file);
    }

    bool isOpen() const { return m_file != nullptr; }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        if (!m_file)
            return traits_type::eof();
        // Cleared so that `whyNotRead` does not report an error left by an earlier call.
        errno = 0;
        const int count = gzread(m_file, m_bytes.data(), static_cast<unsigned>(m_bytes.size()));
        int error = Z_OK;
        // Asked even when bytes came back, since zlib can return what it inflated before the data
        // broke off and tell of the break only here.
        gzerror(m_file, &error);
        // The stream catches this and sets its bad bit.
        if (count < 0 || (error != Z_OK && error != Z_STREAM_END))
            throw std::runtime_error(whyNotRead(error));
        if (count == 0)
            return traits_type::eof();
        // A plain file costs what it holds; compressed data could stand for far more.
        if (!gzdirect(m_file) && (m_inflated += uint64_t(count)) > m_limit)
            throw std::runtime_error(tooFar(m_compressedSize));
        setg(m_bytes.data(), m_bytes.data(), m_bytes.data() + count);
        return traits_type::to_int_type(*gptr());
    }

private:
    /// A clause, as the reasons below are: the reader adds where it stopped.
    static std::string tooFar(uint64_t compressedSize)
    {
        std::string clause = InflateBound::refusal("its compressed data", compressedSize);
        if (clause.ends_with('.'))
            clause.pop_back();
        return clause;
    }

    static std::string whyNotRead(int error)
    {
        switch (error) {
        case Z_ERRNO: return std::string("it cannot be read: ") + std::strerror(errno ? errno : EIO);
        case Z_BUF_ERROR: return "its compressed data breaks off";
        case Z_MEM_ERROR: return "there is not enough memory to inflate it";
        default: return "its compressed data is damaged";
        }
    }

    gzFile m_file;
    uint64_t m_compressedSize = 0, m_limit = 0, m_inflated = 0;
    std::array<char, 65536> m_bytes{};
};

ZipIStream::ZipIStream(const std::filesystem::path& file)
    : std::istream(nullptr), m_buffer(std::make_unique<Buffer>(file))
{
    // The base is built before the buffer, so it starts with none. `rdbuf` clears the stream's
    // state, so the fail bit has to be set after it.
    rdbuf(m_buffer.get());
    if (!m_buffer->isOpen())
        setstate(std::ios::failbit);
}

ZipIStream::~ZipIStream() = default;

bool ZipIStream::isOpen() const
{
    return m_buffer->isOpen();
}

} // namespace Yx
