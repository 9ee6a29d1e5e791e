#include "export/ExportFile.h"

#include "storage/Files.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <locale>
#include <vector>

namespace Yx {
namespace {

/// Writes a number in the fewest digits that read back as it: a float, such as a texture coordinate or a vertex that
/// no transform moved, as that float ("0.2" and not "0.20000000298023224", the double that it widens to), any other
/// double as that double ("0.2" and not "0.20000000000000001"). Numbers that the stream is told to write in a width or
/// a field of its own keep the stream's form, as do those that are not finite.
class NumbersInShortestForm : public std::num_put<char> {
protected:
    iter_type do_put(iter_type out, std::ios_base& stream, char fill, double value) const override
    {
        if (!std::isfinite(value) || stream.width() != 0 || (stream.flags() & std::ios_base::floatfield) != 0)
            return std::num_put<char>::do_put(out, stream, fill, value);
        char text[32];
        const char* end = holdsFloat(value) ? std::to_chars(text, text + sizeof text, float(value)).ptr
                                            : std::to_chars(text, text + sizeof text, value).ptr;
        return std::copy(static_cast<const char*>(text), end, out);
    }
};

} // namespace

bool holdsFloat(double value)
{
    return std::isfinite(value) && std::abs(value) <= std::numeric_limits<float>::max() &&
           double(float(value)) == value;
}

/// Keeps what is written until a block is full. `sync` writes nothing: a writer that flushes every line would
/// otherwise make a system call of each.
class ExportFile::Buffer : public std::streambuf {
public:
    static constexpr size_t BlockSize = 1 << 20;

    explicit Buffer(const std::filesystem::path& path) : m_file(path)
    {
        setp(m_block.data(), m_block.data() + m_block.size());
    }

    /// Why the file cannot be written; empty while it can.
    const std::string& failure() const { return m_file.failure(); }

    /// False when the file could not be put in place.
    bool commit() { return writeBlock() && m_file.commit() == Result::Ok; }

    size_t size() const { return m_passedOn + size_t(pptr() - pbase()); }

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

    int sync() override { return m_file ? 0 : -1; }

private:
    bool writeBlock()
    {
        const std::span<const char> block(pbase(), pptr());
        m_passedOn += block.size();
        setp(m_block.data(), m_block.data() + m_block.size());
        return block.empty() ? bool(m_file) : m_file.write(std::as_bytes(block));
    }

    FileReplacement m_file;
    std::vector<char> m_block = std::vector<char>(BlockSize);
    size_t m_passedOn = 0;
};

void prepareExportStream(std::ostream& stream)
{
    constexpr int SignificantDigits = 17;
    stream.imbue(std::locale(std::locale::classic(), new NumbersInShortestForm));
    stream.precision(SignificantDigits);
}

std::string ExportFile::cannotWrite(const std::filesystem::path& path, const std::string& reason)
{
    return Yx::cannotBeWritten(path, reason);
}

ExportFile::ExportFile(std::filesystem::path path) : m_path(std::move(path)), m_buffer(std::make_unique<Buffer>(m_path))
{
    check();
    m_stream = std::make_unique<std::ostream>(m_buffer.get());
    prepareExportStream(*m_stream);
}

// The buffer's file goes without a commit, and the old one stays.
ExportFile::~ExportFile() = default;

size_t ExportFile::size() const
{
    return m_buffer->size();
}

void ExportFile::check() const
{
    if (!m_buffer->failure().empty())
        throwFailure();
}

void ExportFile::finish()
{
    const bool streamed = m_stream->good();
    if (!streamed || !m_buffer->commit())
        throwFailure();
}

void ExportFile::throwFailure() const
{
    const std::string& reason = m_buffer->failure();
    throw ExportError(cannotWrite(m_path, reason.empty() ? "the export stopped short" : reason));
}

} // namespace Yx
