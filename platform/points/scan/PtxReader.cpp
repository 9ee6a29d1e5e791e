#include "base/Parallel.h"
#include "geometry/Polar3d.h"
#include "points/OctreeCache.h"
#include "points/scan/Ptx.h"
#include "storage/Files.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <fmt/format.h>
#include <fstream>
#include <optional>
#include <system_error>

namespace Yx {
namespace {

constexpr size_t LinesPerBlock = 32768;
constexpr size_t LongestLine = 1024;
/// No scanner reaches this far, in metres, and floats would lose millimetres beyond it.
constexpr double FarthestPoint = 8000;
/// Why a file without a scan is refused.
constexpr const char* HoldsNoScan = "it holds no scan";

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

std::string_view withoutBlanksAround(std::string_view text)
{
    const auto first = std::ranges::find_if_not(text, isBlank);
    const auto last = std::find_if_not(text.rbegin(), std::make_reverse_iterator(first), isBlank).base();
    return {first, last};
}

/// Reads a text file line by line from any place, and knows where it is.
class LineReader {
public:
    explicit LineReader(const std::filesystem::path& file, FilePlace start = {})
        : m_file(file), m_stream(file, std::ios::binary), m_place(start), m_buffer(256 * LongestLine, '\0')
    {
        if (!m_stream.is_open()) {
            // The stream keeps no reason, but the failed open has just left one.
            throw PointDataError(
                fmt::format("{} cannot be opened: {}.", file.string(), std::system_category().message(errno)));
        }
        if (!m_stream.seekg(std::streamoff(start.offset)))
            fail("the file cannot be read");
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
                fail(Yx::notANumber(std::string_view(at, std::find_if(at, end, isBlank))));
            if (numbers.count < numbers.values.size())
                numbers.values[numbers.count] = value;
            at = stop;
        }
        return numbers;
    }

