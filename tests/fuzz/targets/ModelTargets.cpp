/*
 * Feeds mesh files and whole model files to their readers, then checks, draws or saves again what
 * was read. One input can carry several files: partsOf() cuts it at marked lines, and the seeds
 * are put together in the same format. For models, saved() turns a model built in code into such a
 * text, with the temporary folder replaced by a mark, and run() goes the opposite way before it
 * loads the result. A scratch model supplies the current context that the importers work in; it is
 * fresh for each undrawn run and shared by a series of drawn ones.
 */
#include "fuzz/targets/Target.h"

#include "fits/ObjectFits.h"
#include "mesh/Trigon.h"
#include "model/AppInterface.h"
#include "model/DataManager.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "points/scan/PtSetObject.h"
#include "points/scan/ScanImport.h"
#include "points/scan/ScanOpener.h"
#include "storage/ImageIO.h"
#include "storage/ModelStorage.h"
#include "storage/StgFile.h"
#include "view3d/Library.h"
#include "view3d/embed/ModelView.h"
#include "view3d/grid/_3DistanceGrid.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/mesh/_3MeshFit.h"
#include "window/OffscreenSurface.h"

namespace Fuzz {
namespace {

using namespace Yx;

/// An input holds several files or entries. Each but the first starts with this, its name and a line end.
constexpr std::string_view PartMark = "\n=== ";

// Cuts the text at each mark and files the first piece under the given name. With the name
// "model.obj", the input "a\n=== b\nc" has its mark at 1 and the line end at 7, which gives
// "model.obj" the text "a" and "b" the text "c". A name that occurs twice keeps its last text.
std::map<std::string, std::string> partsOf(std::string_view input, std::string name)
{
    std::map<std::string, std::string> parts;
    for (;;) {
        // The mark itself begins with a line end, so the search for the end of the name starts one
        // character later.
        const size_t mark = input.find(PartMark), lineEnd = input.find('\n', mark + 1);
        parts[name] = input.substr(0, mark);
        // Without a further mark, substr() has taken all that is left. A mark whose line never
        // ends also stops the loop, and its unfinished name is dropped.
        if (mark == input.npos || lineEnd == input.npos)
            return parts;
        name = input.substr(0, lineEnd).substr(mark + PartMark.size());
        input.remove_prefix(lineEnd + 1);
    }
}

// The search goes on behind the inserted text. A replacement that contains the old text is
// therefore not replaced again, which would never end.
std::string replaced(std::string text, std::string_view old, std::string_view replacement)
{
    for (size_t at = 0; (at = text.find(old, at)) != text.npos; at += replacement.size())
        text.replace(at, old.size(), replacement);
    return text;
}

// The five-cornered face is concave, since its fourth corner is drawn in towards the middle. The
// last face counts its vertices backwards from the latest one and runs over a continued line: -1
// -2 -3 are vertices 5, 4 and 3.
constexpr std::string_view SoundObj =
    "mtllib model.mtl\no wall\nv -1 0 -1 1 0 0\nv 1 0 -1 0 1 0\nv 1 0 1 0 0 1\nv 0 0 0.2 1 1 1\nv -1 0 1 0 0 0\n"
    "vt 0 0\nvt 1 1\nvn 0 1 0\nusemtl paint\nf 1/1/1 2/2/1 3/1/1 4/2/1 5/1/1\ng edge\nusemtl bare\ns 1\nf -1 -2 "
    "\\\n-3\n";
// The options of map_Kd stand before the file name, so a reader has to step over their numbers to
// find picture.png. One material gives its opacity as d, the other as Tr.
constexpr std::string_view SoundMtl = "newmtl paint\nKd 1 0.5 0\nKs 1 1 1\nNs 20\nd 0.5\nillum 2\nmap_Kd -s 2 2 1 -o 0 "
                                      "1 0 picture.png\nnewmtl bare\nTr 0.1\n";

class ObjTarget : public Target {
public:
    // The picture is the same for all runs, so it is written once. Materials in the input can name
    // it as picture.png.
    ObjTarget() { ImageIO::saveImage(Image(2, 2), m_folder / "picture.png"); }

    std::vector<std::string> seeds() override
    {
        return {std::string(SoundObj).append(PartMark).append("model.mtl\n").append(SoundMtl)};
    }

