/*
 * Reads the vertices of a PLY file as points, from ASCII or from binary of either byte order, and
 * tells which other records the file holds. The Reader parses the header when it is made; read()
 * then walks the elements in file order with a Cursor, since the place of the vertices follows
 * only from the records before them. nextBlock() cuts runs of whole records one after another, and
 * decode() turns them into points within parallelFor, which passes them to the sink. A finished
 * read keeps its cursor, so that leftOver() can go on from there.
 */
#include "base/Parallel.h"
#include "points/OctreeCache.h"
#include "points/PlyFile.h"
#include "points/ply/PlyHeader.h"
#include "storage/Files.h"

#include <charconv>
#include <fmt/format.h>
#include <mutex>

namespace Yx {

using namespace Ply;

namespace {

/// Also the limit for a single record or line.
constexpr size_t BlockBytes = 1 << 20;
// Bounds the memory of a read: a block holds at most 1 MiB of the file, so the blocks of a round
// hold at most 128 MiB.
constexpr size_t BlocksPerRound = 128;

/// The values that are taken from a vertex.
enum Field { X, Y, Z, Red, Green, Blue, Skipped };
using Values = std::array<double, Skipped + 1>;

// The names stand in the order of Field, so the index of a match is its field, and a name that is
// not found gives the index past the last, which is Skipped. "diffuse_green" becomes "green",
// index 4, Green. A list is skipped whatever its name.
Field fieldOf(const Property& property)
{
    constexpr std::array<std::string_view, Skipped> Names{"x", "y", "z", "red", "green", "blue"};
    std::string_view name = property.name;
    if (name.starts_with("diffuse_"))
        name.remove_prefix(name.find('_') + 1);
    return property.countType ? Skipped : Field(std::ranges::find(Names, name) - Names.begin());
}

/// What brings a colour component of this type to the range of a byte.
double colorFactor(Type type)
{
    if (type == Type::Float || type == Type::Double)
        return 255;
    // The full 16-bit range shrinks to 0 to 255, so 32768 becomes about 127.5; the remaining
    // integer types are taken as they are.
    return type == Type::UInt16 ? 255.0 / 65535 : 1;
}

template <class T>
double load(const char* bytes, bool swap)
{
    // Copied, because a value in a file can lie at an address that is not aligned for T.
    std::array<char, sizeof(T)> copy;
    std::memcpy(copy.data(), bytes, sizeof(T));
    if (swap)
        std::ranges::reverse(copy);
    return std::bit_cast<T>(copy);
}

// Picks the type at run time, as only the header tells it. Each type fits a double without loss,
// 32-bit integers included.
[[gnu::always_inline]] inline double load(Type type, const char* bytes, bool swap)
{
    switch (type) {
    case Type::Int8: return load<int8_t>(bytes, swap);
    case Type::UInt8: return load<uint8_t>(bytes, swap);
    case Type::Int16: return load<int16_t>(bytes, swap);
    case Type::UInt16: return load<uint16_t>(bytes, swap);
    case Type::Int32: return load<int32_t>(bytes, swap);
    case Type::UInt32: return load<uint32_t>(bytes, swap);
    case Type::Float: return load<float>(bytes, swap);
    case Type::Double: break;
    }
    return load<double>(bytes, swap);
}

/// Whole records of one element.
struct Block {
    // Lets decode() read the content later, on its own thread.
    uint64_t offset = 0;
    // Where decode() starts counting lines for its messages.
    uint64_t firstLine = 0;
    // Up to the end of the last whole record. The content may be longer, by the start of a record
    // that the next block reads again.
    size_t bytes = 0;
    size_t records = 0;
    std::string content; ///< Still empty when the block could be measured without reading it.
};

} // namespace

/// One thread cuts the file into blocks of whole records, and many decode them.
class PlySource::Reader {
public:
    // Fails for a header without vertices or without all three coordinates, so the other methods
    // can rely on `vertices` being set and on X, Y and Z each having a property.
    explicit Reader(const std::filesystem::path& path)
        : file(BinaryFile::openForReading(path)), m_header(Header::read(file))
    {
        const auto found = std::ranges::find(m_header.elements, "vertex", &Element::name);
        if (found == m_header.elements.end())
            fail(file, "header", "there are no vertices");
        vertices = &*found;

        // Two properties can give the same field, such as "red" and "diffuse_red". The later one
        // sets the factor here just as it sets the value in decoding, so the two belong together.
        // Skipped properties share the spare last slot.
        for (const Property& property : vertices->properties) {
            m_fields.push_back(fieldOf(property));
            m_colorFactors[m_fields.back()] = colorFactor(property.type);
        }
        const auto has = [this](Field field) { return std::ranges::count(m_fields, field) > 0; };
        if (!has(X) || !has(Y) || !has(Z))
            fail(file, "header", "the vertices lack x, y or z");
        hasColor = has(Red) && has(Green) && has(Blue);
    }