    [[noreturn]] void fail(std::string_view problem) const
    {
        throw PointDataError(Yx::cannotBeRead(m_file, fmt::format("line {}", m_place.linesBefore), problem));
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

/// 0 for what is too small to tell a direction.
int signOf(double change)
{
    constexpr double Negligible = 1e-9;
    return change > Negligible ? 1 : change < -Negligible ? -1 : 0;
}

/// Which way a grid's lines run, judged from some of its points.
struct GridOrder {
    bool reverseColumns = false; ///< The file's columns turn anticlockwise seen from +z.
    bool reverseRows = false;    ///< The file's rows rise.

    /// The points in the scanner's frame, with their cells.
    static GridOrder judge(const std::vector<std::pair<Vec2i, Vec3d<double>>>& samples)
    {
        // Between two samples of one column the elevation falls with the row; between two of one row the azimuth
        // falls with the column, unless the sweep turns the other way.
        double columnTrend = 0, rowTrend = 0;
        for (size_t i = 1; i < samples.size(); ++i) {
            const auto& [cell, position] = samples[i];
            const auto& [previousCell, previous] = samples[i - 1];
            const auto a = Polar3d<double>::fromCartesian(previous), b = Polar3d<double>::fromCartesian(position);
            if (cell.x == previousCell.x && cell.y != previousCell.y)
                rowTrend += signOf((b.theta - a.theta) * (cell.y - previousCell.y));
            else if (cell.x != previousCell.x)
                columnTrend += signOf(std::remainder(b.phi - a.phi, 2 * std::numbers::pi) * (cell.x - previousCell.x));
        }
        return {columnTrend > 0, rowTrend < 0};
    }

    bool isReversed() const { return reverseColumns || reverseRows; }
};

class PtxScan : public ScanSource {
public:
    struct Layout {
        std::filesystem::path file;
        std::string fileIdentity;
        std::vector<FilePlace> blocks;
        Mat4d<double> toScanner; ///< From the numbers in the file.
        GridOrder order;         ///< How the file's cells are put into the grid's order.
    };

    PtxScan(ScanHeader header, Layout layout) : ScanSource(std::move(header)), m_layout(std::move(layout)) {}

    void read(const Sink& sink) const override
    {
        if (fileIdentity(m_layout.file) != m_layout.fileIdentity)
            throw PointDataError(Yx::cannotBeRead(m_layout.file, "it has changed since it was opened"));

        const auto reordered = [&](size_t firstCell, std::span<const ScanPt> cells) {
            sinkInOrder(sink, firstCell, cells);
        };
        const Sink& into = m_layout.order.isReversed() ? Sink(reordered) : sink;
        parallelFor(m_layout.blocks.size(), [&](size_t block) {
            LineReader lines(m_layout.file, m_layout.blocks[block]);
            const size_t firstCell = block * LinesPerBlock;
            std::vector<ScanPt> cells(std::min(LinesPerBlock, header().numCells() - firstCell));
            for (ScanPt& cell : cells)
                cell = readPoint(lines);
            into(firstCell, cells);
        });
    }

    std::string identity() const override
    {
        return fmt::format("PTX {} from byte {}{}{}", m_layout.fileIdentity, m_layout.blocks.front().offset,
                           m_layout.order.reverseColumns ? ", columns reversed" : "",
                           m_layout.order.reverseRows ? ", rows reversed" : "");
    }

private:
    /// Hands the file's cells on where the grid has them: column by column, each from its top row down.
    void sinkInOrder(const Sink& sink, size_t firstCell, std::span<const ScanPt> cells) const
    {
        const size_t rows = size_t(header().rows), columns = size_t(header().columns);
        std::vector<ScanPt> part;
        while (!cells.empty()) {
            const size_t column = firstCell / rows, row = firstCell % rows, count = std::min(cells.size(), rows - row);
            part.assign(cells.begin(), cells.begin() + std::ptrdiff_t(count));
            size_t targetRow = row;
            if (m_layout.order.reverseRows) {
                std::ranges::reverse(part);
                targetRow = rows - row - count;
            }
            const size_t targetColumn = m_layout.order.reverseColumns ? columns - 1 - column : column;
            sink(targetColumn * rows + targetRow, part);
            cells = cells.subspan(count);
            firstCell += count;
        }
    }

    ScanPt readPoint(LineReader& lines) const
    {
        constexpr size_t WithIntensity = 4, WithColor = 7;
        const std::string_view line = lines.require();
        const Numbers numbers = lines.parse(line);
        if (numbers.count != WithIntensity && numbers.count < WithColor)
            lines.fail(
                fmt::format("{} has {} number{}, where a point needs x, y, z and an intensity, and may have red, "
                            "green and blue",
                            Yx::quotedWord(withoutBlanksAround(line)), numbers.count, numbers.count == 1 ? "" : "s"));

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

bool startsWithANumber(std::string_view line)
{
    const auto first = std::ranges::find_if_not(line, isBlank);
    double value = 0;
    return first != line.end() &&
           std::from_chars(&*first + (*first == '+'), line.data() + line.size(), value).ec == std::errc();
}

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

/// Passes over a scan's points and notes where its blocks start. Returns the first measured point, and adds some
/// measured points, as the file has them, with their cells to `samples`.
std::optional<Vec3d<double>> indexPoints(LineReader& lines, const ScanHeader& header, std::vector<FilePlace>& blocks,
                                         const std::function<void()>& onBlock,
                                         std::vector<std::pair<Vec2i, Vec3d<double>>>& samples)
{
    constexpr size_t SamplesWanted = 4096;
    const size_t numCells = header.numCells(), rows = size_t(std::max(header.rows, 1));
    // A stride that is no multiple of the rows samples every row in the end.
    const size_t stride = std::max<size_t>(numCells / SamplesWanted, 1) | 1;
    std::optional<Vec3d<double>> first;
    for (size_t cell = 0; cell < numCells; ++cell) {
        if (cell % LinesPerBlock == 0) {
            blocks.push_back(lines.place());
            onBlock();
        }
        const std::string_view line = lines.require();
        if (first && cell % stride != 0 && cell % rows != 1)
            continue;
        if (const Vec3d<double> position = lines.parse(line).vector(); isMeasured(position)) {
            if (!first)
                first = position;
            samples.emplace_back(Vec2i(int(cell / rows), int(cell % rows)), position);
        }
    }
    return first;
}

} // namespace

ScanSources openPtx(const std::filesystem::path& file, const PointProgress& progress)
{
    std::error_code error;
    const auto fileSize = std::filesystem::file_size(file, error);
    if (error)
        throw PointDataError(Yx::cannotBeRead(file, error.message()));
    // The kernel's endless files, such as /proc/kmsg, pass for empty ones; reading them would never return.
    if (fileSize == 0)
        throw PointDataError(Yx::cannotBeRead(file, HoldsNoScan));
    const std::string identity = fileIdentity(file);

    LineReader lines(file);
    const auto onBlock = [&] { reportProgress(progress, double(lines.place().offset) / double(fileSize)); };
    std::vector<std::pair<ScanHeader, PtxScan::Layout>> found;
    for (bool startOfFile = true; const auto firstLine = lines.next(); startOfFile = false) {
        // A file that does not start with a count of columns holds something else than scans.
        if (startOfFile && !startsWithANumber(*firstLine))
            lines.fail(Yx::notAFileOf("PTX"));
        ScanHeader header{file.stem().string(), parseCount(lines, *firstLine), parseCount(lines, lines.require())};
        const Mat4d<double> toMap = readPose(lines, header);
        PtxScan::Layout layout{file, identity};
        std::vector<std::pair<Vec2i, Vec3d<double>>> samples;
        if (const auto first = indexPoints(lines, header, layout.blocks, onBlock, samples)) {
            // Map coordinates without any pose: an origin among the points at least keeps them exact.
            const Vec3d<double> onMap = toMap.transformPoint(*first);
            if ((onMap - header.pose.getTranslation()).length() > FarthestPoint)
                header.pose.setTranslation({std::floor(onMap.x) - 1, std::floor(onMap.y), std::floor(onMap.z)});
        }
        layout.toScanner = toMap * header.pose.inverted();
        for (auto& [cell, position] : samples)
            position = layout.toScanner.transformPoint(position);
        layout.order = GridOrder::judge(samples);
        if (header.numCells() > 0)
            found.emplace_back(std::move(header), std::move(layout));
    }
    if (found.empty())
        throw PointDataError(Yx::cannotBeRead(file, HoldsNoScan));

    ScanSources scans;
    for (auto& [header, layout] : found) {
        if (found.size() > 1)
            header.name += fmt::format(" {}", scans.size() + 1);
        scans.push_back(std::make_shared<PtxScan>(std::move(header), std::move(layout)));
    }
    return scans;
}

} // namespace Yx
