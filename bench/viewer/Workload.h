#pragma once

#include "Document.h"
#include "points/ScanPointOctDataBase.h"

namespace Yx {
class OffscreenSurface;
}

namespace Bench {

using namespace Kw_1_1;
using Host::Path;

/// What the command line asks to be measured.
struct Workload {
    /// Throws Host::UsageError.
    static Workload parse(std::span<char* const> arguments);
    static const char* helpText();

    std::optional<Path> file; ///< Without one, the sample site.
    uint64_t points = 100'000'000;
    int stations = 0;           ///< 0: the site's own number.
    bool separateScans = false; ///< Otherwise the site's scans form one project cloud.
    Vec2i size{1920, 1080};
    std::optional<Host::Look> look;
    std::optional<Path> pictureFolder;
    bool withPlainFrame = true, help = false;
    bool sharedDepthTest = true; ///< Between separate scans.
    bool suite = false;          ///< The site at several sizes, as one cloud and as scans, compared in one run.

    /// Writes what the surface shows, if pictures are wanted.
    void savePicture(const Yx::OffscreenSurface& surface, const char* name) const;
};

/// The library and one model, with the host's default settings. One at a time in a process.
class Session {
public:
    Session();
    Session(const Session&) = delete;
    ~Session();

    /// Builds the octrees that are not cached.
    void open(const Workload& workload);
    std::set<SmartPtr<Yx::ScanPointOctDataBase>> dataBases() const;

private:
    std::optional<Host::Document> m_document;
};

double secondsFor(const std::function<void()>& work);
double median(std::vector<double> values);
/// Of this process, without its children.
double peakMegabytes();

} // namespace Bench