    // Cuts a round of blocks, decodes them in parallel, then cuts the next. The sink is called
    // from within the parallel loop, so it has to bear calls from several threads and blocks out
    // of file order.
    void read(const Sink& sink) const
    {
        Cursor cursor{m_header.bytes, m_header.lines + 1};
        for (const Element* element = m_header.elements.data(); element != vertices; ++element)
            skip(*element, cursor);

        cursor.recordsLeft = vertices->count;
        while (cursor.recordsLeft > 0) {
            std::vector<Block> blocks;
            while (cursor.recordsLeft > 0 && blocks.size() < BlocksPerRound)
                blocks.push_back(nextBlock(*vertices, cursor));
            parallelFor(blocks.size(), [&](size_t index) {
                // Moved into the task, so that the content is freed once its points are delivered
                // and not at the end of the round.
                Block block = std::move(blocks[index]);
                // The share goes by records, not by points, so the shares add up to 1 even where
                // points are dropped: a block of 50000 of 200000 vertices gives 0.25.
                sink(decode(block), double(block.records) / vertices->count);
            });
        }
        noteEndOfVertices(cursor);
    }

    /// What the file holds after the records that its header counts. Walks only what follows the vertices where a
    /// read has come to their end, else the whole file.
    std::string leftOver() const
    {
        const std::optional<Cursor> endOfVertices = this->endOfVertices();
        Cursor cursor = endOfVertices.value_or(Cursor{m_header.bytes, m_header.lines + 1});
        const auto& elements = m_header.elements;
        try {
            // With a noted end the walk begins at the element after the vertices; without one it
            // begins at the first element and passes the vertices like the others.
            for (auto element = endOfVertices ? elements.begin() + (vertices - elements.data()) + 1 : elements.begin();
                 element != elements.end(); ++element)
                skip(*element, cursor);
        } catch (const PointDataError&) {
            // The elements after the vertices are cut short: nothing follows them, and a cloud shows none of them.
            return {};
        }
        return whatFollows(cursor);
    }

    // By reference, since callers tell the vertices from other elements by comparing addresses
    // with `vertices`.
    const std::vector<Element>& elements() const { return m_header.elements; }

    // Must stay declared before m_header, which is read from it, as members are initialised in the
    // order of their declaration.
    const BinaryFile file;
    // Points into m_header.elements, which is const and so keeps its place.
    const Element* vertices = nullptr;
    bool hasColor = false;

private:
    struct Cursor {
        uint64_t offset;
        uint64_t line;
        uint64_t recordsLeft = 0;
    };

    /// Empty where nothing but blanks follows.
    std::string whatFollows(const Cursor& cursor) const
    {
        LeftOver leftOver(m_header.format, cursor.offset, cursor.line);
        if (!isAscii()) {
            // The smaller of the two is subtracted, as an offset beyond the end of the file would
            // make the unsigned difference wrap round.
            leftOver.addBytes(file.size() - std::min(file.size(), cursor.offset));
            return leftOver.told();
        }
        for (uint64_t offset = cursor.offset; offset < file.size();) {
            Block block{offset};
            const size_t available = size_t(std::min<uint64_t>(BlockBytes, file.size() - offset));
            fill(block, available);
            std::string_view text = block.content;
            // A line that goes on into the next block is counted there, but for one longer than a block.
            if (const size_t end = text.rfind('\n'); available < file.size() - offset && end != std::string_view::npos)
                text = text.substr(0, end + 1);
            leftOver.add(text);
            // Moves on only past what was added, so that a line cut by the end of the block is
            // read again in full.
            offset += text.size();
        }
        return leftOver.told();
    }

    /// A read finds the end of the vertices' records on its way, which in an ASCII file only a walk over every line
    /// can, so that the check of what follows them reads no line twice.
    void noteEndOfVertices(const Cursor& cursor) const
    {
        const std::scoped_lock held(m_endLock);
        m_endOfVertices = cursor;
    }

    std::optional<Cursor> endOfVertices() const
    {
        const std::scoped_lock held(m_endLock);
        return m_endOfVertices;
    }

    bool isAscii() const { return m_header.format == Format::Ascii; }
    bool isSwapped() const { return m_header.format == Format::BigEndian; }

