#include "storage/ZipIStream.h"

#include <zlib.h>

#include <array>
#include <stdexcept>

namespace Yx {

class ZipIStream::Buffer : public std::streambuf {
public:
    explicit Buffer(const std::filesystem::path& file) : m_file(gzopen(file.c_str(), "rb")) {}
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
        const int count = gzread(m_file, m_bytes.data(), static_cast<unsigned>(m_bytes.size()));
        int error = Z_OK;
        gzerror(m_file, &error);
        // The stream catches this and sets its bad bit.
        if (count < 0 || (error != Z_OK && error != Z_STREAM_END))
            throw std::runtime_error("The compressed stream is damaged");
        if (count == 0)
            return traits_type::eof();
        setg(m_bytes.data(), m_bytes.data(), m_bytes.data() + count);
        return traits_type::to_int_type(*gptr());
    }

private:
    gzFile m_file;
    std::array<char, 65536> m_bytes{};
};

ZipIStream::ZipIStream(const std::filesystem::path& file)
    : std::istream(nullptr), m_buffer(std::make_unique<Buffer>(file))
{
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
