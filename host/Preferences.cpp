#include "Preferences.h"

#include "Commands.h"
#include "Renderer3D/iRender3D.h"
#include "model/AllocMain.h"
#include "storage/Files.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"
#include "view3d/viewer/OglViewer.h"

#include <QSettings>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace Host {
namespace {

using App = Yx::AppInterface;
using Yx3d::OcclusionMode;

/// The user's own file, in the folder of settings that the desktop names.
QSettings file()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, "yx3d", "yx3d-host");
}

/// Of the view's effects; those of the application are named after their settings.
const char* const OcclusionKey = "Occlusion";

bool isOcclusionMode(int mode)
{
    return mode == int(OcclusionMode::Off) || mode == int(OcclusionMode::AmbientOcclusion) ||
           mode == int(OcclusionMode::EyeDomeLighting);
}

template <class T>
std::optional<T> storedValue(const QSettings& settings, const char* key)
{
    const QVariant stored = settings.value(key);
    if (!stored.isValid())
        return {};
    bool ok = false;
    if constexpr (std::is_same_v<T, bool>) {
        const QString text = stored.toString();
        if (text == "true" || text == "false")
            return text == "true";
        return {};
    } else if constexpr (std::is_same_v<T, int>) {
        const int value = stored.toInt(&ok);
        return ok ? std::optional(value) : std::nullopt;
    } else {
        const double value = stored.toDouble(&ok);
        return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
    }
}

/// Reads one setting from the file into the application, where it is one that the setting takes.
template <class T, class Valid>
void read(const QSettings& settings, App& app, const Yx::AttrDefinition<T>& setting, Valid isValid)
{
    if (const auto value = storedValue<T>(settings, setting.name); value && isValid(*value))
        app.set(setting, *value);
}

template <class T>
T typeOf(const Yx::AttrDefinition<T>&);
/// The type of the values that a setting of the application holds.
template <class Setting>
using ValueOf = decltype(typeOf(std::declval<Setting>()));

/// As the file holds a size that a view keeps in single precision: in the fewest digits that give the view's value
/// back, so that 0.001 stays 0.001 and compares equal to what the file gave.
double stored(float value)
{
    std::array<char, 32> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    double result = value;
    std::from_chars(digits.data(), end, result);
    return result;
}

/// The settings whose values differ from those before.
std::map<std::string, QVariant> changed(const std::map<std::string, QVariant>& before,
                                        const std::map<std::string, QVariant>& now)
{
    std::map<std::string, QVariant> changes;
    for (const auto& [key, value] : now) {
        if (const auto found = before.find(key); found == before.end() || found->second != value)
            changes[key] = value;
    }
    return changes;
}

constexpr auto any = [](auto) { return true; };
constexpr auto positive = [](auto value) { return value > 0; };

/// Each setting that is kept, with what it may be.
template <class Visit>
void forEachSetting(Visit&& visit)
{
    using Yx3d::ScanPointSettings;
    visit(App::GapFilling, any);
    visit(App::BackFaceCulling, any);
    visit(App::PointBudget, any);
    visit(App::MinPointsPerFrame, any);
    visit(App::PointSize, [](double size) {
        return size >= ScanPointSettings::minScaleFactor && size <= ScanPointSettings::maxScaleFactor;
    });
    visit(App::PhysicalPointSize, positive);
    visit(App::PointSizeMode, [](int mode) {
        return mode == int(Yx3d::PointSizeMode::Fixed) || mode == int(Yx3d::PointSizeMode::Physical);
    });
    visit(App::GapFillPointSize, positive);
    visit(App::SuperSamplingLevel,
          [](int level) { return level >= 0 && level <= Yx3d::iRender3D::MaxSuperSamplingLevel; });
    visit(App::ClearView, [](int value) { return value == 0 || value == 1; });
    visit(App::Subsampling, [](int value) { return value == 0 || value == 1; });
    visit(App::ClearViewFactor, positive);
}

} // namespace

void Preferences::load(App& app)
{
    const QSettings settings = file();
    forEachSetting([&](const auto& setting, auto isValid) { read(settings, app, setting, isValid); });
    const auto occlusion = storedValue<int>(settings, OcclusionKey);
    m_occlusion = occlusion && isOcclusionMode(*occlusion) ? *occlusion : int(OcclusionMode::Off);
    m_seen.clear();
}

void Preferences::applyTo(Yx3d::ModelView& view)
{
    Yx3d::OglViewer& ogl = view.ogl();
    const Yx3d::iRender3D* renderer = ogl.getRenderer3D();
    if (Yx::theApp()->get(App::GapFilling) && renderer && renderer->isGapfillerAvailable())
        ogl.setEnableEffect(Yx3d::OglViewer::ShaderEffect::GapFilling, true);
    if (const auto mode = storedValue<int>(file(), OcclusionKey); mode && isOcclusionMode(*mode))
        setOcclusion(view, OcclusionMode(*mode));
    ogl.update(true);
}