    void skip(const Element& element, Cursor& cursor) const
    {
        // Records without properties have no content to walk over, and nextBlock() takes a block
        // without bytes for a failure.
        cursor.recordsLeft = element.properties.empty() ? 0 : element.count;
        while (cursor.recordsLeft > 0)
            nextBlock(element, cursor);
    }

    // Takes as many whole records as fit into BlockBytes and moves the cursor past them. Records
    // of a fixed size are only counted here, which leaves the reading to decode(); lines and
    // records with lists have to be read to find where they end.
    Block nextBlock(const Element& element, Cursor& cursor) const
    {
        Block block{cursor.offset, cursor.line};
        const uint64_t bytesLeft = file.size() - std::min(file.size(), cursor.offset);
        const size_t available = std::min<uint64_t>(BlockBytes, bytesLeft);
        if (const auto size = element.recordSize(); size && !isAscii()) {
            // Three floats and three bytes make records of 15 bytes, of which 69905 fit into a
            // block, 1048575 bytes in all.
            block.records = std::min<uint64_t>(cursor.recordsLeft, available / *size);
            block.bytes = block.records * *size;
        } else {
            fill(block, available);
            isAscii() ? measureLines(block, cursor, available == bytesLeft) : measureRecords(block, cursor, element);
        }

        // Not even one record or blank line fitted. If the file goes on beyond what was looked at,
        // the record exceeds the limit; otherwise the file is at its end. Failing here also keeps
        // the callers' loops from running forever.
        if (block.bytes == 0) {
            fail(file, isAscii() ? "line " + std::to_string(cursor.line) : "byte " + std::to_string(cursor.offset),
                 available < bytesLeft ? "the record is too long"
                                       : "the file ends after " + std::to_string(element.count - cursor.recordsLeft) +
                                             " of " + std::to_string(element.count) + " " + element.name + " records");
        }
        // The line is not moved here, as measureLines() has already done so.
        cursor.offset += block.bytes;
        cursor.recordsLeft -= block.records;
        return block;
    }

    void fill(Block& block, size_t bytes) const
    {
        block.content.resize(bytes);
        file.read(block.offset, std::as_writable_bytes(std::span(block.content)));
    }

    static void measureLines(Block& block, Cursor& cursor, bool endsFile)
    {
        std::string_view text = block.content;
        // Drops the line that the block cuts off. Without any line feed rfind() gives npos, and
        // npos + 1 is 0, so nothing remains and nextBlock() fails. At the end of the file the last
        // line needs no line feed.
        if (!endsFile)
            text = text.substr(0, text.rfind('\n') + 1);
        // Blank lines move the cursor but count as no record. The loop stops right after the last
        // record wanted, so the next element begins at the following line.
        for (; !text.empty() && block.records < cursor.recordsLeft; ++cursor.line) {
            std::string_view line = takeLine(text);
            block.records += !takeWord(line).empty();
        }
        block.bytes = text.data() - block.content.data();
    }

    // Goes property by property, and advances block.bytes only once a whole record has fitted, so
    // a record cut by the end of the block is left to the next one.
    void measureRecords(Block& block, const Cursor& cursor, const Element& element) const
    {
        for (; block.records < cursor.recordsLeft; ++block.records) {
            size_t end = block.bytes;
            for (const Property& property : element.properties) {
                const auto size = measure(property, std::string_view(block.content).substr(end), block.offset + end);
                if (!size)
                    return;
                end += *size;
            }
            block.bytes = end;
        }
    }

    /// Nothing when the value goes on beyond `bytes`.
    std::optional<size_t> measure(const Property& property, std::string_view bytes, uint64_t offset) const
    {
        // Reckoned in double, so that a huge length cannot wrap round before it is compared with
        // what is there. A list with a one-byte length of 3 and Int32 items takes 1 + 3 * 4 = 13
        // bytes.
        double size = sizeOf(property.countType.value_or(property.type));
        if (property.countType && size <= bytes.size()) {
            const double count = load(*property.countType, bytes.data(), isSwapped());
            // Written as a negation so that NaN, which a length of a floating type can be, fails
            // like a negative one.
            if (!(count >= 0))
                fail(file, "byte " + std::to_string(offset), "a list has no valid length");
            size += count * sizeOf(property.type);
        }
        return size <= bytes.size() ? std::optional<size_t>(size) : std::nullopt;
    }

