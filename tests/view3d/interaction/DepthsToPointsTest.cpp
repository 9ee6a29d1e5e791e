// Every way of taking a point from the depths that a view drew turns a pixel's depth back into the point on the ray
// through that pixel's centre: on a flat face, seen head-on or at a slant, in a view of any size and with the depth
// range that the host gives, the point lies on the face.

#include "view3d/interaction/User.h"

#include "base/OnScopeExit.h"
#include "model/DataManager.h"
#include "model/RootObject.h"
#include "support/TempFolder.h"
#include "view3d/interaction/ClickedPoint.h"
#include "view3d/interaction/PickPointHandler.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"
#include "view3d/viewer/DepthBufferSelector.h"
#include "view3d/viewer/_3ObjectSelector.h"

#include <numbers>

namespace Yx3d {
namespace {

using Vec3 = Vec3d<double>;

/// The face lies in the plane y = 0 and faces -y.
constexpr const char* Face = "v -2 0 -1.5\nv 2 0 -1.5\nv 2 0 1.5\nv -2 0 1.5\nf 1 2 3 4\n";
const Vec3 FaceNormal(0, -1, 0);
/// Off the face's middle, where the views look.
const Vec3f Aim(0.2f, 0, 0.1f);

/// Single precision and the depth range of a new view leave some hundredths of a millimetre of a point 6 m away,
/// where a point through a pixel's corner lies a centimetre off the face seen at a slant.
constexpr double MostMetresOff = 5e-5;
/// The host's range starts at 3 cm, where a 24-bit depth 6 m away keeps 0.07 mm a step, and single precision as
/// much again.
constexpr double MostMetresOffInTheHostsRange = 1.5e-4;
/// The face's plane, to within what the depths of the patch about a click hold of it.
constexpr double MostDegreesOff = 0.001;

struct Sight {
    const char* name;
    Vec3 fromAim;
};
const Sight Sights[] = {{"head-on", {0, -6, 0}}, {"at a slant", {3.5, -4.2, 2.5}}};

struct Window {
    Vec2i size;
    /// As the host frames a scene of the face's size, or as a new view starts.
    bool hostDepthRange;
};
const Window Windows[] = {{{400, 300}, false}, {{401, 301}, false}, {{400, 300}, true}, {{902, 701}, true}};

class DepthsToPoints : public User {
protected:
    void SetUp() override
    {
        app->meshImport().set(Yx::MeshImportSettings::SuppressDialog, true);
        app->meshImport().set(Yx::MeshImportSettings::Orientation, int(Yx::MeshImportSettings::ZUp));
        const auto imported = Yx::DataManager::the().importFile(files.write("face.obj", Face));
        Yx::SyncAll();
        ASSERT_EQ(imported.result, Result::Ok);
    }

    /// Looks at the aim through that window, and returns its pixel.
    Vec2i look(const Sight& sight, const Window& window)
    {
        view.host->resize(window.size);
        view.lookAt(Vec3(Aim) + sight.fromAim, Vec3(Aim));
        const auto settings = view.host->getVisibilityManager();
        const double distance = sight.fromAim.length();
        settings->setMinDist(window.hostDepthRange ? distance / 200 : 0.2);
        settings->setMaxDist(300);
        view.ogl().updateScene(settings);
        view.frame();
        return view.pixelOf(Aim);
    }

    /// The point that a read of the depths about the pixel selects, in global coordinates.
    std::optional<Vec3> selectedBy(const std::function<void(DepthBufferSelector&)>& read)
    {
        const auto selector = make<DepthBufferSelector>();
        selector->beginUsage(SmartPtr(&view.ogl()), false);
        read(*selector);
        const auto point =
            selector->hasSelectedPoint() ? std::optional(selector->getSelectedPointInGlobalCS()) : std::nullopt;
        selector->endUsage();
        return point;
    }

