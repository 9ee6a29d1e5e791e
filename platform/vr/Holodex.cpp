/*
 * Plays a headset from a JSON script: it moves a pose, feeds input to an IVRView and draws the
 * frames in software. init reads and checks the script and stores its settings; runRenderLoop then
 * takes the steps in order and holds the last pose until closeVR is called. Each frame asks the
 * view for its points, panel, annotations and measurements, and goes as a record to PNG files and
 * to the frame sink. The installed script and the sink are shared by all managers behind one
 * mutex, while each manager has its own lock for being closed.
 */
#include "vr/Holodex.h"

#include "base/Log.h"
#include "base/Time.h"
#include "vr/SoftwareFrame.h"

#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <json/json.h>
#include <limits>
#include <locale>
#include <mutex>
#include <numbers>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace VR {
namespace {

/// How long the headset waits for both measured points to be refined, in frames.
constexpr int RefinementFrames = 300;

// Shared by all managers, so every access takes the mutex. hasInstalled tells an installed "no
// headset", where installed is empty, from nothing having been installed, where the environment
// variable decides.
struct Settings {
    std::mutex mutex;
    std::optional<std::string> installed;
    bool hasInstalled = false;
    VRManager::FrameSink sink;

    static Settings& the()
    {
        static Settings settings;
        return settings;
    }
};

// A missing key reads as a JSON null, which is no array, so optional vectors take the fallback
// here without a test by the caller.
Vec3f vectorOf(const Json::Value& value, const Vec3f& fallback)
{
    if (!value.isArray() || value.size() != 3)
        return fallback;
    return {value[0].asFloat(), value[1].asFloat(), value[2].asFloat()};
}

/// A number without a fraction, of any size: whether it also fits is for its bounds to say.
bool isWhole(const Json::Value& value)
{
    // Compares as double, so 3 and 3.0 both pass and 2.5, which truncates to 2, does not.
    return value.isNumeric() && std::trunc(value.asDouble()) == value.asDouble();
}

bool isVector(const Json::Value& value, unsigned size, bool whole = false)
{
    if (!value.isArray() || value.size() != size)
        return false;
    for (const Json::Value& item : value) {
        if (whole ? !isWhole(item) : !item.isNumeric())
            return false;
    }
    return true;
}

/// Where a value of the script does not have the kind that its key asks for; nothing when all do.
std::optional<std::string> misfitIn(const Json::Value& script)
{
    using Check = bool (*)(const Json::Value&);
    // A key that is absent passes, which makes every key optional; a key that is present must fit.
    // The answer is the path of the first misfit, such as "steps[2].pose.up", put together from
    // the prefix in `at` and the key.
    const auto misfit = [](const Json::Value& object, std::initializer_list<std::pair<const char*, Check>> keys,
                           const std::string& at) -> std::optional<std::string> {
        for (const auto& [key, fits] : keys) {
            if (object.isMember(key) && !fits(object[key]))
                return at + key;
        }
        return {};
    };
    const Check whole = isWhole;
    const Check number = [](const Json::Value& v) { return v.isNumeric(); };
    const Check text = [](const Json::Value& v) { return v.isString(); };
    const Check flag = [](const Json::Value& v) { return v.isBool(); };
    const Check vector = [](const Json::Value& v) { return isVector(v, 3); };
    const Check pixel = [](const Json::Value& v) { return isVector(v, 2, true); };
    const Check object = [](const Json::Value& v) { return v.isObject(); };
    const Check list = [](const Json::Value& v) { return v.isArray(); };
    const Check pair = [](const Json::Value& v) { return v.isArray() && v.size() == 2; };

    if (auto found = misfit(script,
                            {{"init", whole},
                             {"device", whole},
                             {"eye", pixel},
                             {"fieldOfView", number},
                             {"near", number},
                             {"far", number},
                             {"rate", number},
                             {"frames", text},
                             {"steps", list}},
                            ""))
        return found;
    // Reading a missing key of a const object gives a null value, whose size is 0, so a script
    // without steps skips the loop. The same holds for "pose" and "measure" below.
    const Json::Value& steps = script["steps"];
    for (Json::ArrayIndex i = 0; i < steps.size(); ++i) {
        const std::string at = "steps[" + std::to_string(i) + "]";
        const Json::Value& step = steps[i];
        if (!step.isObject())
            return at;
        if (auto found = misfit(step,
                                {{"pose", object},
                                 {"frames", whole},
                                 {"move", pixel},
                                 {"click", pixel},
                                 {"measure", pair},
                                 {"select", text},
                                 {"walk", flag},
                                 {"pointSize", whole},
                                 {"meshes", flag},
                                 {"load", text}},
                                at + "."))
            return found;
        if (auto found =
                misfit(step["pose"], {{"position", vector}, {"direction", vector}, {"up", vector}}, at + ".pose."))
            return found;
        for (Json::ArrayIndex hit = 0; hit < step["measure"].size(); ++hit) {
            const Json::Value& one = step["measure"][hit];
            const std::string where = at + ".measure[" + std::to_string(hit) + "]";
            // The list's length was checked above as a pair, but not what it holds, and looking up
            // keys in something that is no object would throw.
            if (!one.isObject())
                return where;
            if (auto found = misfit(one, {{"point", vector}, {"radius", number}, {"hit", whole}}, where + "."))
                return found;
        }
    }
    return {};
}

/// What a number of the script may be. Beyond these a frame would take minutes to draw, or a pose not be finite.
struct Bounds {
    double least, most;