    // May give fewer points than the block has records, as those with a coordinate that is not
    // finite are dropped.
    std::vector<SourcePoint> decode(Block& block) const
    {
        // Only blocks of fixed-size records come here unread.
        if (block.content.empty())
            fill(block, block.bytes);
        std::vector<SourcePoint> points;
        points.reserve(block.records);
        std::string_view rest(block.content.data(), block.bytes);
        // Blank lines advance the number too, so that a message names the line as an editor would
        // show it.
        for (uint64_t line = block.firstLine; !rest.empty(); ++line) {
            Values values{};
            if (!isAscii())
                decodeBinary(rest, values);
            else if (!decodeLine(takeLine(rest), line, values))
                continue;
            if (const Vec3d position(values[X], values[Y], values[Z]); position.isFinite())
                points.push_back(
                    {position, {component(values, Red), component(values, Green), component(values, Blue)}});
        }
        return points;
    }

    // Scales to a byte, clamps and rounds: a float of 0.5 gives 127.5 and so 128. NaN fails the
    // comparison and becomes 0, as does a component that the file lacks.
    uint8_t component(const Values& values, Field field) const
    {
        const double value = values[field] * m_colorFactors[field];
        return value > 0 ? uint8_t(std::min(value, 255.0) + 0.5) : 0;
    }

    void decodeBinary(std::string_view& bytes, Values& values) const
    {
        const Field* field = m_fields.data();
        for (const Property& property : vertices->properties) {
            if (*field != Skipped)
                values[*field] = load(property.type, bytes.data(), isSwapped());
            // The list is known to fit, because measureRecords() measured the same bytes when it
            // cut the block.
            bytes.remove_prefix(property.countType ? *measure(property, bytes, 0) : sizeOf(property.type));
            ++field;
        }
    }

    /// False for a blank line.
    bool decodeLine(std::string_view text, uint64_t line, Values& values) const
    {
        // Looks at a copy, so that the first word is still there for the first property.
        if (std::string_view copy = text; takeWord(copy).empty())
            return false;
        const Field* field = m_fields.data();
        for (const Property& property : vertices->properties) {
            // For a list this value is its length, and that many numbers are then read and thrown
            // away, to reach the next property.
            const double value = values[*field++] = takeNumber(text, line);
            for (double item = 0; property.countType && item < value; ++item)
                takeNumber(text, line);
        }
        return true;
    }

    double takeNumber(std::string_view& text, uint64_t line) const
    {
        std::string_view word = takeWord(text);
        if (word.empty())
            fail(file, "line " + std::to_string(line), "a value is missing");
        // A number that a double cannot hold leaves the value as it is, and so drops its point.
        double value = NAN;
        // from_chars() takes no leading plus, so it is stepped over. A lone "+" then leaves an
        // empty range, which would seem fully read, hence the extra test.
        if (std::from_chars(word.begin() + word.starts_with('+'), word.end(), value).ptr != word.end() || word == "+")
            fail(file, "line " + std::to_string(line), Yx::notANumber(word));
        return value;
    }

    const Header m_header;
    std::vector<Field> m_fields; ///< For each property of a vertex.
    // Indexed by Field; 0 for a colour that no property gives.
    Values m_colorFactors{};
    // Guards m_endOfVertices, which const methods both write and read.
    mutable std::mutex m_endLock;
    mutable std::optional<Cursor> m_endOfVertices;
};

PlySource::PlySource(const std::filesystem::path& path) : m_reader(std::make_unique<Reader>(path)) {}

PlySource::~PlySource() = default;

// The header's count, which can exceed the number of points that read() delivers.
uint64_t PlySource::vertexCount() const
{
    return m_reader->vertices->count;
}

// Joins the other elements that have records, such as "12 faces, 18 edges and 1 material". The
// vertices are told by address, so a second element of the same name would be listed.
std::string PlySource::leftOut() const
{
    std::vector<std::string> parts;
    for (const Element& element : m_reader->elements()) {
        if (&element != m_reader->vertices && element.count > 0)
            parts.push_back(std::to_string(element.count) + " " + element.name + (element.count == 1 ? "" : "s"));
    }
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}

std::string PlySource::leftOver() const
{
    return m_reader->leftOver();
}

// Searches from the back for the last element with records; empty when that is the vertices, or
// when no element has any.
std::string PlySource::lastRecords() const
{
    const auto& elements = m_reader->elements();
    const auto last = std::ranges::find_if(elements.rbegin(), elements.rend(),
                                           [](const Element& element) { return element.count > 0; });
    if (last == elements.rend() || &*last == m_reader->vertices)
        return {};
    return std::to_string(last->count) + " " + last->name + (last->count == 1 ? "" : "s");
}

void PlySource::read(const Sink& sink) const
{
    m_reader->read(sink);
}

std::string PlySource::identity() const
{
    return fileIdentity(m_reader->file.path());
}

bool PlySource::hasColor() const
{
    return m_reader->hasColor;
}

} // namespace Yx
