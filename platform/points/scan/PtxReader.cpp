#include "base/Parallel.h"
#include "points/OctreeCache.h"
#include "points/scan/Ptx.h"

#include <charconv>
#include <climits>
#include <fmt/format.h>
#include <fstream>
#include <optional>

namespace Yx {
namespace {

constexpr size_t LinesPerBlock = 32768;
constexpr size_t LongestLine = 1024;
/// No scanner reaches this far, in metres, and floats would lose millimetres beyond it.
constexpr double FarthestPoint = 8000;

struct FilePlace {
    uint64_t offset = 0;
    uint64_t linesBefore = 0;
};

/// The numbers of one line; those beyond the capacity are checked and dropped.
struct Numbers {
    std::array<double, 7> values{};
    size_t count = 0;

    Vec3d<double> vector() const { return {values[0], values[1], values[2]}; }
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

/// Reads a text file line by line from any place, and knows where it is.
class LineReader {
public:
    explicit LineReader(const std::filesystem::path& file, FilePlace start = {})
        : m_file(file), m_stream(file, std::ios::binary), m_place(start), m_buffer(256 * LongestLine, '\0')
    {
        if (!m_stream.seekg(std::streamoff(start.offset)))
            throw PointDataError(fmt::format("{} cannot be opened.", file.string()));
    }

    const FilePlace& place() const { return m_place; }

    /// The next line that is not empty. It holds until the next call.
    std::optional<std::string_view> next()
    {
        for (;;) {
            if (m_unread.size() <= LongestLine)
                refill();
            if (m_unread.empty())
                return std::nullopt;
            const std::string_view line = m_unread.substr(0, m_unread.find('\n'));
            const size_t used = std::min(line.size() + 1, m_unread.size());
            m_unread.remove_prefix(used);
            m_place.offset += used;
            ++m_place.linesBefore;
            if (line.size() > LongestLine)
                fail("the line is too long");
            if (!std::ranges::all_of(line, isBlank))
                return line;
        }
    }

    std::string_view require()
    {
        const auto line = next();
        if (!line)
            fail("the file ends in the middle of a scan");
        return *line;
    }

    Numbers parse(std::string_view line) const
    {
        Numbers numbers;
        const char* const end = line.data() + line.size();
        for (const char* at = line.data(); (at = std::find_if_not(at, end, isBlank)) != end; ++numbers.count) {
            double value = 0;
            const auto [stop, error] = std::from_chars(at + (*at == '+'), end, value);
            if (error != std::errc() || (stop != end && !isBlank(*stop)))
                fail("a number was expected");
            if (numbers.count < numbers.values.size())
                numbers.values[numbers.count] = value;
            at = stop;
        }
        return numbers;
    }

    [[noreturn]] void fail(std::string_view problem) const
    {
        throw PointDataError(fmt::format("{}, line {}: {}.", m_file.string(), m_place.linesBefore, problem));
    }

private:
    void refill()
    {
        if (m_stream.eof())
            return;
        const size_t kept = m_unread.size();
        std::char_traits<char>::move(m_buffer.data(), m_unread.data(), kept);
        m_stream.read(m_buffer.data() + kept, std::streamsize(m_buffer.size() - kept));
        if (m_stream.bad())
            fail("the file cannot be read");
        m_unread = {m_buffer.data(), kept + size_t(m_stream.gcount())};
    }

    const std::filesystem::path& m_file;
    std::ifstream m_stream;
    FilePlace m_place;
    std::string m_buffer;
    std::string_view m_unread;
};

/// Files mark a ray that met nothing with zeros.
bool isMeasured(const Vec3d<double>& position)
{
    return position != Vec3d<double>() && position.isFinite();
}

/// Rounds into [0, largest]; what is not a number gives 0.
int toRange(double value, int largest)
{
    return value > 0 ? int(std::min(value, double(largest)) + 0.5) : 0;
}

class PtxScan : public ScanSource {
public:
    struct Layout {
        std::filesystem::path file;
        std::string fileIdentity;
        std::vector<FilePlace> blocks;
        Mat4d<double> toScanner; ///< From the numbers in the file.
    };

    PtxScan(ScanHeader header, Layout layout) : ScanSource(std::move(header)), m_layout(std::move(layout)) {}

    void read(const Sink& sink) const override
    {
        if (fileIdentity(m_layout.file) != m_layout.fileIdentity)
            throw PointDataError(fmt::format("{} has changed since it was opened.", m_layout.file.string()));

        parallelFor(m_layout.blocks.size(), [&](size_t block) {
            LineReader lines(m_layout.file, m_layout.blocks[block]);
            const size_t firstCell = block * LinesPerBlock;
            std::vector<ScanPt> cells(std::min(LinesPerBlock, header().numCells() - firstCell));
            for (ScanPt& cell : cells)
                cell = readPoint(lines);
            sink(firstCell, cells);
        });
    }