    bool run(std::string_view input) override
    {
        auto parts = partsOf(input, "model.obj");
        // The material file has to be in place before the import, because the mesh names it in its
        // mtllib line. Where the input has no such part, [] yields an empty text, so the file is
        // written anyway and does not stay as the previous input left it.
        m_folder.write("model.mtl", parts["model.mtl"]);
        const auto imported =
            Trigon::importMesh(Trigon::Formats.front(), m_folder.write("model.obj", parts["model.obj"]));
        // Checked even when the import reports an error: whatever meshes it returns must be
        // consistent.
        if (!std::ranges::all_of(imported.meshes, isSound))
            throw std::logic_error("A mesh is not as importMesh promises.");
        return imported.error.isEmpty() && !imported.meshes.empty();
    }

private:
    // A mesh must have faces, and with five vertices their indices may run from 0 to 4. Positions
    // must be finite. Texture coordinates are kept per face, so a textured mesh needs exactly as
    // many entries as it has faces.
    static bool isSound(const Trigon::Mesh& mesh)
    {
        const auto isInRange = [&](const Trigon::Face& face) { return std::ranges::max(face) < mesh.vertices.size(); };
        return !mesh.faces.empty() && std::ranges::all_of(mesh.faces, isInRange) &&
               std::ranges::all_of(mesh.vertices, &Trigon::Position::isFinite, &Trigon::Vertex::position) &&
               (!mesh.isTextured() || mesh.faceTexCoords.size() == mesh.faces.size());
    }
};

/// An empty model that is current while this lives.
struct ScratchModel {
    ScratchModel() { context->makeCurrent(); }
    // The order matters: the window is destroyed and the view released while the context is still
    // registered, and only then is the context removed. SyncAll() runs before this so that nothing
    // pending meets a half-dismantled model, and again for what the removal itself sets off.
    ~ScratchModel()
    {
        SyncAll();
        if (view)
            view->destroyWindow();
        view.reset();
        Models::the()->rmContext(context->getId());
        SyncAll();
    }

    // Opens the view on the first call and keeps it for later ones. The camera is set again each
    // time, so that a drawing does not start from where the last one left it.
    void draw()
    {
        if (!view)
            view = Yx3d::ModelView::open(make<OffscreenSurface>(Vec2i(32, 32)));
        view->lookAt({3, -4, 2}, {});
        if (!view->waitUntilRefined())
            throw std::logic_error("The view does not come to rest.");
    }

    const SmartPtr<ModelContext> context = Models::the()->newContext();
    SmartPtr<Yx3d::ModelView> view;
};

/// An input is the entries of a model file, unpacked, with FolderMark for the folder of the scans' sources.
class ModelTarget : public Target {
public:
    // Sets up process-wide state and the files that seeds import. They stay in the folder
    // afterwards, because a model text can refer to them through FolderMark when it is loaded.
    explicit ModelTarget(bool drawn) : m_drawn(drawn)
    {
        Models::the()->setAppInterface(make<AppInterface>());
        Yx3d::attach();
        ScanOpener::setMostSiteRays(MostSiteRays);
        m_folder.write("scan.ptx", SoundPtx);
        m_folder.write("cloud.ply", SoundPly);
        m_folder.write("grid.ptx", gridPtx(12, 8));
        m_folder.write("model.obj", SoundObj);
        m_folder.write("model.mtl", SoundMtl);
        ImageIO::saveImage(Image(2, 2), m_folder / "picture.png");
    }

    ~ModelTarget() override
    {
        // Members are destroyed only after this body, but the model has to go while the 3D library
        // is still attached, so it is reset by hand.
        m_model.reset();
        ScanOpener::setMostSiteRays(ScanOpener::UsualMostSiteRays);
        Yx3d::detach();
    }

    std::vector<std::string> seeds() override
    {
        // Each call fills a scratch model of its own. importFile() is given no model and works on
        // the one that ScratchModel has made current; the other importers are handed theirs.
        std::vector<std::string> files{
            saved([&](auto&) { DataManager::the().importFile(m_folder / "model.obj"); }),
            saved([&](auto& model) { importPtx(model, m_folder / "scan.ptx", {.octree = OctreeKind::None}); }),
            saved([&](auto& model) {
                importPtx(model, m_folder / "scan.ptx", {OctreeKind::Legacy, true});
            }),
            saved([&](auto& model) { importPly(model, m_folder / "cloud.ply"); }),
            saved([&](auto& model) { importPhoto(model, m_folder / "picture.png"); }),
            saved([&](auto& model) { importSampleSite(model, {.points = 50, .stations = 1}); }),
            saved([&](auto& model) { addFits(model); }),
            saved([&](auto& model) { addMeasurements(model); }),
            saved([&](auto& model) { addPlan(model); }),
            saved([&](auto& model) { addGrids(model); })};
        // One model per type, holding a single object with the values it is created with, so that
        // the loader meets each of these types by name.
        for (const char* name : {"Point3d",
                                 "Line",
                                 "Plane",
                                 "Slab",
                                 "Rectangle",
                                 "PlaneEx",
                                 "Sphere",
                                 "Origin",
                                 "Pipe",
                                 "Droplet",
                                 "DocumentationObject",
                                 "Bounds",
                                 "Viewpoint",
                                 "ClippingBox",
                                 "_3Transform",
                                 "_3Box",
                                 "_3Box2",
                                 "_3Cone",
                                 "_3Sphere",
                                 "_3Pipe",
                                 "_3Origin",
                                 "_3PlaneEx",
                                 "_3SphereSegment",
                                 "_3ClippingBox",
                                 "_3LabelObject",
                                 "PlaneFit",
                                 "SphereFit",
                                 "_3MeshFit"}) {
            const auto object = dynamicCast<Object>(AttrContainer::createByName(name, Object::Class()));
            files.push_back(saved([&](auto& model) { model.root()->addChild(object); }));
        }
        return files;
    }

