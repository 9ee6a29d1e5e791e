#include "OBJ/OBJDataHandler.h"

#include "geometry/Box.h"
#include "mesh/Trigon.h"
#include "model/AppInterface.h"
#include "model/DlgBase.h"
#include "model/Functors.h"
#include "model/LengthConverter.h"
#include "model/Mesh.h"
#include "model/MeshImportDialog.h"
#include "model/Models.h"
#include "view3d/Strings.h"
#include "view3d/viewer/OglViewer.h"
#include "view3d/viewer/ShowLayer.h"

namespace Yx3d {
namespace {

using Settings = Yx::MeshImportSettings;

Vec3d<double> centerOf(const std::vector<Trigon::Mesh>& records)
{
    Yx::BoundingBoxTemplate<double> box;
    for (const Trigon::Mesh& record : records) {
        for (const Trigon::Vertex& vertex : record.vertices)
            box.add(vertex.position);
    }
    return box.getCenter();
}

/// A picture with the materials that wear it: "a.png (material "brick")", "a.png (materials "brick" and "tile")".
String withWearers(const Trigon::Shortfall& shortfall)
{
    const std::vector<String>& materials = shortfall.materials;
    if (materials.empty())
        return shortfall.file;
    String text = shortfall.file + (materials.size() == 1 ? " (material " : " (materials ");
    for (size_t i = 0; i < materials.size(); ++i)
        text += String(i == 0 ? "" : i + 1 == materials.size() ? " and " : ", ") + "\"" + materials[i] + "\"";
    return text + ")";
}

/// "Some texture files were not found: a.png (material "brick"), c.png (material "tile"). Some texture files cannot be
/// used: b.png (material "door") is a folder.", each file once and told once why. Empty when there are no such files
/// of the kind.
String describe(const std::vector<Trigon::Shortfall>& shortfalls, Trigon::Shortfall::Kind kind)
{
    const bool materials = kind == Trigon::Shortfall::Kind::Materials;
    String missing, unusable;
    for (const Trigon::Shortfall& shortfall : shortfalls) {
        if (shortfall.kind != kind)
            continue;
        if (shortfall.wasNotFound())
            missing += (missing.isEmpty() ? "" : ", ") + withWearers(shortfall);
        else
            unusable += (unusable.isEmpty() ? "" : "; ") + withWearers(shortfall) + " " + shortfall.why;
    }
    String text;
    if (!missing.isEmpty()) {
        // The sentence of the status, its stop giving way to the files that it speaks of.
        const String heading = loadString(materials ? StringId::MaterialFilesMissing : StringId::TextureFilesMissing);
        text = heading.substr(0, heading.view().size() - 1) + ": " + missing + ".";
    }
    if (!unusable.isEmpty())
        text += (text.isEmpty() ? "" : " ") + String("Some ") + (materials ? "material" : "texture") +
                " files cannot be used: " + unusable + ".";
    return text;
}

/// Tells the user once which files of materials and textures that `file` names could not be used, and why.
Result warnOf(const String& file, Trigon::ImportStatus status, const std::vector<Trigon::Shortfall>& shortfalls)
{
    if (status == Trigon::ImportStatus::Complete)
        return Result::Ok;
    const bool material = status == Trigon::ImportStatus::MaterialMissing;
    String text = describe(shortfalls, Trigon::Shortfall::Kind::Materials);
    const String textures = describe(shortfalls, Trigon::Shortfall::Kind::Texture);
    text += (text.isEmpty() || textures.isEmpty() ? "" : " ") + textures;
    // The status alone, where a reader gives no files.
    if (text.isEmpty())
        text = loadString(material ? StringId::MaterialFilesMissing : StringId::TextureFilesMissing);
    Yx::SyncMessageBoxUserInform(afterName(file, text));
    return material ? Result::MaterialMissing : Result::TextureMissing;
}

} // namespace

Result OBJDataHandler::preLoad(const String& file) const
{
    const auto app = Yx::theApp();
    if (!app)
        return Result::WrongKind;
    if (app->meshImport().get(Settings::Cancel))
        return Result::Cancelled;
    return Yx::askMeshImportSettings("OBJ Import (" + file + ")", false);
}

Mat4d<double> OBJDataHandler::getCustomOrientation()
{
    const bool yIsUp = Yx::theApp()->meshImport().get(Settings::Orientation) == Settings::YUp;
    return yIsUp ? Mat4d<double>::fromAxes({1, 0, 0}, {0, 0, 1}, {0, -1, 0}) : Mat4d<double>();
}

double OBJDataHandler::getCustomScaling()
{
    return Yx::metresPer(Yx::LengthUnit(Yx::theApp()->meshImport().get(Settings::Unit)));
}

Mat4d<double> OBJDataHandler::getCustomTransform()
{
    return Mat4d<double>::scaling(Vec3d<double>(1, 1, 1) * getCustomScaling()) * getCustomOrientation();
}

Result OBJDataHandler::load(const String& file)
{
    m_fileName = file;
    const auto format = std::ranges::find_if(
        Trigon::Formats, [&](Trigon::Format known) { return hasExtension(file, Trigon::getFormatExtension(known)); });
    if (format == Trigon::Formats.end())
        return fail(Result::CannotOpen, "its format is not known");

    auto [records, status, error, shortfalls, leftOut, sources] = Trigon::importMesh(*format, file.path());
    for (const Trigon::Source& source : sources) {
        const bool materials = source.kind == Trigon::Shortfall::Kind::Materials;
        noteRead(source.file, materials ? Yx::SourceFile::Role::Materials : Yx::SourceFile::Role::Texture);
    }
    if (!error.isEmpty())
        return fail(Result::StreamError, error);
    if (!leftOut.isEmpty())
        Yx::SyncMessageBoxUserInform(afterName(file, leftOut));
    if (records.empty())
        return fail(Result::WrongKind, "it holds no faces");

    const Vec3d<double> center = centerOf(records);
    const Mat4d<double> toModel = getCustomTransform();
    m_object = make<Yx::Transform>();
    // Named after its file, so that two imports can be told apart in the tree and by their paths.
    m_object->setName(String::fromPath(file.path().filename()));
    m_object->setLayer(Yx::ObjName::Models);
    m_object->setDTrafoOut(Mat4d<double>::translation(toModel.transformPoint(center)));
    for (Trigon::Mesh& record : records) {
        for (Trigon::Vertex& vertex : record.vertices)
            vertex.position = toModel.transformPoint(vertex.position - center);
        const auto mesh = Yx::Mesh::createFromTrigonMesh(std::exchange(record, {}));
        if (!mesh)
            return fail(Result::WrongKind, "a mesh could not be converted");
        mesh->setLayer(Yx::ObjName::Models);
        m_object->addChild(mesh);
    }
    return warnOf(file, status, shortfalls);
}

Result OBJDataHandler::addToTree(Yx::RootObject& root, SmartPtr<Yx::Object>& added)
{
    if (!m_object || !addObjectToFolder(*root.getSpecialFolder(Yx::ObjName::Models, true), *m_object, m_fileName))
        return Result::WrongKind;
    added = m_object;
    return Result::Ok;
}

void OBJDataHandler::postAddToTree()
{
    Yx::postToUiThread([] { showLayerInEveryView(Yx::ObjName::Surfaces); });
}

} // namespace Yx3d
