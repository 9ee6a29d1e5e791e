/*
 * Turns the command line into a Workload, loads what it names and supplies the helpers for timing,
 * memory and pictures. Workload::parse only checks and records; Session::open then reads the file
 * or makes the sample site from it. A Session has to exist before a view is opened and outlive it,
 * because it sets up the library and the current model and takes them down again.
 * Session::dataBases tells which separate clouds came of it.
 */
#include "Workload.h"

#include "base/Time.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "points/scan/ScanImport.h"
#include "storage/ImageIO.h"
#include "view3d/Library.h"
#include "window/OffscreenSurface.h"

#include <sys/resource.h>

#include <charconv>

namespace Bench {
namespace {

using Host::UsageError;

/// At eye height in the south-east corner, from where nearly all of the room is in view.
constexpr Host::Look InsideTheSite{{6.5, -4.5, 1.7}, {-2, 2, 1}};

// The whole text must be digits. "12x" stops before the end, and "-5" at its first character, as
// an unsigned number takes no sign. Empty text and numbers beyond 64 bits leave count at 0, which
// the lower limit turns away.
uint64_t parseCount(const std::string& option, std::string_view text, uint64_t largest)
{
    uint64_t count = 0;
    if (std::from_chars(text.begin(), text.end(), count).ptr != text.end() || count < 1 || count > largest)
        throw UsageError(option + " takes a number from 1 to " + std::to_string(largest));
    return count;
}

} // namespace

Workload Workload::parse(std::span<char* const> arguments)
{
    Workload workload;
    bool describesSite = false;
    for (Host::Arguments rest(arguments); rest.next();) {
        // Noted apart from the chain below, since these options conflict with a file that may come
        // before or after them.
        describesSite |= rest.name() == "--points" || rest.name() == "--scans" || rest.name() == "--stations";
        // --scans gives both the number of stations and the separation. After "--scans 4
        // --stations 9", the site has 9 stations, still kept apart.
        workload.separateScans |= rest.name() == "--scans";
        if (rest.isFile() && !workload.file)
            workload.file = rest.text();
        else if (rest.name() == "--points")
            workload.points = parseCount(rest.name(), rest.value(), Yx::SampleSiteOptions::MaxPoints);
        else if (rest.name() == "--scans" || rest.name() == "--stations")
            workload.stations = int(parseCount(rest.name(), rest.value(), Yx::SampleSiteOptions::MaxStations));
        else if (rest.text() == "--suite")
            workload.suite = true;
        else if (rest.name() == "--size")
            workload.size = Host::parseSize(rest.value());
        else if (rest.name() == "--look")
            workload.look = Host::parseLook(rest.value());
        else if (rest.name() == "--pictures")
            workload.pictureFolder = rest.value();
        else if (rest.text() == "--no-shared-depth-test")
            workload.sharedDepthTest = false;
        else if (rest.text() == "--no-plain")
            workload.withPlainFrame = false;
        else if (rest.text() == "--help" || rest.text() == "-h")
            workload.help = true;
        else
            throw UsageError(rest.isFile() ? "only one file can be measured" : "unknown option " + rest.text());
    }
    // Checked after the loop, so that the order of the arguments does not matter.
    if (workload.file && (describesSite || workload.suite))
        throw UsageError("--points, --scans, --stations and --suite describe the sample site, not a file");
    // Only the site has a default look. For a file, look stays empty unless --look gave one.
    if (!workload.file && !workload.look)
        workload.look = InsideTheSite;
    return workload;
}

const char* Workload::helpText()
{
    return R"(usage: yx3d-bench [options] [FILE]

Times an off-screen view of a .ptx or .ply file, or of the sample site, and prints one JSON object.

  --points N                points of the sample site (100000000)
  --scans N                 survey the site from N stations, and keep each scan's octree apart
  --stations N              survey the site from N stations into one project cloud
  --suite                   the site from 1, 4, 16 and 64 stations at 20 and 100 million points, as one cloud and
                            as scans, and one cloud of a billion points (--points N instead: of N), compared
  --size WxH                size of the view (1920x1080)
  --look EX,EY,EZ,TX,TY,TZ  eye and target, +z up (inside the site; all of a file)
  --pictures FOLDER         write the first, full, moving and plain frame there
  --no-shared-depth-test    let separate scans hide nothing of each other in their passes
  --no-plain                leave out the plain frame, which needs 16 bytes a point
)";
}

void Workload::savePicture(const Yx::OffscreenSurface& surface, const char* name) const
{
    // Returns before the frame is fetched, so callers need not ask whether pictures are wanted.
    if (!pictureFolder)
        return;
    const Yx::Frame frame = surface.getFrame();
    Yx::Image image(frame.size.x, frame.size.y, Yx::ImageFormat::Color);
    // Turns the picture over, as the frame's rows run the other way from the image's. At a height
    // of 1080, row 0 of the frame goes to row 1079.
    for (int y = 0; y < frame.size.y; ++y)
        std::copy_n(&frame.pixels[size_t(y) * frame.size.x], frame.size.x, image.row(frame.size.y - 1 - y).begin());
    std::filesystem::create_directories(*pictureFolder);
    if (Yx::ImageIO::saveImage(image, *pictureFolder / name) != Result::Ok)
        throw std::runtime_error((*pictureFolder / name).string() + " cannot be written.");
}

Session::Session()
{
    Yx::Models::the()->setAppInterface(make<Yx::AppInterface>());
    Yx3d::attach();
    m_document.emplace(false).model().makeCurrent();
}

Session::~Session()
{
    // Done by hand, because members are destroyed only after this body, and the document would
    // then outlive the library's detach.
    m_document.reset();
    Yx3d::detach();
}

void Session::open(const Workload& workload)
{
    if (workload.file)
        return m_document->open({*workload.file}, [](const String&, double) { return true; });

    Yx::SampleSiteOptions site{.points = workload.points};
    // With 0 stations, the default in SampleSiteOptions stays.
    if (workload.stations > 0)
        site.stations = workload.stations;
    Yx::importSampleSite(m_document->model(), site, {.projectCloud = !workload.separateScans});
}

// Scans that share a project cloud give the same pointer, which the set keeps once: 16 stations in
// one cloud make one entry, 16 separate scans make 16. A scan with neither kind of database adds a
// null, which the check below rejects, as it does an empty model.
std::set<SmartPtr<Yx::ScanPointOctDataBase>> Session::dataBases() const
{
    const Yx::AllocMain lock;
    std::set<SmartPtr<Yx::ScanPointOctDataBase>> found;
    for (const auto& scan : m_document->model().root()->collect<Yx::PtSetObject>())
        found.insert(scan->getProjectDataBase() ? scan->getProjectDataBase() : scan->getOwnDataBase());
    if (found.empty() ||
        !std::ranges::all_of(found, [](const auto& dataBase) { return dataBase && dataBase->isPC2(); }))
        throw std::runtime_error("Only point clouds in chunked octrees can be measured.");
    return found;
}

double secondsFor(const std::function<void()>& work)
{
    const double start = Time::now();
    work();
    return Time::now() - start;
}

// Takes a copy, because nth_element reorders it. There must be at least one value. For an even
// count it gives the upper of the middle two: 3 for 1, 2, 3, 4.
double median(std::vector<double> values)
{
    const auto middle = values.begin() + std::ssize(values) / 2;
    std::ranges::nth_element(values, middle);
    return *middle;
}

double peakMegabytes()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes. It is the highest value so far and never falls, so a
    // phase has to be read before a hungrier one begins.
    return double(usage.ru_maxrss) / 1024;
}

} // namespace Bench