    /// The normal of the plane that Level on Surface levels the model by, from one click at the pixel.
    std::optional<Vec3> levelledBy(Vec2i pixel)
    {
        const Yx::OnScopeExit unlevel([&] { putBack(); });
        const auto picking = make<PickPointHandler>(PickPointHandler::LevelViewObjectOneClick);
        picking->setTemporary(true);
        view.host->setEventHandler(picking);
        click(pixel);
        Yx::SyncAll();
        view.host->installDefaultHandler();
        const auto trafo = model->getDTrafoOut();
        if (!trafo || !model->isLeveled())
            return std::nullopt;
        // The turn that takes the face's normal onto the vertical takes the vertical back onto the normal.
        return trafo->inverted().transformDirection({0, 0, 1});
    }

    void putBack()
    {
        model->setDTrafoOut(Mat4d<double>());
        model->setLeveled(false);
        Yx::SyncAll();
    }

    static double degreesOff(const Vec3& direction, const Vec3& normal)
    {
        const double along = std::abs(direction.normalized().dot(normal.normalized()));
        const double across = direction.normalized().cross(normal.normalized()).length();
        return std::atan2(across, along) * 180 / std::numbers::pi;
    }

    Yx::TempFolder files;
};

TEST_F(DepthsToPoints, EveryWayOfTakingAPointFromTheDepthsPutsItOnTheFace)
{
    struct Way {
        const char* name;
        std::function<std::optional<Vec3>(Vec2i)> take;
    };
    const std::vector<Way> ways = {
        {"a read about the pixel (Measure, notes, the one-click tools)",
         [&](Vec2i pixel) {
             return selectedBy([&](DepthBufferSelector& depths) { depths.readPixelsFromBuffer(pixel); });
         }},
        {"the orbit's pattern about the pixel",
         [&](Vec2i pixel) {
             return selectedBy(
                 [&](DepthBufferSelector& depths) { depths.readPixelsInQuadraticPattern(pixel, 2, 3, 5, 10, 20); });
         }},
        {"the points under a brush's pixels",
         [&](Vec2i pixel) {
             std::optional<Vec3> found;
             selectedBy([&](DepthBufferSelector& depths) {
                 const auto points = depths.readPointsUnder(std::span(&pixel, 1), 1);
                 if (points[0])
                     found = Vec3(*points[0]) + view.scene().getParentTranslation();
             });
             return found;
         }},
        {"a surface pick (Pick Point, Grid on Surface, the wheel's zoom)",
         [&](Vec2i pixel) {
             const auto point = surfacePointInViewAt(view.ogl(), pixel);
             return point ? std::optional(Vec3(*point) + view.scene().getParentTranslation()) : std::nullopt;
         }},
        {"an object pick",
         [&](Vec2i pixel) {
             const PickDescriptor hit =
                 _3Models::context()->get3ObjectSelector()->pick(&view.ogl(), pixel, nullptr, {}, true);
             return hit.hitObject ? std::optional(hit.hitPoint) : std::nullopt;
         }},
    };
    for (const Window& window : Windows) {
        for (const Sight& sight : Sights) {
            const Vec2i pixel = look(sight, window);
            const std::string where = std::to_string(window.size.x) + 'x' + std::to_string(window.size.y) +
                                      (window.hostDepthRange ? " with the host's depths, " : ", ") + sight.name;
            for (const Way& way : ways) {
                const auto point = way.take(pixel);
                ASSERT_TRUE(point) << where << ", " << way.name;
                EXPECT_LT(std::abs(point->dot(FaceNormal)),
                          window.hostDepthRange ? MostMetresOffInTheHostsRange : MostMetresOff)
                    << where << ", " << way.name << ": " << point->y * 1000 << " mm off, at " << point->x << ' '
                    << point->y << ' ' << point->z;
            }
            const auto normal = levelledBy(pixel);
            ASSERT_TRUE(normal) << where << ", Level on Surface";
            EXPECT_LT(degreesOff(*normal, FaceNormal), MostDegreesOff) << where << ", Level on Surface";
        }
    }
}

} // namespace
} // namespace Yx3d