Preferences::Values Preferences::drawingOf(Yx3d::ModelView& view)
{
    Yx3d::OglViewer& ogl = view.ogl();
    const auto context = Yx3d::_3Models::context();
    const Yx3d::iRender3D* renderer = ogl.getRenderer3D();
    if (!context || !renderer)
        return {};
    const Yx::AllocMain lock;
    const Yx3d::ScanPointSettings points = context->getScanPointSettings(&ogl);
    Values values{
        {App::PointBudget.name, points.pointBudget},
        {App::MinPointsPerFrame.name, points.minPointsPerFrame},
        {App::PointSize.name, stored(points.pointSize)},
        {App::PhysicalPointSize.name, stored(points.physicalPointSize)},
        {App::PointSizeMode.name, int(points.pointSizeMode)},
        {App::Subsampling.name, points.pointBudgetEnabled ? 1 : 0},
        {App::ClearViewFactor.name, stored(points.tomographFactor)},
    };
    // A restricted installation keeps the effects that it was given.
    if (!Yx::theApp()->get(App::ViewSettingsLocked)) {
        values[App::GapFilling.name] = ogl.getGapFillingPostProcessingEnabled();
        values[App::SuperSamplingLevel.name] = renderer->getSuperSamplingLevel();
        values[App::ClearView.name] = points.clearViewOn ? 1 : 0;
        values[OcclusionKey] = int(ogl.getOcclusionPostProcessingMode());
    }
    return values;
}

/// As the view keeps them, since it is with the view's own values that they are compared.
Preferences::Values Preferences::drawingOfNewView() const
{
    const auto app = Yx::theApp();
    Values values{{OcclusionKey, m_occlusion}};
    forEachSetting([&](const auto& setting, auto) {
        if constexpr (std::is_same_v<ValueOf<decltype(setting)>, double>)
            values[setting.name] = stored(float(app->get(setting)));
        else
            values[setting.name] = app->get(setting);
    });
    return values;
}

void Preferences::keepFrom(Yx3d::ModelView& view)
{
    Values now = drawingOf(view);
    if (now.empty())
        return;
    const auto before = m_seen.find(&view);
    const Values changes = changed(before != m_seen.end() ? before->second : drawingOfNewView(), now);
    m_seen[&view] = std::move(now);
    if (changes.empty())
        return;
    // What a view that opens next begins with.
    const auto app = Yx::theApp();
    forEachSetting([&](const auto& setting, auto) {
        using T = ValueOf<decltype(setting)>;
        if (const auto change = changes.find(setting.name); change != changes.end())
            app->set(setting, change->second.template value<T>());
    });
    if (const auto occlusion = changes.find(OcclusionKey); occlusion != changes.end())
        m_occlusion = occlusion->second.toInt();
    write(changes);
}

void Preferences::see(const std::vector<Yx3d::ModelView*>& open)
{
    std::erase_if(m_seen, [&](const auto& seen) { return std::ranges::find(open, seen.first) == open.end(); });
    for (Yx3d::ModelView* view : open) {
        if (!view || m_seen.contains(view))
            continue;
        // One that cannot draw yet is seen when it can, or else taken to begin as a new view does.
        if (Values drawing = drawingOf(*view); !drawing.empty())
            m_seen[view] = std::move(drawing);
    }
}

namespace {

/// Why the settings file cannot be written, to follow "cannot be written: "; empty where nothing shows why.
std::string whyNotWritable(const std::filesystem::path& file)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path folder = file.parent_path();
    while (folder.has_relative_path() && !fs::exists(folder, error))
        folder = folder.parent_path();
    if (!fs::is_directory(folder, error))
        return folder.string() + " is not a folder";
    if (fs::exists(file, error) && access(file.c_str(), W_OK) != 0)
        return std::strerror(errno);
    return access(folder.c_str(), W_OK) == 0 ? "" : std::strerror(errno);
}

} // namespace

void Preferences::write(const Values& changes)
{
    QSettings settings = file();
    for (const auto& [key, value] : changes)
        settings.setValue(QString::fromStdString(key), value);
    settings.sync();
    if (settings.status() == QSettings::NoError || std::exchange(m_toldCannotKeep, true))
        return;
    // Once a run: the folder of settings may stay unwritable, and each choice would say it again.
    const std::filesystem::path path = settings.fileName().toStdString();
    Yx::theApp()->informUser("The choices of effects and point sizes cannot be kept for the next run: " +
                             String(Yx::cannotBeWritten(path, whyNotWritable(path))));
}

} // namespace Host