    bool run(std::string_view input) override
    {
        StgFile container;
        // The text before the first mark has no name and becomes the tree entry. A later part that
        // is also called "Model" would replace it.
        for (const auto& [name, text] : partsOf(input, TreeEntry))
            container.setElement(name, replaced(text, FolderMark, m_folder.path().native()));
        if (container.save(m_file) != Result::Ok)
            return false;

        // Opening a view takes far longer than a run, so most files are loaded into one that is open already.
        if (!m_drawn || m_runs++ % RunsPerView == 0)
            m_model.emplace();
        const auto root = m_model->context->root();
        // A reused model still holds what the previous file put there. Objects that are not
        // persistent do not come from a file and are left alone.
        for (const auto& child : root->getChildren()) {
            if (child->isPersistent())
                child->remove();
        }

        // A reused root may carry reports of earlier runs, so the count before loading is compared
        // with the one at the end instead of asking for none.
        const size_t reports = root->getExceptions().size();
        if (isSevere(ModelStorage().load(m_file)))
            return false;
        // Undrawn runs write the loaded model out again, which takes the saving code through
        // whatever the input produced. The file is overwritten by the next run before it is read.
        if (m_drawn)
            m_model->draw();
        else
            ModelStorage().save(m_file);
        return root->getExceptions().size() == reports;
    }

private:
    static constexpr const char *TreeEntry = "Model", *FolderMark = "$FOLDER";
    static constexpr uint64_t MostSiteRays = 30'000;
    static constexpr unsigned RunsPerView = 200;

    /// A scan of a grid with a plane fitted to some of its cells, and a mesh fitted to all of them: their selections
    /// are kept as text that names the scan.
    void addFits(ModelContext& model) const
    {
        importPtx(model, m_folder / "grid.ptx", {.octree = OctreeKind::None});
        SyncAll();
        // The size is tested before scans[0] is touched. Exactly one scan must have come out of
        // the import, and its points must be loaded before getPointSet() is dereferenced.
        const auto scans = model.root()->collect<PtSetObject>();
        if (scans.size() != 1 || scans[0]->load() != Result::Ok)
            throw std::logic_error("The grid of the seed cannot be read.");
        const auto& points = *scans[0]->getPointSet();
        const auto plane = make<Plane>();
        const auto fit = make<PlaneFit>();
        // The rectangle lies within the 12 × 8 cells of the grid, so the selection covers a part
        // of the scan, while the mesh below is fitted to the whole.
        fit->setSelectionData(make<RectSelection>(points, Rect{2, 1, 9, 6}));
        plane->addChild(fit);
        scans[0]->addChild(plane);
        if (!plane->getChildren().empty() && !fit->fitParent())
            throw std::logic_error("The plane of the seed cannot be fitted.");
        const auto mesh = Yx3d::_3MeshFit::createFitTo(PtReference::toWholeScan(points).get(), {});
        if (!mesh)
            throw std::logic_error("The mesh of the seed cannot be fitted.");
        scans[0]->addChild(mesh);
    }

    /// Between points in space, on a scan's points in its frame, and between a point and a plane.
    void addMeasurements(ModelContext& model) const
    {
        importPtx(model, m_folder / "scan.ptx", {.octree = OctreeKind::None});
        SyncAll();
        const auto scans = model.root()->collect<PtSetObject>();
        if (scans.size() != 1)
            throw std::logic_error("The scan of the seed cannot be read.");

        // The path has legs of 5 and 12, and its ends are 13 apart, so the three lengths can be
        // told from one another.
        const auto inSpace = make<MeasureObject>();
        inSpace->set(MeasureObject::Kind, MeasureObject::InSpace);
        inSpace->set(MeasureObject::Mode, 7);
        inSpace->setSimplePolygon3d({{0, 0, 0}, {3, 4, 0}, {3, 4, 12}});
        inSpace->setFinished(true);

        // The two positions are the first and the last point of SoundPtx. setPointScans() takes
        // one id for each point, hence the same scan twice.
        const auto onScan = make<MeasureObject>();
        onScan->setMeasureLine(MeasureLine::InPointSetFrame);
        onScan->setSimplePolygon3d({{2, 0, 1}, {0, 2, -1}});
        onScan->setPointScans({scans[0]->getUuid(), scans[0]->getUuid()});
        onScan->setFinished(true);
        scans[0]->addChild(onScan);

        const auto point = make<Point3d>();
        point->set(Point3d::Position, {1, 2, 3});
        const auto plane = make<Plane>();
        plane->set(Plane::Position, {0, 0, -1});
        model.root()->addChild(point);
        model.root()->addChild(plane);
        const auto between = make<MeasureObject>();
        between->set(MeasureObject::Kind, MeasureObject::BetweenObjects);
        between->setMeasuredObjects({point, plane});
        between->setFinished(true);

        // attachToModel() does its work inside this condition. The measurement on the scan was
        // placed by addChild() and must still hang there.
        if (!inSpace->attachToModel() || !between->attachToModel() || onScan->getParent() != scans[0].get())
            throw std::logic_error("The measurements of the seed cannot be placed.");
    }

