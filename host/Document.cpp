#include "Document.h"

#include "Readers.h"
#include "model/ObjectNames.h"

#include "base/Parallel.h"
#include "fits/SurfaceDeviation.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/ClippingBox.h"
#include "model/DataManager.h"
#include "model/DlgBase.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "points/scan/PtSetObject.h"
#include "points/scan/ScanImport.h"
#include "points/scan/ScanOpener.h"
#include "points/site/SiteGeometry.h"
#include "storage/Files.h"
#include "storage/ImageIO.h"
#include "storage/ModelStorage.h"
#include "view3d/Library.h"
#include "view3d/fitting/_3ObjectFit.h"
#include "view3d/scene/_3Models.h"

#include <sys/stat.h>

namespace Host {
namespace {

/// What a file is to the model that an import made of `imported`, after "NAME cannot be written: ".
std::string whatReads(const Yx::SourceFile& source, const String& imported)
{
    const std::string name = "\"" + imported.utf8() + "\"";
    switch (source.role) {
    case Yx::SourceFile::Role::Materials: return name + " takes its materials from it";
    case Yx::SourceFile::Role::Texture: return name + " takes a texture from it";
    case Yx::SourceFile::Role::Imported: break;
    }
    return "the model was imported from it";
}

/// The device and the inode that a name reaches, after its links; nothing when it reaches no file.
std::optional<std::pair<dev_t, ino_t>> identityOf(const Path& file)
{
    struct stat status {};
    if (file.empty() || ::stat(file.c_str(), &status) != 0)
        return std::nullopt;
    return std::pair(status.st_dev, status.st_ino);
}

/// Where a write of `file` lands: the file that its links lead to, in a folder with none of its own links, also where
/// no file is there yet; nothing for links that go round in a circle.
std::optional<Path> landingOf(const Path& file)
{
    const std::optional<Path> target = Yx::followLinks(file);
    if (file.empty() || !target)
        return std::nullopt;
    std::error_code error;
    Path landing = std::filesystem::weakly_canonical(std::filesystem::absolute(*target, error), error);
    return error ? std::nullopt : std::optional(std::move(landing));
}

/// Whether a write of the file that `written` names would go into `read`. A file that is there is known by what it
/// is; one that is not there yet, by where it would be.
bool reachesTheSameFile(const Path& written, const Path& read)
{
    if (const auto identity = identityOf(written))
        return identityOf(read) == identity;
    const std::optional<Path> landing = landingOf(written);
    return landing && !identityOf(read) && landingOf(read) == landing;
}

/// Why a file of the kind that the name's extension gives cannot be written where the name leads; empty where it
/// can. A link leads to a file of that kind or to none yet: one of another kind would be lost. Model files are held by
/// what they hold, where they are saved.
std::string whyNotItsKindThroughLink(const Path& file)
{
    const std::optional<Path> target = Yx::followLinks(file);
    std::error_code error;
    if (!target || *target == file || !std::filesystem::exists(*target, error))
        return {};
    const auto extensionOf = [](const Path& name) { return String::fromPath(name.extension()).toLower(); };
    if (extensionOf(*target) == extensionOf(file))
        return {};
    std::string kind = extensionOf(file).substr(1).utf8();
    std::ranges::transform(kind, kind.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return "it is a link to " + target->string() +
           (kind.empty() ? ", which is of another kind" : ", which is no " + kind + " file");
}

void checkReadable(const Path& file)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        throw std::runtime_error(Yx::cannotBeRead(file, error ? error.message() : "it " + Yx::whyNoRegularFile(file)));
    if (kindOf(file) == FileKind::Unknown)
        throw std::runtime_error(Yx::cannotBeRead(file, "only " + readableExtensions() + " files can be opened"));
}

/// Throws for a severe result and shows a warning.
void check(Result result, const String& message)
{
    if (isSevere(result))
        throw std::runtime_error(message.utf8());
    if (result != Result::Ok && !message.isEmpty())
        Yx::SyncMessageBoxUserInform(message);
}

Yx::ScanImportOptions importOptions(bool legacy, const String& name, const Document::Progress& progress)
{
    return {.octree = legacy ? Yx::OctreeKind::Legacy : Yx::OctreeKind::Chunked,
            .progress = [task = "Loading " + name, &progress](double fraction) { return progress(task, fraction); }};
}

/// The scanner's noise stays within 3 mm: a centimetre takes all of a surface's points, and little else.
constexpr double Reach = 0.01;

template <class Shape>
SmartPtr<Shape> fitted(const std::string& name, const Vec3d<double>& position)
{
    const auto shape = make<Shape>();
    shape->setName(name);
    shape->set(Shape::Position, position);
    // The library's kind of fit, as fitting makes them, which opens its properties. Its figures come with the points.
    const auto fit = make<Yx3d::_3ObjectFit>();
    fit->set(Yx::ObjectFit::State, Yx::FitState::Active);
    // Its points are those within reach of where it was fitted, which it measures again when it moves.
    fit->set(Yx3d::_3ObjectFit::MaxPointDist, Reach);
    shape->addChild(fit);
    return shape;
}

/// Gives each fit of the folder the figures of the scans' points on its object, as the fit would have found them.
void measureFits(Yx::Object& folder, Yx::Object& scans)
{
    const Yx::ObjectList shapes = folder.getChildren();
    std::vector<Yx::ObjectFit::VaryStatistics> measured(shapes.size());
    // Each reads the points around its object of its own, which the others need not wait for.
    parallelFor(shapes.size(), [&](size_t i) { measured[i] = Yx::measureDeviation(*shapes[i], scans, Reach); });
    for (size_t i = 0; i < shapes.size(); ++i) {
        const auto fit = Yx::ObjectFit::getActiveIn(shapes[i].get());
        if (!fit)
            continue;
        const Yx::ObjectFit::VaryStatistics& statistics = measured[i];
        fit->setObjectParam({}, &statistics);
        fit->set(Yx::ObjectFit::MeanDistance, statistics.meanDistance);
        fit->set(Yx::ObjectFit::RmsDistance, statistics.rmsDistance);
        fit->updateState();
    }
}

/// What a surveyor's fits of the site's scans give: the surfaces that its points were taken of.
SmartPtr<Yx::Transform> fittedObjectsOf(const Yx::SiteGeometry& site)
{
    const auto folder = make<Yx::Transform>();
    folder->setName("Fitted objects");
    for (const auto& wall : site.planes) {
        const auto plane = fitted<Yx::Plane>(wall.name, wall.center);
        plane->set(Yx::Plane::Normal, wall.normal());
        folder->addChild(plane);
    }
    for (const auto& run : site.pipes) {
        const auto pipe = fitted<Yx::Pipe>(run.name, (run.start + run.end) / 2);
        pipe->set(Yx::Pipe::Axis, (run.end - run.start).normalized());
        pipe->set(Yx::Pipe::Length, (run.end - run.start).length());
        pipe->set(Yx::Pipe::Radius, run.radius);
        folder->addChild(pipe);
    }
    for (const auto& target : site.spheres) {
        const auto sphere = fitted<Yx::Sphere>(target.name, target.center);
        sphere->set(Yx::Sphere::Radius, target.radius);
        folder->addChild(sphere);
    }
    return folder;
}

/// Takes the points off a stretch of the heat exchanger, which bares the pipe that was fitted to it.
SmartPtr<Yx::ClippingBox> cutAway()
{
    const auto box = make<Yx::ClippingBox>();
    box->setName("Cut-away");
    box->set(Yx::ClippingBox::Mode, Yx::ClippingBox::RemoveInside);
    box->setDTrafoOut(Mat4d<double>::scaling({1.1, 1.6, 1.5}) * Mat4d<double>::translation({5.35, -1.1, 1.15}));
    return box;
}

/// The files named as they were typed: "a.wrl", "a.wrl and b.obj", "a.wrl, b.obj and c.ptx".
Yx::PointWorkCancelled cancelledImportOf(const std::vector<Path>& files)
{
    std::string names;
    for (size_t i = 0; i < files.size(); ++i) {
        if (i > 0)
            names += i + 1 == files.size() ? " and " : ", ";
        names += files[i].string();
    }
    return Yx::PointWorkCancelled("The import of " + names + " was cancelled.");
}

} // namespace

Document::Document(bool legacyOctree) : m_model(Yx::Models::the()->newContext()), m_legacyOctree(legacyOctree)
{
    if (!Yx3d::_3Models::contextOf(*m_model)) {
        Yx::Models::the()->rmContext(m_model->getId());
        throw Yx::Exception(Result::NoOpenGl, {}, Yx3d::whyNoOpenGl());
    }
}

Document::~Document()
{
    Yx::SyncAll();
    Yx::Models::the()->rmContext(m_model->getId());
    Yx::SyncAll();
}

std::string inOneLine(const std::vector<std::string>& sentences)
{
    std::string line;
    for (const std::string& sentence : sentences)
        line += (line.empty() ? "" : " ") + sentence;
    return line;
}

bool Document::isKnownKind(const Path& file)
{
    return kindOf(file) != FileKind::Unknown;
}

void Document::open(const std::vector<Path>& files, const Progress& progress)
{
    const std::vector<Path> added = add(files, progress);
    if (files.empty())
        addSampleSite(progress);

    m_title = added.empty() ? String("Sample site") : String::fromPath(added.front().filename());
    if (added.size() == 1 && kindOf(added.front()) == FileKind::Model)
        m_file = added.front();
    // Nothing would be lost by closing now.
    m_model->setModified(false);
}

std::vector<Path> Document::add(const std::vector<Path>& files, const Progress& progress)
{
    std::vector<Path> added;
    m_refusals.clear();
    for (const Path& file : files) {
        try {
            if (addOne(file, progress))
                added.push_back(file);
        } catch (const Yx::PointWorkCancelled&) {
            throw cancelledImportOf({file});
        } catch (const std::runtime_error& refusal) {
            // One file that cannot be read takes nothing from the others.
            m_refusals.emplace_back(refusal.what());
        }
    }
    if (added.empty() && !m_refusals.empty())
        throw std::runtime_error(inOneLine(takeRefusals()));
    if (added.empty() && !files.empty())
        throw cancelledImportOf(files);
    return added;
}

bool Document::addOne(const Path& file, const Progress& progress)
{
    checkReadable(file);
    const Yx::CurrentModelScope current(m_model);
    const String name = String::fromPath(file.filename());
    if (kindOf(file) == FileKind::Scan) {
        Yx::importScanFile(*m_model, file, importOptions(m_legacyOctree, name, progress));
        m_imported.emplace_back(file, "the model was imported from it");
        return true;
    }

    progress("Loading " + name, 0);
    // Each import asks for its own settings: a Cancel ended the import that it was given to, not the next one.
    Yx::theApp()->meshImport().set(Yx::MeshImportSettings::Cancel, false);
    if (kindOf(file) == FileKind::Model) {
        Yx::ModelStorage storage;
        const Result result = storage.load(file);
        if (isSevere(result) && Yx::theApp()->isCancelRequested())
            throw Yx::PointWorkCancelled();
        check(result, storage.getMessage());
        m_loaded.push_back(file);
    } else if (const auto import = Yx::DataManager::the().importFile(file); isSevere(import.result)) {
        throw std::runtime_error(import.failure.utf8());
    } else if (import.result == Result::Cancelled) {
        // Cancelled in its import settings: the file is passed over.
        return false;
    } else {
        for (const Yx::SourceFile& source : import.filesRead)
            m_imported.emplace_back(source.file, whatReads(source, name));
    }
    return true;
}

void Document::addSampleSite(const Progress& progress)
{
    const Yx::CurrentModelScope current(m_model);
    auto options = importOptions(m_legacyOctree, "the sample site", progress);
    // One cloud is sharper and quicker to draw than ten that overlap.
    options.projectCloud = true;
    const auto scans = Yx::importSampleSite(*m_model, {.points = 12'000'000, .stations = 10}, options);
    const auto root = m_model->root();
    const auto fitted = fittedObjectsOf(Yx::SiteGeometry::the());
    root->addChild(fitted);
    if (scans)
        measureFits(*fitted, *scans);
    root->getSpecialFolder(Yx::ObjName::ClippingBoxes, true)->addChild(cutAway());
}

std::vector<std::pair<Path, std::string>> Document::filesRead() const
{
    std::vector<std::pair<Path, std::string>> read;
    const Yx::AllocMain lock(true, m_model);
    const auto root = m_model->root();
    for (const auto& scan : root->collect<Yx::PtSetObject>()) {
        const std::string name = Yx::quotedName(*scan).utf8();
        read.emplace_back(scan->get(scan->SourceFile).path(), "the scan " + name + " is read from it");
        read.emplace_back(scan->getObjectsFile(), "the objects of the scan " + name + " are read from it");
    }
    for (const auto& plan : root->collect<Yx::LayoutPlan>())
        read.emplace_back(plan->get(plan->PictureFile).path(),
                          "the layout plan " + Yx::quotedName(*plan).utf8() + " shows it");
    // What the model is made of says more than where it came from.
    std::ranges::copy(m_imported, std::back_inserter(read));
    return read;
}

void Document::checkSavable(const Path& file) const
{
    {
        const Yx::AllocMain lock(true, m_model);
        const auto scans = m_model->root()->collect<Yx::PtSetObject>();
        if (const Yx::PtSetObject* refused = Yx::ScanOpener::firstRefusedCopy(scans))
            throw std::runtime_error(Yx::cannotBeWritten(file, "with the scan " + Yx::quotedName(*refused).utf8() +
                                                                   " it would hold more than " +
                                                                   std::to_string(Yx::ScanOpener::MostCopiesOfAScan) +
                                                                   " copies of that scan, which no load takes"));
    }
    // Where a link leads to a file that is no model file, the save itself refuses.
    checkWritable(file);
}

std::string Document::whyNotWritable(const Path& file) const
{
    const auto refusal = [&](const std::string& reason) { return Yx::cannotBeWritten(file, reason); };
    // Through a link, what the model reads is the file that the link reaches, which the user may not see in the name.
    const std::optional<Path> target = Yx::followLinks(file);
    const auto refusalOfWhatIsRead = [&](const std::string& reason) {
        return refusal(target && *target != file ? "it is a link to " + target->string() + ", and " + reason : reason);
    };
    // A save may replace the model files that the model was loaded from: it reads what it needs of them first. The
    // kind of file that it replaces is the save's own to judge.
    const bool isSave = kindOf(file) == FileKind::Model;
    // What a name stands for is the file that it reaches, by any spelling, link or second name. The objects file
    // beside a scan is read by the next open of the scan, and so is no target even before the tools first write it.
    for (const auto& [source, reader] : filesRead()) {
        if (reachesTheSameFile(file, source))
            return refusalOfWhatIsRead(reader);
    }
    if (!isSave && std::ranges::any_of(m_loaded, [&](const Path& loaded) { return reachesTheSameFile(file, loaded); }))
        return refusalOfWhatIsRead("the model was loaded from it");
    if (isSave)
        return {};
    const std::string ofAnotherKind = whyNotItsKindThroughLink(file);
    return ofAnotherKind.empty() ? ofAnotherKind : refusal(ofAnotherKind);
}

void Document::checkWritable(const Path& file) const
{
    if (const std::string refused = whyNotWritable(file); !refused.empty())
        throw std::runtime_error(refused);
}

void Document::save(const Path& file) const
{
    checkSavable(file);
    const Yx::CurrentModelScope current(m_model);
    Yx::ModelStorage storage;
    const Result result = storage.save(file);
    check(result, storage.getMessage());
    // Opening a scan file again shows its objects as they were saved with the model, not as the tools last saved
    // them; what goes wrong there is told of by the scans, and the model is saved all the same.
    Yx::PtSetObject::saveChangedObjects(*m_model->root());
}

void Document::setFile(const Path& file)
{
    m_file = file;
    m_title = String::fromPath(file.filename());
}

void savePicture(const Yx::Image& picture, const Path& file)
{
    const Result result = Yx::ImageIO::saveImage(picture, file);
    if (result == Result::OutOfMemory)
        throw std::runtime_error("There is not enough memory to write " + file.string() + ".");
    if (result != Result::Ok) {
        if (result != Result::CannotWrite)
            throw std::runtime_error(file.string() + " cannot be written as a picture.");
        throw std::runtime_error(Yx::cannotBeWritten(file, Yx::takeWriteFailure()));
    }
}

} // namespace Host
