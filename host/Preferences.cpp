#include "Preferences.h"

#include "Commands.h"
#include "Renderer3D/iRender3D.h"
#include "model/AllocMain.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"
#include "view3d/viewer/OglViewer.h"

#include <QSettings>

#include <map>

namespace Host::Preferences {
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

/// What this run last read from the file or wrote to it, by key. Another run of the program shares the file, so only
/// what has changed here since is written, over what the file holds then, and the other run's later choices stay.
std::map<std::string, QVariant>& known()
{
    static std::map<std::string, QVariant> values;
    return values;
}

/// The settings whose values this run has changed, with those values.
using Changes = std::map<std::string, QVariant>;

void noteIfChanged(Changes& changes, const char* key, const QVariant& value)
{
    if (const auto found = known().find(key); found == known().end() || found->second != value)
        changes[key] = value;
}

template <class T>
void noteIfChanged(Changes& changes, const App& app, const Yx::AttrDefinition<T>& setting)
{
    noteIfChanged(changes, setting.name, QVariant(app.get(setting)));
}

/// Once a run: the folder of settings may stay unwritable, and each choice would say it again.
void tellCannotKeep(const QSettings& settings)
{
    static bool told = false;
    if (std::exchange(told, true))
        return;
    Yx::theApp()->informUser("The choices of effects and point sizes cannot be kept for the next run: " +
                             String(settings.fileName().toStdString()) + " cannot be written.");
}

void write(const Changes& changes)
{
    if (changes.empty())
        return;
    QSettings settings = file();
    for (const auto& [key, value] : changes)
        settings.setValue(QString::fromStdString(key), value);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return tellCannotKeep(settings);
    for (const auto& [key, value] : changes)
        known()[key] = value;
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

void load(App& app)
{
    const QSettings settings = file();
    known().clear();
    forEachSetting([&](const auto& setting, auto isValid) {
        read(settings, app, setting, isValid);
        known()[setting.name] = QVariant(app.get(setting));
    });
    const auto occlusion = storedValue<int>(settings, OcclusionKey);
    known()[OcclusionKey] = occlusion && isOcclusionMode(*occlusion) ? *occlusion : int(OcclusionMode::Off);
}

void applyTo(Yx3d::ModelView& view)
{
    Yx3d::OglViewer& ogl = view.ogl();
    const Yx3d::iRender3D* renderer = ogl.getRenderer3D();
    if (Yx::theApp()->get(App::GapFilling) && renderer && renderer->isGapfillerAvailable())
        ogl.setEnableEffect(Yx3d::OglViewer::ShaderEffect::GapFilling, true);
    if (const auto mode = storedValue<int>(file(), OcclusionKey); mode && isOcclusionMode(*mode))
        setOcclusion(view, OcclusionMode(*mode));
    ogl.update(true);
}

void keepFrom(Yx3d::ModelView& view)
{
    const auto app = Yx::theApp();
    Yx3d::OglViewer& ogl = view.ogl();
    const auto context = Yx3d::_3Models::context();
    const Yx3d::iRender3D* renderer = ogl.getRenderer3D();
    if (!context || !renderer)
        return;
    {
        const Yx::AllocMain lock;
        const Yx3d::ScanPointSettings points = context->getScanPointSettings(&ogl);
        app->set(App::PointBudget, points.pointBudget);
        app->set(App::MinPointsPerFrame, points.minPointsPerFrame);
        app->set(App::PointSize, double(points.pointSize));
        app->set(App::PhysicalPointSize, double(points.physicalPointSize));
        app->set(App::PointSizeMode, int(points.pointSizeMode));
        app->set(App::Subsampling, points.pointBudgetEnabled ? 1 : 0);
        app->set(App::ClearViewFactor, double(points.tomographFactor));
        // A restricted installation keeps the effects that it was given.
        if (!app->get(App::ViewSettingsLocked)) {
            app->set(App::GapFilling, ogl.getGapFillingPostProcessingEnabled());
            app->set(App::SuperSamplingLevel, renderer->getSuperSamplingLevel());
            app->set(App::ClearView, points.clearViewOn ? 1 : 0);
        }
    }
    Changes changes;
    forEachSetting([&](const auto& setting, auto) { noteIfChanged(changes, *app, setting); });
    if (!app->get(App::ViewSettingsLocked))
        noteIfChanged(changes, OcclusionKey, int(ogl.getOcclusionPostProcessingMode()));
    write(changes);
}

} // namespace Host::Preferences
