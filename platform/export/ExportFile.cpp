#include "export/ExportFile.h"

#include <cstring>
#include <fstream>
#include <locale>
#include <vector>

namespace Yx {

/// Keeps what is written until a block is full. `sync` writes nothing: a writer that flushes every line would
/// otherwise make a system call of each.
class ExportFile::Buffer : public std::streambuf {
public:
    static constexpr size_t BlockSize = 1 << 20;

    explicit Buffer(const std::filesystem::path& path) : m_file(path, std::ios::binary | std::ios::trunc)
    {
        setp(m_block.data(), m_block.data() + m_block.size());
    }

    bool isOpen() const { return m_file.is_open() && m_file.good(); }

    /// False when a write has failed.
    bool close()
    {
        writeBlock();
        m_file.close();
        return !m_file.fail() && !m_failed;
    }

protected:
    int_type overflow(int_type character) override
    {
        if (!writeBlock())
            return traits_type::eof();
        if (!traits_type::eq_int_type(character, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(character);
            pbump(1);
        }
        return traits_type::not_eof(character);
    }

    int sync() override { return m_failed ? -1 : 0; }

private:
    bool writeBlock()
    {
        const auto size = std::streamsize(pptr() - pbase());
        if (size > 0 && !m_failed) {
            m_file.write(pbase(), size);
            m_failed = !m_file;
        }
        setp(m_block.data(), m_block.data() + m_block.size());
        return !m_failed;
    }

    std::ofstream m_file;
    std::vector<char> m_block = std::vector<char>(BlockSize);
    bool m_failed = false;
};

/// Only a file that the export made or overwrote goes, never a device that stood in its place.
void removeUnfinished(const std::filesystem::path& path)
{
    std::error_code ignored;
    if (std::filesystem::is_regular_file(path, ignored))
        std::filesystem::remove(path, ignored);
}

void prepareExportStream(std::ostream& stream)
{
    constexpr int SignificantDigits = 17;
    stream.imbue(std::locale::classic());
    stream.precision(SignificantDigits);
}

std::string ExportFile::cannotWrite(const std::filesystem::path& path)
{
    return path.string() + " cannot be written.";
}

ExportFile::ExportFile(std::filesystem::path path) : m_path(std::move(path)), m_buffer(std::make_unique<Buffer>(m_path))
{
    if (!m_buffer->isOpen())
        throw ExportError(cannotWrite(m_path));
    m_stream = std::make_unique<std::ostream>(m_buffer.get());
    prepareExportStream(*m_stream);
}

ExportFile::~ExportFile()
{
    if (!m_buffer)
        return;
    m_buffer->close();
    removeUnfinished(m_path);
}

void ExportFile::finish()
{
    const bool streamed = m_stream->good();
    const bool closed = m_buffer->close();
    m_stream->rdbuf(nullptr);
    m_buffer.reset();
    if (streamed && closed)
        return;
    removeUnfinished(m_path);
    throw ExportError(cannotWrite(m_path));
}

} // namespace Yx
