#include "VRML/VRMLDataHandler.h"

#include "VRML/VRMLGroups.h"
#include "VRML/VRMLParser.h"
#include "VRML/VRMLShapes.h"
#include "VRML/VRMLTransVisitor.h"
#include "base/ChildProcess.h"
#include "base/OnScopeExit.h"
#include "fits/ScriptWriter.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/BaseViewer.h"
#include "model/DlgBase.h"
#include "model/Functors.h"
#include "model/MeshImportDialog.h"
#include "model/Models.h"
#include "storage/DataFormat.h"
#include "storage/Paths.h"
#include "view3d/Strings.h"
#include "view3d/mesh/MeshCompiler.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/scene/_3Geometry.h"
#include "view3d/viewer/OglViewer.h"
#include "view3d/viewer/ShowLayer.h"

#include <mutex>

namespace Yx3d {
namespace {

using Settings = Yx::MeshImportSettings;

/// The scanner and the grammar serve one parse at a time, and the walk sets the thread's folder.
std::mutex& importMutex()
{
    static std::mutex mutex;
    return mutex;
}

bool mergesMeshes()
{
    const auto app = Yx::theApp();
    return app && app->meshImport().get(Settings::MergeMeshes);
}

/// The exception of a failed parse, with the file in front of what the parser said.
Yx::Exception withFile(const Yx::Exception& parsed, const String& file)
{
    const String info = parsed.getInfo().isEmpty() ? file : file + " - " + parsed.getInfo();
    return Yx::Exception(parsed.getCode(), info, parsed.getInfo2());
}

/// What the user is told after "FILE cannot be read: ". A sentence about the cause goes there as a clause, and so does
/// the parser's account of a syntax error, which names its line. Otherwise it is the code's words with what the
/// exception says besides the file, which the refusal names in front already.
String reasonOf(const Yx::Exception& exception, const String& file)
{
    if (exception.getCode() == Result::SyntaxError && !exception.getInfo2().isEmpty())
        return exception.getInfo2();
    // The refusal makes a clause of it.
    if (const String& sentence = exception.getInfo2(); sentence.view().size() >= 2 && sentence.view().ends_with(L'.'))
        return sentence;
    String besides = exception.getInfo();
    if (besides.startsWith(file))
        besides = besides.substr(file.length());
    if (besides.startsWith(" - "))
        besides = besides.substr(3);
    String reason = Yx::describe(exception.getCode());
    if (!besides.isEmpty())
        reason += ": " + besides;
    if (!exception.getInfo2().isEmpty())
        reason += " (" + exception.getInfo2() + ")";
    return reason;
}

/// Tells the user in one message, "FILE: sentence. sentence.", what of the file, named as it was given, was not read
/// or left out. Content that could not be shown makes it a warning.
void tellWhatWasLeftOut(const String& file, const std::vector<String>& sentences, bool lost)
{
    if (sentences.empty())
        return;
    String text;
    for (const String& sentence : sentences)
        text += (text.isEmpty() ? "" : " ") + sentence;
    if (!lost) {
        Yx::SyncMessageBoxUserInform(afterName(file, text));
        return;
    }
    // A sentence after the file gives the message as it stands.
    Yx::Exception warning(Result::TranslationFailed, file, text);
    warning.setDisplayStyle(Yx::DisplayStyle::Warning);
    warning.report();
}

/// Of faces of a point or a line, slivers for their size and outlines that cross themselves alike.
String facesLeftOut(int count)
{
    return count == 1 ? String("1 face was left out: it gives no triangles.")
                      : String::printf("%d faces were left out: they give no triangles.", count);
}

/// A node's type as a message shows it, which is not the whole of a long one.
String shownType(const String& type)
{
    constexpr size_t Longest = 40;
    return type.view().size() > Longest ? type.substr(0, Longest) + "..." : type;
}

/// A node that could not be shown, by its type and line, and why: "ImageTexture at line 3: it names no file", or, for
/// a fault at a line of its own, that line first, as the readers give it: "line 5: a face of the IndexedFaceSet at
/// line 3 names point 7, where the points run from 0 to 2".
String lossOf(const _3FromVRMLVisitor::Loss& loss)
{
    String node = shownType(loss.type.isEmpty() ? String("node") : loss.type);
    if (loss.line > 0)
        node += String::printf(" at line %d", loss.line);
    const VRMLFailure& why = loss.why;
    if (why.line > 0)
        return String::printf("line %d: ", why.line) + why.subject + " of the " + node + " " + why.why;
    return why.isEmpty() ? node : node + ": " + why.why;
}

/// The nodes that could not be shown, each with its line and why, in a list that ends with no stop.
String whatWasLost(const std::vector<_3FromVRMLVisitor::Loss>& losses)
{
    // So many that a longer list would tell nothing more.
    constexpr size_t MostNamed = 8;
    String text;
    for (size_t i = 0; i < std::min(losses.size(), MostNamed); ++i)
        text += (i == 0 ? "" : "; ") + lossOf(losses[i]);
    if (losses.size() > MostNamed)
        text += String::printf("; and %zu more nodes", losses.size() - MostNamed);
    return text;
}

/// Sentences one after the other.
String joined(const std::vector<String>& sentences)
{
    String text;
    for (const String& sentence : sentences) {
        if (!sentence.isEmpty())
            text += (text.isEmpty() ? "" : " ") + sentence;
    }
    return text;
}

/// Why a file that was read gives nothing to import, with what was passed over, when something was.
String nothingToImport(const std::vector<String>& leftOut)
{
    return joined({String("It holds nothing to import."), joined(leftOut)});
}

String folderOf(const String& file)
{
    const size_t slash = file.view().find_last_of(L"/\\");
    if (slash == std::wstring_view::npos)
        return {};
    return slash == 0 ? String("/") : file.substr(0, slash);
}

/// Runs the converter from the program's folder, else from the search path. Whether it made the output.
bool convert(const String& input, const std::filesystem::path& output)
{
    const std::vector<std::string> arguments{input.utf8(), output.string()};
    const auto beside = ChildProcess::ownExecutable().parent_path() / VRMLDataHandler::ConverterName;
    std::error_code error;
    if (std::filesystem::is_regular_file(beside, error) && ChildProcess::run(beside, arguments) == 0)
        return true;
    return ChildProcess::run(VRMLDataHandler::ConverterName, arguments, true) == 0;
}

} // namespace

Result VRMLDataHandler::preLoad(const String& file) const
{
    const auto app = Yx::theApp();
    if (!app)
        return Result::WrongKind;
    if (app->meshImport().get(Settings::Cancel))
        return Result::Cancelled;
    return Yx::askMeshImportSettings(loadString(StringId::VrmlImport) + " (" + file + ")", true);
}

Result VRMLDataHandler::failWith(const Yx::Exception& exception)
{
    if (const auto root = Yx::Models::theRoot())
        root->addException(exception, false);
    return fail(Result::WrongFormat, reasonOf(exception, m_fileName));
}

Result VRMLDataHandler::load(const String& file)
{
    Yx::AllocMain lock;
    m_fileName = file;
    m_object.reset();
    if (const auto app = Yx::theApp(); app && Yx::Models::isLogOn())
        Yx::YxScriptWriter::writeImportScript(m_fileName, app->general(), app->meshImport());
    const String path = Yx::getShortPathName(file);
    SmartPtr<Yx::Object> imported;
    Result result = Result::Ok;
    {
        const Yx::ReleaseAllocMain unlocked(lock);
        result = scanVRMLFile(path.isEmpty() ? file : path, imported);
    }
    if (result == Result::WrongHeader)
        result = loadConverted(path, imported);
    if (isSevere(result))
        return Result::WrongFormat;
    m_object = imported;
    return result;
}

Result VRMLDataHandler::loadConverted(const String& file, SmartPtr<Yx::Object>& imported)
{
    // The header that this parse found; earlier exceptions of the root are none of this import's business.
    const auto root = Yx::Models::theRoot();
    const std::vector<Yx::Exception> exceptions = root ? root->getExceptions() : std::vector<Yx::Exception>();
    if (exceptions.empty() || exceptions.back().getCode() != Result::WrongHeader)
        return Result::WrongFormat;
    const Yx::Exception header = exceptions.back();
    const String firstLine = header.getInfo2();
    if (firstLine.isEmpty() || !firstLine.startsWith("#VRML V1.0"))
        return Result::WrongFormat;

    const String base = String::fromPath(file.path().stem());
    const Yx::TemporaryFile converted(Yx::getTempFileName(base, ".wrl"));
    if (converted.path().empty() || !convert(file, converted.path())) {
        // The header on the root stays; the user learns why the file was not read after all.
        return fail(Result::WrongFormat,
                    m_fileName + " is a VRML 1.0 file, and " + ConverterName + " could not convert it");
    }
    root->removeException(header);
    Result result = Result::Ok;
    {
        const Yx::ReleaseAllocMain unlocked;
        result = scanVRMLFile(String::fromPath(converted.path()), imported);
    }
    return isSevere(result) ? Result::WrongFormat : result;
}

Result VRMLDataHandler::scanVRMLFile(const String& file, SmartPtr<Yx::Object>& imported)
{
    const std::scoped_lock importing(importMutex());
    const bool merge = mergesMeshes();
    Yx::ProgressBar::setNumTasks(merge ? 4 : 2);
    // A failure leaves tasks undone, which must not take a share of later bars.
    const Yx::OnScopeExit oneTask([] { Yx::ProgressBar::setNumTasks(1); });

    VRMLParser parser;
    parser.createStandardPrototypes();
    const uint32_t before = VRMLNode::getInstanceCount();
    {
        const Yx::ProgressBar parsing(loadString(StringId::ParsingVrmlFile));
        parser.scanFile(file, 0);
    }
    if (const Yx::Exception* failure = parser.getException()) {
        const Yx::Exception exception = withFile(*failure, m_fileName);
        failWith(exception);
        return exception.getCode();
    }
    const uint32_t parsed = VRMLNode::getInstanceCount() - before;
    if (parser.getNumRoots() == 0) {
        failWith(Yx::Exception(Result::NothingToImport, m_fileName, nothingToImport(parser.notes())));
        return Result::NothingToImport;
    }

    std::optional<Yx::ProgressBar> translating(std::in_place, loadString(StringId::TranslatingVrmlFile));
    const SmartPtr<VRMLNode> top = translationRoot(parser);
    // The group that gathers the file's nodes stands for the file in the tree.
    const bool gathers = top != parser.getRootNode(0);
    if (gathers)
        top->setName(String::fromPath(m_fileName.path().filename()));
    const Translation translation = translate(*top, folderOf(file), parsed);
    imported = resultOf(*top, gathers);
    translating.reset();
    std::vector<String> leftOut = parser.notes();
    if (translation.facesLeftOut > 0)
        leftOut.push_back(facesLeftOut(translation.facesLeftOut));
    // Nothing to show is no success, even though the file could be read.
    if (!imported) {
        // What could not be shown is then the reason, in front of what was passed over.
        const Yx::Exception refusal = translation.lost.isEmpty()
                                          ? Yx::Exception(Result::NothingToImport, m_fileName, nothingToImport(leftOut))
                                          : Yx::Exception(Result::TranslationFailed, m_fileName,
                                                          joined({translation.lost + ".", joined(leftOut)}));
        failWith(refusal);
        return refusal.getCode();
    }
    if (!translation.lost.isEmpty())
        leftOut.push_back(NotShown + translation.lost + ".");
    tellWhatWasLeftOut(m_fileName, leftOut, !translation.lost.isEmpty());
    if (imported && merge)
        MeshCompiler::merge(imported);
    return refuseTooDeep(imported);
}

Result VRMLDataHandler::refuseTooDeep(SmartPtr<Yx::Object>& imported)
{
    // The import stands in the folder of models, below the root.
    constexpr int LevelOfTheImport = 2;
    const int depth = imported ? LevelOfTheImport + int(imported->getNumLevelsBelow()) : 0;
    if (depth <= Yx::MaxObjectDepth)
        return Result::Ok;
    imported.reset();
    const String sentence = String::printf("Its nodes are nested %d levels deep in the model, more than the %d that a "
                                           "model file holds.",
                                           depth, Yx::MaxObjectDepth);
    failWith(Yx::Exception(Result::OutOfRange, m_fileName, sentence));
    return Result::OutOfRange;
}

SmartPtr<VRMLNode> VRMLDataHandler::translationRoot(const VRMLParser& parser)
{
    // Only a top group turns the file's axes into the model's, so a lone Shape gets one too.
    if (parser.getNumRoots() == 1 && isA<VRMLGroup>(parser.getRootNode(0)))
        return parser.getRootNode(0);
    const auto group = make<VRMLGroup>();
    for (int i = 0; i < parser.getNumRoots(); ++i) {
        VRMLNode* node = parser.getRootNode(i);
        group->addField(node, node ? node->getName() : String());
    }
    return group;
}

VRMLDataHandler::Translation VRMLDataHandler::translate(VRMLNode& top, const String& folder, uint32_t numNodes)
{
    _3FromVRMLVisitor walk(0, -1);
    if (numNodes > 0)
        walk.setProgressFact(100.0 / numNodes);
    // Relative urls name files beside the one being read.
    std::optional<Yx::CurrentDirectoryScope> inFolder;
    if (!folder.isEmpty())
        inFolder.emplace(folder.path());
    top.fieldVisitor(walk);
    return {whatWasLost(walk.losses()), walk.facesLeftOut()};
}

SmartPtr<Yx::Object> VRMLDataHandler::resultOf(const VRMLNode& top, bool gathers)
{
    Yx::AttrContainer* made = top.get3Node();
    if (!made || (gathers && dynamicCast<Yx::Object>(made) && dynamicCast<Yx::Object>(made)->getChildren().empty()))
        return nullptr;
    SmartPtr<Yx::Object> result = dynamicCast<Yx::Object>(made);
    if (!result) {
        result = make<_3Object>();
        result->addField(made, made->getName());
    }
    result->setLayer(Yx::ObjName::Models);
    for (const auto& object : result->collect<Yx::Object>())
        object->setLayer(Yx::ObjName::Models);
    return result;
}

Result VRMLDataHandler::addToTree(Yx::RootObject& root, SmartPtr<Yx::Object>& added)
{
    if (!m_object || !addObjectToFolder(*root.getSpecialFolder(Yx::ObjName::Models, true), *m_object, m_fileName))
        return Result::WrongKind;
    added = m_object;
    return Result::Ok;
}

void VRMLDataHandler::postAddToTree()
{
    Yx::postToUiThread([] { showLayerInEveryView(Yx::ObjName::Models); });
}

} // namespace Yx3d