    std::string identity() const override
    {
        return fmt::format("PTX {} from byte {}", m_layout.fileIdentity, m_layout.blocks.front().offset);
    }

private:
    ScanPt readPoint(LineReader& lines) const
    {
        constexpr size_t WithIntensity = 4, WithColor = 7;
        const Numbers numbers = lines.parse(lines.require());
        if (numbers.count != WithIntensity && numbers.count < WithColor)
            lines.fail("a point needs x, y, z and an intensity, and may have red, green and blue");

        const Vec3f position(m_layout.toScanner.transformPoint(numbers.vector()));
        if (!isMeasured(numbers.vector()) || !position.isFinite())
            return {};
        const auto& [x, y, z, intensity, red, green, blue] = numbers.values;
        if (numbers.count == WithIntensity)
            return ScanPt::withIntensity(position, toRange(intensity * ScanPt::MaxIntensity, ScanPt::MaxIntensity));
        const auto channel = [](double value) { return uint8_t(toRange(value, UINT8_MAX)); };
        return ScanPt::withColor(position, {channel(red), channel(green), channel(blue)});
    }

    Layout m_layout;
};

int parseCount(const LineReader& lines, std::string_view line)
{
    const Numbers numbers = lines.parse(line);
    const double count = numbers.values[0];
    if (numbers.count != 1 || !(count >= 0 && count <= INT_MAX) || count != std::floor(count))
        lines.fail("the number of columns or rows of a scan was expected");
    return int(count);
}

Vec3d<double> readVector(LineReader& lines, size_t numValues)
{
    const Numbers numbers = lines.parse(lines.require());
    if (numbers.count != numValues || !numbers.vector().isFinite())
        lines.fail(fmt::format("{} numbers of the scan's pose were expected", numValues));
    return numbers.vector();
}

/// The nearest rotation, with the same translation. None when the axes do not span space.
std::optional<Mat4d<double>> rigidPart(const Mat4d<double>& matrix)
{
    Vec3d<double> x = matrix.getRow(0), z = x.cross(matrix.getRow(1));
    if (!x.normalize() || !z.normalize() || !z.isFinite() || z.dot(matrix.getRow(2)) == 0)
        return std::nullopt;
    return Mat4d<double>::fromAxes(x, z.cross(x), z, matrix.getTranslation());
}

/// Sets the pose, and returns the matrix that takes the file's numbers to map coordinates.
Mat4d<double> readPose(LineReader& lines, ScanHeader& header)
{
    Mat4d<double> scanner, toMap;
    for (size_t row : {3, 0, 1, 2})
        scanner.setRow(row, readVector(lines, 3));
    for (size_t row : {0, 1, 2, 3})
        toMap.setRow(row, readVector(lines, 4));

    const auto pose = rigidPart(toMap);
    if (!pose)
        lines.fail("the scan's matrix is singular");
    // Points that are stated in map coordinates come with the identity, and only the first lines place the scanner.
    header.pose = toMap.isIdentity() ? rigidPart(scanner).value_or(*pose) : *pose;
    return toMap;
}

/// Passes over a scan's points and notes where its blocks start. Returns the first measured point.
std::optional<Vec3d<double>> indexPoints(LineReader& lines, size_t numCells, std::vector<FilePlace>& blocks,
                                         const std::function<void()>& onBlock)
{
    std::optional<Vec3d<double>> first;
    for (size_t cell = 0; cell < numCells; ++cell) {
        if (cell % LinesPerBlock == 0) {
            blocks.push_back(lines.place());
            onBlock();
        }
        const std::string_view line = lines.require();
        if (!first)
            if (const Vec3d<double> position = lines.parse(line).vector(); isMeasured(position))
                first = position;
    }
    return first;
}

} // namespace

ScanSources openPtx(const std::filesystem::path& file, const PointProgress& progress)
{
    std::error_code error;
    const auto fileSize = std::filesystem::file_size(file, error);
    if (error)
        throw PointDataError(fmt::format("{} cannot be opened: {}.", file.string(), error.message()));
    // The kernel's endless files, such as /proc/kmsg, pass for empty ones; reading them would never return.
    if (fileSize == 0)
        throw PointDataError(fmt::format("{} holds no scan.", file.string()));
    const std::string identity = fileIdentity(file);

    LineReader lines(file);
    const auto onBlock = [&] { reportProgress(progress, double(lines.place().offset) / double(fileSize)); };
    std::vector<std::pair<ScanHeader, PtxScan::Layout>> found;
    while (const auto firstLine = lines.next()) {
        ScanHeader header{file.stem().string(), parseCount(lines, *firstLine), parseCount(lines, lines.require())};
        const Mat4d<double> toMap = readPose(lines, header);
        PtxScan::Layout layout{file, identity};
        if (const auto first = indexPoints(lines, header.numCells(), layout.blocks, onBlock)) {
            // Map coordinates without any pose: an origin among the points at least keeps them exact.
            const Vec3d<double> onMap = toMap.transformPoint(*first);
            if ((onMap - header.pose.getTranslation()).length() > FarthestPoint)
                header.pose.setTranslation({std::floor(onMap.x) - 1, std::floor(onMap.y), std::floor(onMap.z)});
        }
        layout.toScanner = toMap * header.pose.inverted();
        if (header.numCells() > 0)
            found.emplace_back(std::move(header), std::move(layout));
    }
    if (found.empty())
        throw PointDataError(fmt::format("{} holds no scan.", file.string()));

    ScanSources scans;
    for (auto& [header, layout] : found) {
        if (found.size() > 1)
            header.name += fmt::format(" {}", scans.size() + 1);
        scans.push_back(std::make_shared<PtxScan>(std::move(header), std::move(layout)));
    }
    return scans;
}

} // namespace Yx