    /// A plan whose picture lies beside the model, placed on a floor.
    void addPlan(ModelContext& model) const
    {
        const auto plan = make<LayoutPlan>();
        plan->setName("Floor");
        // Stored as a full path; saved() swaps the folder in it for FolderMark.
        plan->set(LayoutPlan::PictureFile, String::fromPath(m_folder / "picture.png"));
        plan->setDTrafoOut(Mat4d<double>::scaling({8, 6, 1}) * Mat4d<double>::translation({2, 1, 0}));
        model.root()->addChild(plan);
    }

    /// A stored grid of each style with the values that a user sets, and a distance grid, level and raised.
    void addGrids(ModelContext& model) const
    {
        using Attributes = Yx3d::_3GridAttrContainer;
        const auto plane = make<Plane>();
        plane->setName("Wall");
        plane->set(Plane::Normal, {0, 1, 0});
        model.root()->addChild(plane);
        Yx3d::_3Grid* const raster = Yx3d::_3Grid::createGridTo(model.root(), false);
        Yx3d::_3Grid* const polar = Yx3d::_3Grid::createGridTo(plane, false);
        // The style is switched within the test, and only once both grids are known to exist.
        if (!raster || !polar || !polar->switchGridStyle("_3DistanceGridStyle", true))
            throw std::logic_error("The grids of the seed cannot be made.");
        Attributes& attributes = *raster->getGridAttrContainer();
        attributes.set(Attributes::Position, {1, 2, 0});
        // Already of unit length: 0.36 + 0.64 = 1.
        attributes.set(Attributes::Normal, {0, 0.6f, 0.8f});
        attributes.set(Attributes::Rotation, 0.5);
        attributes.set(Attributes::GridXColor, String("0, 0, 255"));
        attributes.set(Attributes::GridXScale, {-2, 3});
        attributes.set(Attributes::GridYScale, {-1, 4});
        attributes.set(Attributes::GridResolution, {0.5, 0.25});

        const auto distances = make<Yx3d::_3DistanceGrid>();
        distances->init(CreateType::New, nullptr);
        distances->setVisible(true);
        distances->set(Yx3d::_3DistanceGrid::OpMode, 1);
        distances->setTrafoOut(Mat4f::rotation({1, 0, 0}, 0.3f) * Mat4f::translation({0, 0, 1.5f}));
        model.root()->addChild(distances);
    }

    // Fills a scratch model, saves it, and reads the container back as raw entries. The tree comes
    // first without a name, as partsOf() expects it, and the others follow behind their marks. The
    // filling must leave a model that can be saved, since the tree entry is dereferenced without a
    // test.
    std::string saved(const std::function<void(ModelContext&)>& fill) const
    {
        const ScratchModel model;
        fill(*model.context);
        ModelStorage().save(m_file);
        StgFile container;
        container.load(m_file);
        std::string text = *container.findElement(TreeEntry);
        for (const auto& [name, contents] : container.getElements()) {
            if (name != TreeEntry)
                text.append(PartMark).append(name.utf8()).append("\n").append(contents);
        }
        // The temporary path differs between processes, so a seed that held it would point nowhere
        // later. run() puts the current path back in.
        return replaced(text, m_folder.path().native(), FolderMark);
    }

    const bool m_drawn;
    // m_folder belongs to the base class and is therefore ready when this is initialised.
    const std::filesystem::path m_file = m_folder / "model.Yxmod";
    std::optional<ScratchModel> m_model;
    unsigned m_runs = 0;
};

} // namespace

std::unique_ptr<Target> makeObjTarget()
{
    return std::make_unique<ObjTarget>();
}

std::unique_ptr<Target> makeModelTarget()
{
    return std::make_unique<ModelTarget>(false);
}

// Differs from makeModelTarget() in what follows a load: the model is drawn until the view is at
// rest, instead of being saved again.
std::unique_ptr<Target> makeDrawnModelTarget()
{
    return std::make_unique<ModelTarget>(true);
}

} // namespace Fuzz