    bool hold(const Json::Value& value) const
    {
        // A list holds when each of its items does, so one pair of bounds serves for a number, a
        // pixel and a vector alike.
        if (!value.isArray())
            return value.asDouble() >= least && value.asDouble() <= most;
        for (const Json::Value& item : value) {
            if (!hold(item))
                return false;
        }
        return true;
    }
    std::string text() const
    {
        std::ostringstream out;
        // The classic locale keeps digit grouping and decimal commas out of the message. Ten
        // digits are enough for the limits of int: with the default six, 2147483647 would read
        // 2.14748e+09.
        out.imbue(std::locale::classic());
        out << std::setprecision(10) << "from " << least << " to " << most;
        return out.str();
    }
};

// EyePixels also keeps the image size within the 16-bit resolution that drawFrame passes on, and
// Code is the whole range of int, so that asInt on a checked value does not throw.
constexpr Bounds EyePixels{1, 4096}, FieldOfView{1, 179}, FrameRate{1, 1000}, PoseFrames{0, 10'000}, PointSize{1, 16},
    Coordinates{-1e6, 1e6}, HitRadius{0, 1e3}, HitKind{1, 2}, Depth{1e-3, 1e7},
    Code{std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};

/// Where a number of the script, of the right kind already, lies outside its bounds, and what they are.
std::optional<std::string> excessIn(const Json::Value& script)
{
    // Has the same shape as the check of kinds, and relies on that one having passed: hold turns
    // values into doubles, which throws for a text that stands where a number belongs.
    const auto excess = [](const Json::Value& object, std::initializer_list<std::pair<const char*, Bounds>> keys,
                           const std::string& at) -> std::optional<std::string> {
        for (const auto& [key, bounds] : keys) {
            if (object.isMember(key) && !bounds.hold(object[key]))
                return at + key + ", which may be " + bounds.text();
        }
        return {};
    };
    if (auto found = excess(script,
                            {{"init", Code},
                             {"device", Code},
                             {"eye", EyePixels},
                             {"fieldOfView", FieldOfView},
                             {"near", Depth},
                             {"far", Depth},
                             {"rate", FrameRate}},
                            ""))
        return found;
    // The defaults must match those of Impl's depth range, since a script may give one end alone.
    // With "near" at 2000 and no "far", 2000 is compared with 1000 and the script is refused.
    if (script.get("near", 0.02).asDouble() >= script.get("far", 1000).asDouble())
        return std::string("near, which must be less than far");
    const Json::Value& steps = script["steps"];
    for (Json::ArrayIndex i = 0; i < steps.size(); ++i) {
        const std::string at = "steps[" + std::to_string(i) + "]";
        const Json::Value& step = steps[i];
        if (auto found = excess(
                step, {{"frames", PoseFrames}, {"pointSize", PointSize}, {"move", Coordinates}, {"click", Coordinates}},
                at + "."))
            return found;
        if (auto found =
                excess(step["pose"], {{"position", Coordinates}, {"direction", Coordinates}, {"up", Coordinates}},
                       at + ".pose."))
            return found;
        for (Json::ArrayIndex hit = 0; hit < step["measure"].size(); ++hit) {
            const std::string where = at + ".measure[" + std::to_string(hit) + "].";
            if (auto found = excess(step["measure"][hit],
                                    {{"point", Coordinates}, {"radius", HitRadius}, {"hit", HitKind}}, where))
                return found;
        }
    }
    return {};
}

/// How deep arrays and objects of a script may nest. A script needs four levels; the JSON reader gives up far
/// deeper, without saying where.
constexpr int NestingLimit = 100;

/// Where the script's arrays and objects first nest deeper than the limit, as the JSON reader gives places;
/// nothing when they do not.
std::optional<std::string> tooDeepIn(std::string_view text)
{
    // Counts brackets without parsing, in one pass and without recursion, so the depth of the text
    // costs no stack. Other malformed text, such as unbalanced brackets, is left for the JSON
    // reader to report.
    int depth = 0, line = 1;
    size_t lineStart = 0;
    bool inText = false, escaped = false;
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\n') {
            ++line;
            lineStart = at + 1;
        } else if (inText) {
            // The quote is judged by the old `escaped` before the next line renews it. In "a\"["
            // the backslash sets the flag, the quote after it does not end the text, and the
            // bracket is not counted. After two backslashes the flag is off again, so a quote then
            // does end it.
            inText = escaped || c != '"';
            escaped = !escaped && c == '\\';
        } else if (c == '"') {
            inText = true;
        } else if (c == '[' || c == '{') {
            // The hundredth level passes and the one after it is reported. Lines and columns count
            // from 1, hence the + 1.
            if (++depth > NestingLimit)
                return "Line " + std::to_string(line) + ", Column " + std::to_string(at - lineStart + 1) +
                       ": arrays and objects nest deeper than " + std::to_string(NestingLimit) + " levels";
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return {};
}

/// The JSON reader's report, which gives each error as "* place" and then indented lines, in one line: the errors
/// apart by "; ", the lines of one by ": ".
std::string oneLine(const std::string& report)
{
    std::string line;
    std::istringstream lines(report);
    for (std::string part; std::getline(lines, part);) {
        const size_t start = part.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        const bool nextError = part.compare(start, 2, "* ") == 0;
        if (!line.empty())
            line += nextError ? "; " : ": ";
        line += part.substr(nextError ? start + 2 : start);
    }
    return line;
}

/// Why the frames cannot go into `folder`, which is made when missing; nothing when they can.
std::optional<std::string> framesFolderFault(const std::filesystem::path& folder)
{
    std::error_code error;
    if (std::filesystem::exists(folder, error) && !std::filesystem::is_directory(folder, error))
        return "is not a folder";
    // create_directories also returns false when the folder exists already, so the error code has
    // to be looked at too.
    if (!std::filesystem::create_directories(folder, error) && error)
        return "cannot be made: " + error.message();
    // Making a file in a folder takes both permissions, to write to the folder and to pass through
    // it. Testing here lets init refuse the script instead of the first frame failing.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "cannot be written: " + std::generic_category().message(errno);
    return {};
}

/// The script's text, or nothing when no headset is there. A script that is named but cannot be read leaves the
/// reason in `unreadable`.
std::optional<std::string> scriptText(std::string& unreadable)
{
    {
        Settings& settings = Settings::the();
        const std::scoped_lock lock(settings.mutex);
        // An installed script wins over the environment, even when it is empty and so stands for
        // no headset. The lock ends with this block and is not held while a file is read.
        if (settings.hasInstalled)
            return settings.installed;
    }
    const char* file = std::getenv("YX3D_VR_HEADSET");
    if (!file || !*file)
        return {};
    std::ifstream in(file);
    // Saved at once, because the calls that follow may change errno before the reason is put
    // together.
    const int failure = errno;
    std::error_code ignored;
    // A folder can open as a stream without having text to give, so a good stream alone is not
    // enough.
    if (!in || !std::filesystem::is_regular_file(file, ignored)) {
        const std::string reason = in ? "it is not a regular file" : std::generic_category().message(failure);
        unreadable = std::string("The headset script ") + file + " cannot be read: " + reason + ".";
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// Builds right-handed axes with the camera looking against `back`. Direction (0,1,0) with up
// (0,0,1) gives back (0,-1,0), right (1,0,0) and trueUp (0,0,1). The given up may lean, as trueUp
// is computed anew from the other two axes, but it must not be parallel to direction, or their
// cross product has no length.
Mat4f Pose::cameraMatrix() const
{
    const Vec3f back = -direction.normalized();
    const Vec3f right = direction.cross(up).normalized();
    const Vec3f trueUp = back.cross(right);
    return Mat4f::fromAxes(right, trueUp, back, position);
}

// The state of one headset. The mutex guards `closed` alone; the other fields are used by init and
// the render loop without a lock, so those two must not run at the same time.
struct VRManager::Impl {
    Vec3f start;
    // Not owned: the view has to outlive the render loop, which calls it for each frame and step.
    IVRView* view;

    Json::Value steps{Json::arrayValue};
    std::string refusal;
    int width = 320, height = 240;
    float fieldOfView = 90, rate = 30;
    /// The eyes' depth range, within which the view finds their points.
    float nearDistance = 0.02f, farDistance = 1000.f;
    std::filesystem::path framesFolder;
    /// Set once the frame that ends the script is written, or a frame could not be: then no more are written.
    bool framesEnded = false;
    Vec3f topColor, bottomColor;

    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;

    // Carries over from step to step, so a later step starts from where the last one, or a fly-to
    // of the view, left it.
    Pose pose;
    std::vector<Mesh> meshes;
    std::vector<unsigned char> panel;
    int panelWidth = 0, panelHeight = 0;
    // Kept whole, since a screenshot is taken from the last frame and its pose rather than drawn
    // anew.
    FrameRecord last;
    int frameIndex = 0;
    // In steady-clock nanoseconds. Starting at 0 lets the first frame through without a wait.
    int64_t nextFrameTime = 0;

    bool isClosed()
    {
        const std::scoped_lock lock(mutex);
        return closed;
    }

    void waitForFrameTime()
    {
        // At a rate of 30 this is 33,333,333 ns.
        const auto frameTime = int64_t(1e9 / std::max(1.f, rate));
        if (Kw_1_1::SteadyClock::isManual()) {
            // With a manual clock the headset itself moves time on by one frame, so a script runs
            // without real waiting and its frames lie evenly apart.
            Kw_1_1::SteadyClock::advance(frameTime);
            return;
        }
        const int64_t now = Kw_1_1::SteadyClock::nanoseconds();
        if (nextFrameTime > now) {
            std::unique_lock lock(mutex);
            // Waits on the condition rather than sleeping, so that closeVR ends the wait at once.
            // The lambda also guards against spurious wake-ups.
            changed.wait_for(lock, std::chrono::nanoseconds(nextFrameTime - now), [&] { return closed; });
        }
        // Counting from the later of the two keeps the pace and lets a late frame drop its delay.
        // With a frame time of 33 ms, a frame due at 100 ms but reached at 150 ms puts the next at
        // 183 ms, not at 133 ms, so no burst of frames follows.
        nextFrameTime = std::max(now, nextFrameTime) + frameTime;
    }

    // Draws and delivers one frame. The order matters: a fly-to changes the pose before the camera
    // matrix is made from it, and the view has that matrix before its points are searched, so all
    // parts of the frame show the same place.
    void drawFrame(bool scriptDone)
    {
        waitForFrameTime();
        Vec3f flyTo, vector;
        float value = 0;
        if (view->getNewFlyToPoint(flyTo, value, vector))
            pose.position = flyTo;
        const Mat4f camera = pose.cameraMatrix();
        view->setCameraMatrixWorldSpace(camera);

        std::vector<Point3dRGBA> points;
        const std::array<unsigned short, 2> resolution{uint16_t(width), uint16_t(height)};
        // The field of view is kept in degrees and passed on in radians, so 90 goes out as about
        // 1.571.
        view->pointSearch(fieldOfView * std::numbers::pi_v<float> / 180, resolution.data(), nearDistance, farDistance,
                          Vec3d<double>(pose.position), Vec3d<double>(camera.getRow(1)),
                          Vec3d<double>(camera.getRow(2)), points);
        std::vector<unsigned char> image;
        int imageWidth = 0, imageHeight = 0;
        // When the view has no image to give, the panel of an earlier frame stays and is drawn
        // again.
        if (view->getUiImage(image, imageWidth, imageHeight))
            panel = std::move(image), panelWidth = imageWidth, panelHeight = imageHeight;

        FrameRecord record;
        record.index = ++frameIndex;
        record.pose = pose;
        record.pointCount = points.size();
        for (const AnnotationData& annotation : view->getAnnotationsForScene())
            record.annotationIds.push_back(annotation.id);
        for (const MeasurementData& measurement : view->getMeasurementsForScene()) {
            record.measurementIds.push_back(measurement.id);
            // A measurement with fewer than two points adds its id but no length, so the two lists
            // of the record can differ in size and must not be matched by index.
            if (measurement.points.size() >= 2)
                record.segmentLengths.push_back(
                    view->convertToUserLength((measurement.points[1] - measurement.points[0]).length()));
        }

        SoftwareFrame frame(width, height, fieldOfView);
        frame.fillGradient(topColor, bottomColor);
        frame.drawPoints(points, view->getPointSize());
        if (view->getMeshesVisibility()) {
            for (const Mesh& mesh : meshes)
                frame.drawMesh(mesh, camera);
        }
        record.panelShown = panelWidth > 0;
        frame.drawPanel(panel, panelWidth, panelHeight, height / 2);
        record.width = width, record.height = height;
        record.rgba = frame.rgba();
        record.scriptDone = scriptDone;
        // Delivered before the record is moved into `last`, as the move empties it.
        deliver(record);
        last = std::move(record);
    }

    // Writes the frame to the folder, if there is one, and then hands it to the sink. The sink
    // gets every frame, also those after the files have ended.
    void deliver(const FrameRecord& record)
    {
        if (!framesFolder.empty() && !framesEnded) {
            // This matrix only refers to the record's pixels, which is why the const is cast away;
            // nothing writes through it. The conversion goes into a second matrix because OpenCV
            // writes images in BGRA order.
            cv::Mat rgba(record.height, record.width, CV_8UC4, const_cast<unsigned char*>(record.rgba.data()));
            cv::Mat bgra;
            cv::cvtColor(rgba, bgra, cv::COLOR_RGBA2BGRA);
            char name[32];
            std::snprintf(name, sizeof name, "frame-%04d.png", record.index);
            // The last pose holds until the headset is closed: its frames would be copies of the last one.
            framesEnded = record.scriptDone;
            if (!cv::imwrite((framesFolder / name).string(), bgra)) {
                Kw_1_1::log(Kw_1_1::LogLevel::Error, "A headset frame cannot be written to " + framesFolder.string() +
                                                         "; no more frames are written");
                framesEnded = true;
            }
        }
        VRManager::FrameSink sink;
        {
            Settings& settings = Settings::the();
            const std::scoped_lock lock(settings.mutex);
            // Copied so that the sink runs outside the lock. A sink that itself called
            // setFrameSink or installScript would otherwise block on the mutex that its own thread
            // holds.
            sink = settings.sink;
        }
        if (sink)
            sink(record);
    }

    // Takes a measurement as a user would, by a first and a second hit, and then draws frames
    // until the view has refined both points, the wait runs out or the headset is closed.
    void measure(const Json::Value& hits)
    {
        const auto hit = [&](int index, auto call) {
            // A hit may leave out its radius, which then reads as 0, or its kind, which then is 1.
            const Json::Value& one = hits[index];
            (view->*call)(vectorOf(one["point"], {}), one["radius"].asFloat(), Renderable(one.get("hit", 1).asInt()));
        };
        if (!hits.isArray() || hits.size() != 2)
            return;
        hit(0, &IVRView::onMeasurementStarted);
        hit(1, &IVRView::onMeasurementTaken);
        // At the default rate of 30, the limit of 300 frames makes ten seconds.
        for (int frame = 0; frame < RefinementFrames && !view->areBothPointsRefined() && !isClosed(); ++frame)
            drawFrame(false);
        if (!view->areBothPointsRefined()) {
            Kw_1_1::log(Kw_1_1::LogLevel::Warning, "The headset's measurement was not refined in time");
            // Given up, so that the next measurement counts from none.
            view->resetPointRefinement();
            return;
        }
        // Saved while the refined points still stand; the reset then clears the way for the next
        // measurement.
        view->saveCurrentMeasurement();
        view->resetPointRefinement();
    }

    void loadMesh(const std::string& path)
    {
        std::vector<float> positions;
        std::vector<unsigned char> colors;
        Mesh mesh;
        if (!view->loadMeshFromFile(Kw_1_1::String(path), positions, colors, mesh.indices)) {
            Kw_1_1::log(Kw_1_1::LogLevel::Warning, "The headset could not load the mesh " + path);
            return;
        }
        // The view gives flat lists with three numbers to a vertex or a color. An incomplete
        // triple at the end is dropped: seven numbers give two vertices, as i = 6 would need an
        // index of 8.
        for (size_t i = 0; i + 2 < positions.size(); i += 3)
            mesh.vertices.push_back({positions[i], positions[i + 1], positions[i + 2]});
        for (size_t i = 0; i + 2 < colors.size(); i += 3)
            mesh.colors.push_back({colors[i], colors[i + 1], colors[i + 2]});
        meshes.push_back(std::move(mesh));
    }

    /// Returns false when the script closed the headset.
    bool runStep(const Json::Value& step)
    {
        // The first key that matches in this chain decides, so a step does one thing: a step with
        // both "pose" and "click" moves the pose and does not click.
        if (step.isMember("pose")) {
            const Json::Value& pose = step["pose"];
            // The position counts from the start position, not from the last pose: with a start of
            // (1,2,0), a position of (0,0,1.7) leads to (1,2,1.7). Direction and up, when left
            // out, stay as they were.
            this->pose.position = start + vectorOf(pose["position"], {});
            this->pose.direction = vectorOf(pose["direction"], this->pose.direction);
            this->pose.up = vectorOf(pose["up"], this->pose.up);
            // One frame unless the step says otherwise. With 0 frames the pose changes and the
            // next frame drawn, by whichever step, shows it.
            for (int i = 0; i < step.get("frames", 1).asInt() && !isClosed(); ++i)
                drawFrame(false);
        } else if (step.isMember("move") || step.isMember("click")) {
            const bool click = step.isMember("click");
            const Json::Value& at = step[click ? "click" : "move"];
            if (click)
                view->onUIMouseClick(at[0].asInt(), at[1].asInt(), true);
            else
                view->onUIMouseMove(at[0].asInt(), at[1].asInt(), false);
        } else if (step.isMember("measure")) {
            measure(step["measure"]);
        } else if (step.isMember("select")) {
            view->onObjectClicked(Kw_1_1::String(step["select"].asString()));
        } else if (step.isMember("screenshot")) {
            screenshot();
        } else if (step.isMember("walk")) {
            view->setWalkMode(step["walk"].asBool());
        } else if (step.isMember("pointSize")) {
            view->setPointSize(step["pointSize"].asInt());
        } else if (step.isMember("meshes")) {
            view->setMeshesVisibility(step["meshes"].asBool());
        } else if (step.isMember("load")) {
            loadMesh(step["load"].asString());
        } else if (step.isMember("close")) {
            view->onClose();
            return false;
        } else {
            Kw_1_1::log(Kw_1_1::LogLevel::Warning, "The headset script has a step that it does not know");
        }
        return true;
    }

    // Hands the view the last frame that was drawn, together with the pose of that frame. The
    // current pose would not do, as a step with 0 frames may have changed it since.
    void screenshot()
    {
        // Before the first frame there is no picture, so one is drawn, which also counts as a
        // frame of the run.
        if (last.rgba.empty())
            drawFrame(false);
        // The runtime hands pictures over as OpenGL reads them, from the bottom row up.
        std::vector<unsigned char> rows(last.rgba.size());
        const size_t rowBytes = size_t(last.width) * 4;
        // Row 0 of the result comes from the last row: with a height of 240, from row 239.
        for (int y = 0; y < last.height; ++y)
            std::copy_n(last.rgba.data() + (last.height - 1 - y) * rowBytes, rowBytes, rows.data() + y * rowBytes);
        view->takeScreenshot(rows, last.width, last.height, last.pose.cameraMatrix());
    }
};

VRManager::VRManager(const Vec3f& startPosition, IVRView* view) : m_impl(std::make_unique<Impl>())
{
    m_impl->start = startPosition;
    m_impl->view = view;
    m_impl->pose.position = startPosition;
}

// Defined here, where Impl is a complete type, because the unique_ptr needs that to delete it.
VRManager::~VRManager() = default;

// Goes through all reasons to refuse before it changes the settings or the view, so a refused
// script leaves both as they were. The checks build on each other: nesting before parsing, parsing
// before kinds, and kinds before bounds. A frames folder that was missing is made along the way.
VRGlobals::ErrorCodes VRManager::init(int /*flag*/, const Vec3f& topColor, const Vec3f& bottomColor,
                                      const std::string& /*text*/)
{
    m_impl->refusal.clear();
    std::string unreadable;
    const auto text = scriptText(unreadable);
    // A script that is named but unreadable is a failure with a reason, whereas no script at all
    // means that no headset is there.
    if (!unreadable.empty())
        return refuse(unreadable);
    if (!text)
        return VRGlobals::NoHeadset;
    constexpr std::string_view NoObject = "The headset script is not a JSON object";
    if (const auto tooDeep = tooDeepIn(*text))
        return refuse(std::string(NoObject).append(": ").append(*tooDeep));
    Json::Value script;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    bool parsed = false;
    // The reader reports most errors through `errors` but can also throw, so both ways are brought
    // to the same refusal.
    try {
        parsed = reader->parse(text->data(), text->data() + text->size(), &script, &errors);
    } catch (const Json::Exception& failure) {
        errors = failure.what();
    }
    if (!parsed || !script.isObject())
        return refuse(std::string(NoObject) + (errors.empty() ? "" : ": " + oneLine(errors)));
    if (const auto misfit = misfitIn(script))
        return refuse("The headset script has a value of the wrong kind at " + *misfit);
    if (const auto excess = excessIn(script))
        return refuse("The headset script has a value out of bounds at " + *excess);
    const std::filesystem::path framesFolder = script.get("frames", "").asString();
    if (!framesFolder.empty()) {
        if (const auto fault = framesFolderFault(framesFolder))
            return refuse("The headset script's frames folder " + framesFolder.string() + " " + *fault);
    }
    Impl& impl = *m_impl;
    if (script.isMember("device"))
        impl.view->setVRDeviceType(IVRView::VRDeviceType(script["device"].asInt()));
    if (script["eye"].isArray() && script["eye"].size() == 2) {
        impl.width = script["eye"][0].asInt();
        impl.height = script["eye"][1].asInt();
    }
    impl.fieldOfView = script.get("fieldOfView", 90).asFloat();
    impl.rate = script.get("rate", 30).asFloat();
    // The defaults are the current values, so a script that leaves a key out changes nothing.
    impl.nearDistance = script.get("near", impl.nearDistance).asFloat();
    impl.farDistance = script.get("far", impl.farDistance).asFloat();
    impl.framesFolder = framesFolder;
    impl.steps = script["steps"].isArray() ? script["steps"] : Json::Value(Json::arrayValue);
    impl.topColor = topColor;
    impl.bottomColor = bottomColor;
    // The script chooses the result, 0 when it does not say, so it can also play a headset that
    // fails to start. The settings above are stored either way.
    return VRGlobals::ErrorCodes(script.get("init", 0).asInt());
}

const std::string& VRManager::refusal() const
{
    return m_impl->refusal;
}

VRGlobals::ErrorCodes VRManager::refuse(std::string why)
{
    // Logged before the move, which empties `why`. Returning the code lets init log, remember and
    // leave in one statement.
    Kw_1_1::log(Kw_1_1::LogLevel::Error, why);
    m_impl->refusal = std::move(why);
    return VRGlobals::Failed;
}

// Blocks its caller until closeVR is called or a step closes the headset. A manager that was
// closed before returns at once, without asking the view for meshes.
VRGlobals::ErrorCodes VRManager::runRenderLoop()
{
    Impl& impl = *m_impl;
    if (impl.isClosed())
        return VRGlobals::Ok;
    impl.view->buildMeshes(impl.meshes);
    for (const Json::Value& step : impl.steps) {
        // Being closed is tested between steps too, since steps that draw no frames would
        // otherwise run on to the end.
        if (impl.isClosed() || !impl.runStep(step))
            return VRGlobals::Ok;
    }
    // The last pose holds. A stopped clock brings no further frame time, so then the headset only waits.
    if (!impl.isClosed())
        impl.drawFrame(true);
    while (!impl.isClosed()) {
        if (Kw_1_1::SteadyClock::isManual()) {
            std::unique_lock lock(impl.mutex);
            // The predicate is tested before the wait begins, so a close that came just before is
            // not missed.
            impl.changed.wait(lock, [&] { return impl.closed; });
        } else {
            impl.drawFrame(true);
        }
    }
    return VRGlobals::Ok;
}

// May be called from another thread than the one in the render loop. The flag is set under the
// lock so that the loop cannot test it, miss the change and then sleep through the notification.
// Nothing sets it back, so a closed manager stays closed.
VRGlobals::ErrorCodes VRManager::closeVR()
{
    {
        const std::scoped_lock lock(m_impl->mutex);
        m_impl->closed = true;
    }
    m_impl->changed.notify_all();
    return VRGlobals::Ok;
}

// Passing no script installs "no headset", which is not the same as undoing an installation: from
// here on the environment variable is no longer read.
void VRManager::installScript(std::optional<std::string> json)
{
    Settings& settings = Settings::the();
    const std::scoped_lock lock(settings.mutex);
    settings.installed = std::move(json);
    settings.hasInstalled = true;
}

// An empty sink ends delivery. A frame already being delivered may still reach the old sink, of
// which it holds a copy.
void VRManager::setFrameSink(FrameSink sink)
{
    Settings& settings = Settings::the();
    const std::scoped_lock lock(settings.mutex);
    settings.sink = std::move(sink);
}

} // namespace VR
