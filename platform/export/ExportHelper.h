#pragma once

#include "base/String.h"
#include "base/Vec.h"
#include "model/ExportSettings.h"

#include <filesystem>
#include <ostream>
#include <vector>

namespace Yx {

/// The host's side of an export in progress: the file's stream, its settings, and the entities that the format
/// writes for what a library hands on. The output operations write nothing here; each format overrides those it
/// has. Used on the exporting thread only.
class ExportHelper {
public:
    ExportHelper(std::ostream& stream, ExportObjectsSettings settings)
        : stream(&stream), m_settings(std::move(settings))
    {}
    ExportHelper(const ExportHelper&) = delete;
    virtual ~ExportHelper() = default;

    /// Of the file.
    std::ostream* stream;

    /// What `getFormat` answers.
    enum Format : int {
        OutputsOnly = 0,         ///< Everything goes through the output operations.
        LibrariesWriteMeshes = 1 ///< Libraries write their meshes into the stream themselves.
    };

    virtual int getFormat() const { return OutputsOnly; }
    virtual const ExportObjectsSettings& getSettings() const { return m_settings; }
    virtual void exportText(const Vec3d<double>& /*position*/, String /*text*/) {}
    virtual void exportSphere(const Vec3d<double>& /*centre*/, double /*radius*/, String /*name*/) {}
    /// `outline` is closed: its last point is its first.
    virtual void exportPlanarFace(const Vec3d<double>& /*point*/, const Vec3d<double>& /*normal*/,
                                  const std::vector<Vec3d<double>>& /*outline*/, const String& /*name*/)
    {}
    virtual void exportPipe(const Vec3d<double>& /*position*/, const Vec3d<double>& /*axis*/, double /*radius*/,
                            double /*length*/, String /*name*/)
    {}
    virtual void exportCone(const Vec3d<double>& /*position*/, const Vec3d<double>& /*axis*/, double /*radius*/,
                            double /*length*/, String /*name*/)
    {}
    /// `rotation` is an axis and an angle in radians, `size` the full lengths of the edges.
    virtual void exportBox(const Vec3d<double>& /*position*/, const Vec4d<double>& /*rotation*/,
                           const Vec3d<double>& /*size*/, String /*name*/)
    {}

    /// How many entities the writer holds back from the stream until `finish`.
    virtual size_t heldEntities() const { return 0; }

    /// The names of the objects of the export, as the tree shows them, told before `start`: a format that files its
    /// entities by object, as DXF files them in layers, lists them at the start.
    virtual void expectObjects(const std::vector<String>& /*names*/) {}
    /// What the output operations are handed from now on is of this object, one that `expectObjects` named.
    virtual void beginObject(const String& /*name*/) {}

    /// What the file has before the objects, and after them. `finish` may throw ExportError.
    virtual void start() {}
    virtual void finish() {}

    /// Notes a file that the export writes beside its own, such as a mesh's picture, before it is written: an export
    /// that does not end with its file removes these again.
    void writesBeside(std::filesystem::path file) { m_besideFiles.push_back(std::move(file)); }
    const std::vector<std::filesystem::path>& besideFiles() const { return m_besideFiles; }

private:
    ExportObjectsSettings m_settings;
    std::vector<std::filesystem::path> m_besideFiles;
};

/// Turns the model's metres into the file's unit.
class LengthUnitConverter {
public:
    explicit LengthUnitConverter(double factor = 1) : m_factor(factor) {}
    double operator()(double metres) const { return metres * m_factor; }

private:
    double m_factor;
};

/// A VRML97 file: a Group of the objects. Spheres, pipes, boxes and cones use one material, which is defined at the
/// place of its first use.
class ExportHelperVrml : public ExportHelper {
public:
    ExportHelperVrml(std::ostream& stream, ExportObjectsSettings settings);

    const LengthUnitConverter& getLengthConverter() const { return m_converter; }
    /// The name of the shared material. The first call defines it, at the current place in the stream: so a writer
    /// asks for it before it begins the node that uses it.
    const String& useSharedMaterial();

    /// Through `ExportObjectsVisitorVrml`, with the shared material.
    void exportSphere(const Vec3d<double>& centre, double radius, String name) override;
    /// A Shape with the shared material and an IndexedFaceSet of one face, seen from both sides; the outline is convex.
    void exportPlanarFace(const Vec3d<double>& point, const Vec3d<double>& normal,
                          const std::vector<Vec3d<double>>& outline, const String& name) override;
    void exportPipe(const Vec3d<double>& position, const Vec3d<double>& axis, double radius, double length,
                    String name) override;
    void exportCone(const Vec3d<double>& position, const Vec3d<double>& axis, double radius, double length,
                    String name) override;
    void exportBox(const Vec3d<double>& position, const Vec4d<double>& rotation, const Vec3d<double>& size,
                   String name) override;

    void start() override;
    void finish() override;

private:
    LengthUnitConverter m_converter;
    String m_materialName = "SharedMaterial";
    bool m_materialDefined = false;
};

/// Writes spheres, pipes, boxes and cones as VRML97 nodes: each a Transform with one Shape that uses the shared
/// material. Names are not written.
class ExportObjectsVisitorVrml {
public:
    ExportObjectsVisitorVrml(std::ostream& stream, const ExportObjectsSettings& settings, ExportHelperVrml& helper);

    void exportSphere(Vec3d<double> centre, double radius, String name);
    /// A cylinder centred on `position`.
    void exportPipe(Vec3d<double> position, Vec3d<double> axis, double radius, double length, String name);
    /// `rotation` is an axis and an angle in radians, `size` the full lengths of the edges.
    void exportBox(Vec3d<double> translation, Vec4d<double> rotation, Vec3d<double> size, String name);
    /// Centred on `position`, with the apex along +`axis`.
    void exportCone(Vec3d<double> position, Vec3d<double> axis, double radius, double height, String name);

private:
    /// A Transform with one Shape; `geometry` is its geometry node's name and fields.
    void writeShape(const Vec3d<double>& translation, const Vec4d<double>& rotation, const std::string& geometry);
    /// The same for boxes and cones, one field to a line: everything up to the fields of the geometry node `node`,
    /// and what closes them.
    void beginSolid(const Vec3d<double>& translation, const Vec4d<double>& rotation, const char* node);
    void endSolid();

    std::ostream& m_stream;
    ExportHelperVrml& m_helper;
};

/// A name as one line of text: control characters become blanks.
std::string singleLine(const String& name);

} // namespace Yx
