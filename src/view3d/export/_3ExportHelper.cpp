#include "view3d/export/_3ExportHelper.h"

#include "export/ExportObjects.h"
#include "export/ExportPoints.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/ClippingBox.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/ObjectNames.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "points/scan/PtReference.h"
#include "points/scan/PtSetObject.h"
#include "storage/Image.h"
#include "view3d/camera/Camera.h"
#include "view3d/export/ModelScene.h"
#include "view3d/material/_3TextureDescriptor.h"
#include "view3d/pointcloud/_3PointSet.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Root.h"
#include "view3d/scene/_3ScanNode.h"
#include "view3d/scene/_3Transform.h"
#include "view3d/scene/visitors/GatherVisitors.h"
#include "view3d/shapes/_3Box.h"
#include "view3d/shapes/_3Pipe.h"
#include "view3d/shapes/_3PlaneEx.h"
#include "view3d/shapes/_3Point.h"
#include "view3d/shapes/_3Point2d.h"

#include <limits>
#include <set>

namespace Yx3d {
namespace {

/// The data-model object that a node in the view stands for. A pipe or a point has its own node below the
/// transform that places it, and an extended plane's surface below the one that cuts its holes; that transform stands
/// for the object.
SmartPtr<Yx::Object> exportedObjectOf(const _3Object& node)
{
    if (auto object = node.getCorrespondingYXObject())
        return object;
    const auto* parent = dynamicCast<_3Transform>(node.getParent());
    const bool isPartOfTransform =
        isA<_3Pipe>(&node) || isA<_3Point2d>(&node) || isA<_3Point>(&node) || isA<_3PlaneEx>(&node);
    return parent && isPartOfTransform ? parent->getCorrespondingYXObject() : nullptr;
}

/// A copy of the object for the export, and the object whose frame the copy's placement counts from. A box or a pipe
/// has no place of its own: it is drawn at the origin of the transform above it, so its copy goes below a copy of that
/// transform.
std::pair<SmartPtr<Yx::Object>, const Yx::Object*> parentlessCopyOf(const Yx::Object& object)
{
    const auto* placing = dynamicCast<_3Transform>(object.getParent());
    if (!(isA<_3Box2>(&object) || isA<_3Pipe>(&object)) || !placing)
        return {Yx::duplicateOf(object), object.getParent()};
    const auto copy = Yx::duplicateOf(object);
    // A pipe's position and axis only steer the transform above it, and need not agree with it, as after an import.
    // The copy is set as it is drawn, while it has no transform to steer.
    if (auto* pipe = dynamicCast<_3Pipe>(copy.get()); pipe && pipe->getPipeAttrContainer()) {
        pipe->getPipeAttrContainer()->set(_3PipeAttrContainer::Position, {0, 0, 0});
        pipe->getPipeAttrContainer()->set(_3PipeAttrContainer::Axis, {0, 1, 0});
    }
    const auto holder = Yx::duplicateOf<Yx::Object>(*placing);
    holder->addChild(copy);
    return {holder, placing->getParent()};
}

/// "a and b", "a, b and c"; as the parts of a sentence, "a; and b", "a; b; and c".
String joined(const std::vector<String>& items, bool asParts)
{
    String text;
    for (size_t i = 0; i < items.size(); ++i) {
        const bool last = i + 1 == items.size();
        if (i > 0)
            text += asParts ? (last ? "; and " : "; ") : (last ? " and " : ", ");
        text += items[i];
    }
    return text;
}

/// The sentence that tells what of the objects the formats have no face for, and why; empty when there is none. A
/// rectangle is written as its face; a plane has no bounds, and an extended plane's holes would have to be cut. The
/// formats write faces, and no lines; a droplet's disc is none of the solids that they know. A layout plan is a
/// picture, and a note, a measurement, a clipping box, a point (an identified one too) and an origin are no shapes.
String leftOutObjects(const Yx::SelectionList& objects)
{
    std::vector<String> planes, extended, lines, droplets, plans, notes, measurements, boxes, points, origins;
    for (const auto& object : objects) {
        if (isA<Yx::Point3d>(object))
            points.push_back(Yx::quotedName(*object));
        else if (isA<Yx::Origin>(object))
            origins.push_back(Yx::quotedName(*object));
        else if (isA<Yx::Line>(object))
            lines.push_back(Yx::quotedName(*object));
        else if (isA<Yx::Droplet>(object))
            droplets.push_back(Yx::quotedName(*object));
        else if (isA<Yx::PlaneEx>(object))
            extended.push_back(Yx::quotedName(*object));
        else if (isA<Yx::Plane>(object) && !isA<Yx::Rectangle>(object))
            planes.push_back(Yx::quotedName(*object));
        else if (isA<Yx::LayoutPlan>(object))
            plans.push_back(Yx::quotedName(*object));
        else if (isA<Yx::DocumentationObject>(object))
            notes.push_back(Yx::quotedName(*object));
        else if (isA<Yx::MeasureObject>(object))
            measurements.push_back(Yx::quotedName(*object));
        else if (isA<Yx::ClippingBox>(object))
            boxes.push_back(Yx::quotedName(*object));
    }
    const auto listed = [](const char* one, const char* several, const std::vector<String>& names) {
        constexpr size_t MostNamed = 5;
        String text = String(names.size() == 1 ? one : several) + " ";
        for (size_t i = 0; i < std::min(names.size(), MostNamed); ++i)
            text += String(i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
        if (names.size() > MostNamed)
            text += String(" and ") + std::to_string(names.size() - MostNamed) + " more";
        return text;
    };
    std::vector<String> parts;
    if (!planes.empty())
        parts.push_back(listed("the plane", "the planes", planes) + ", since a plane has no bounds to write");
    if (!extended.empty())
        parts.push_back(listed("the extended plane", "the extended planes", extended) +
                        ", whose holes no face of the export can have");
    if (!lines.empty())
        parts.push_back(listed("the line", "the lines", lines) + ", since the export writes no lines");
    if (!droplets.empty())
        parts.push_back(listed("the droplet", "the droplets", droplets) +
                        ", since the export has no shape for a droplet");
    std::vector<String> shapeless;
    if (!plans.empty())
        shapeless.push_back(listed("the layout plan", "the layout plans", plans));
    if (!notes.empty())
        shapeless.push_back(listed("the documentation object", "the documentation objects", notes));
    if (!measurements.empty())
        shapeless.push_back(listed("the measurement", "the measurements", measurements));
    if (!boxes.empty())
        shapeless.push_back(listed("the clipping box", "the clipping boxes", boxes));
    if (!points.empty())
        shapeless.push_back(listed("the point", "the points", points));
    if (!origins.empty())
        shapeless.push_back(listed("the origin", "the origins", origins));
    if (!shapeless.empty()) {
        const size_t count =
            plans.size() + notes.size() + measurements.size() + boxes.size() + points.size() + origins.size();
        parts.push_back(joined(shapeless, false) + (count == 1 ? ", which has" : ", which have") +
                        " no shape to write");
    }
    if (parts.empty())
        return {};
    return "The export leaves out " + joined(parts, true) + ".";
}

/// Exports the objects of the visible nodes, in their order. Called with `lock` held.
bool exportNodes(const _3ObjectList& candidates, Yx::AllocMain& lock)
{
    Yx::SelectionList copies;
    // A view can show an object in more than one node; it is written once.
    std::set<const Yx::Object*> taken;
    for (const auto& candidate : candidates) {
        if (!candidate->getVisibleFlg())
            continue;
        const auto object = exportedObjectOf(*candidate);
        if (!object || !taken.insert(object.get()).second)
            continue;
        const auto [copy, parent] = parentlessCopyOf(*object);
        {
            // A mesh moves its vertices later, on the model's thread, which needs the lock.
            const Yx::FunctorThreadSync moved(false);
            Yx::adjustToKeepGlobalCoord(*copy, parent);
            lock.release();
        }
        lock.lock();
        copies.push_back(copy);
    }

    const auto app = Yx::Models::the()->getAppInterface();
    if (copies.empty() || !app)
        return false;
    const Yx::HandleExceptions exceptions(Yx::Models::theRoot());
    lock.release();
    String path, formatId;
    if (app->getObjectExportTarget(path, formatId) != 0)
        return false;
    lock.lock();
    const bool written = Yx::ExportObjects(app->getExportObjectsSettings()).exportData(copies, path, formatId);
    if (const String leftOut = leftOutObjects(copies); !leftOut.isEmpty())
        app->informUser(leftOut);
    return written;
}

/// Why the view's scans give no points to export, each reason that applies named. A hidden scan may well have points:
/// it is not shown, which is all that is known of it here.
String whyNoScanIsExported(size_t hidden, size_t withoutPoints)
{
    if (hidden == 0)
        return "None of the scans has points to export.";
    const String lead = "There are no points to export: ";
    if (withoutPoints == 0)
        return lead + (hidden == 1   ? String("the only scan is hidden.")
                       : hidden == 2 ? String("both scans are hidden.")
                                     : String::printf("all %zu scans are hidden.", hidden));
    return lead + String::printf("%zu %s hidden, and %zu that %s shown %s no points.", hidden,
                                 hidden == 1 ? "scan is" : "scans are", withoutPoints,
                                 withoutPoints == 1 ? "is" : "are", withoutPoints == 1 ? "has" : "have");
}

/// Exports the visible scans below `root`. `noScans` is what the user is told when it holds none. Called with `lock`
/// held.
bool exportPointSets(_3Root& root, Yx::AllocMain& lock, const char* noScans)
{
    const auto pointSets = root.collect<_3PointSet>();
    const auto app = Yx::Models::the()->getAppInterface();
    if (!app)
        return false;

    Yx::SelectionList references;
    size_t hidden = 0, withoutPoints = 0;
    for (const auto& pointSet : pointSets) {
        const auto scan = pointSet->getCorrespondingYXObject();
        if (!scan)
            continue;
        if (!pointSet->getVisibleFlg()) {
            ++hidden;
            continue;
        }
        auto reference = pointSet->getRefObject(0);
        // A scan that the view shows in an octree has no reference of its own; it stands for all of the scan.
        if (const auto* points = dynamicCast<Yx::PtSetObject>(scan.get()); points && !reference) {
            if (const auto grid = points->getScanDataInterf())
                reference = Yx::PtReference::toWholeScan(*grid);
        }
        if (isA<Yx::PtReference>(reference))
            references.push_back(std::move(reference));
        else
            ++withoutPoints;
    }
    // Before the file is asked for, which would be asked in vain.
    if (references.empty()) {
        const Yx::ReleaseAllocMain released(lock);
        app->informUser(hidden + withoutPoints > 0 ? whyNoScanIsExported(hidden, withoutPoints) : String(noScans));
        return false;
    }

    String path, formatId;
    {
        const Yx::ReleaseAllocMain released(lock);
        if (app->getPointExportTarget(path, formatId, Yx::PointExportOptions()) != 0)
            return false;
    }
    Yx::ExportSettings settings = app->getExportSettings();
    settings.range = {std::numeric_limits<double>::min(), std::numeric_limits<double>::max()};
    settings.actionName = Yx::ActionExport::ExportScans;

    const Yx::ReleaseAllocMain released(lock);
    if (!Yx::ExportPoints(settings, references).exportData(path, formatId, false, {}, {}))
        return false;
    app->exportDone(path);
    return true;
}

} // namespace

bool _3ExportHelper::exportObjects(_3Root* root)
{
    Yx::AllocMain lock(true, Yx::Models::theContext());
    if (!root)
        return false;
    ObjectsInsideFrustumVisitor inside;
    root->traverseVisitor(inside, Walk::PreAndDone);
    _3ObjectList candidates;
    for (size_t i = 0; i < inside.getNumObjs(); ++i)
        candidates.push_back(inside.get(i));
    return exportNodes(candidates, lock);
}

bool _3ExportHelper::exportPoints(const SmartPtr<_3Root>& root)
{
    if (!root)
        return false;
    Yx::AllocMain lock(true, Yx::Models::theContext());
    if (!root->getCamera())
        return false;
    return exportPointSets(*root, lock, "The view shows no scans to export.");
}

bool _3ExportHelper::exportModelObjects()
{
    const auto model = Yx::Models::theRoot();
    if (!model)
        return false;
    const ModelScene scene(*model);
    Yx::AllocMain lock(true, Yx::Models::theContext());
    // A view of the whole model is aimed so that all of it is in sight; what is in sight is what has a place.
    _3ObjectList candidates;
    for (const auto& node : scene.root().collect<_3Object>()) {
        if (!isA<_3ScanNode>(node) && node->getBBox().isValid())
            candidates.push_back(node);
    }
    return exportNodes(candidates, lock);
}

bool _3ExportHelper::exportModelScans()
{
    const auto model = Yx::Models::theRoot();
    if (!model)
        return false;
    const ModelScene scene(*model);
    Yx::AllocMain lock(true, Yx::Models::theContext());
    return exportPointSets(scene.root(), lock, "The model has no scans to export.");
}

void _3ExportHelper::saveTexture(_3Texture* texture, String path)
{
    writeTexture(texture, path.path());
}

Result _3ExportHelper::writeTexture(_3Texture* texture, const std::filesystem::path& file)
{
    const auto context = _3Models::the()->context();
    const Yx::Transform* folder = context ? context->getTextureDescriptors() : nullptr;
    if (!folder)
        return Result::Missing;
    for (const auto& child : folder->getChildren()) {
        auto* descriptor = dynamicCast<_3TextureDescriptor>(child.get());
        if (!descriptor || descriptor->getTexture() != texture)
            continue;
        if (!descriptor->getImage())
            descriptor->loadTexture();
        const Yx::Image* image = descriptor->getImage();
        return image ? image->encode(file) : Result::Missing;
    }
    return Result::Missing;
}

} // namespace Yx3d
