#pragma once

#include "base/String.h"
#include "base/Vec.h"

#include <array>
#include <memory>
#include <vector>

/// Mesh files, and the plain records that they are read into. Any thread.
namespace Trigon {
using namespace Kw_1_1;

using Position = Vec3d<double>;
using TexCoord = SVec2d<double>;

struct Vertex {
    Position position;
    Rgb8 color{234, 234, 234};
};

/// Three places in the list of vertices, counter-clockwise.
using Face = std::array<uint32_t, 3>;

struct Material {
    float ambientIntensity = 0.2f;
    Vec3f diffuse{0.8f, 0.8f, 0.8f};
    Vec3f specular{};
    Vec3f emissive{};
    float shininess = 0;
    float transparency = 0;

    bool operator==(const Material&) const = default;
};

/// Triangles with one look: that of the texture if there are pixels, else the material's, else the vertex colours.
struct Mesh {
    String name{};
    std::vector<Vertex> vertices{};
    std::vector<Face> faces{};
    std::vector<std::array<TexCoord, 3>> faceTexCoords{}; ///< One entry for each face of a textured mesh.
    Vec2i textureSize{};
    std::vector<Rgba8> texturePixels{}; ///< The bottom row, where v is 0, comes first.
    std::shared_ptr<Material> material{};

    bool isTextured() const { return !texturePixels.empty(); }
};

/// Ply holds triangle meshes with vertex colours.
enum class Format { Obj = 1, Ply = 2 };
inline constexpr std::array Formats{Format::Obj};

/// In lower case, and without the dot.
String getFormatExtension(Format format);

/// What an import that succeeded had to do without.
enum class ImportStatus { Complete = 0, MaterialMissing = 8, TextureMissing = 9 };

/// A file of materials or a picture that a mesh file names, and that could not be used.
struct Shortfall {
    enum class Kind { Materials, Texture };
    Kind kind;
    String file;                     ///< As the mesh file names it.
    String why;                      ///< Such as "was not found" or "is a folder", to follow the name.
    std::vector<String> materials{}; ///< Of a picture: the materials that wear it, in the order that they ask for it.

    bool wasNotFound() const { return why == NotFound; }
    static constexpr const char* NotFound = "was not found";
};

/// A file that a mesh file names, found where it says.
struct Source {
    Shortfall::Kind kind;
    std::filesystem::path file;
};

struct ImportResult {
    std::vector<Mesh> meshes{};
    ImportStatus status = ImportStatus::Complete;
    String error{}; ///< Why there are no meshes, in words for the user. Empty for a sound file, even one without faces.
    std::vector<Shortfall> shortfalls{}; ///< Each file that the status counts as missing, once.
    String leftOut{}; ///< What of a sound file was left out, in a sentence for the user; empty when nothing was.
    /// Besides the mesh file, each file that was found and read, once: what the model was made of.
    std::vector<Source> sources{};
};

/// Every record that it returns has faces, finite positions, indices in range and, if it is textured, all its pixels
/// and texture coordinates.
ImportResult importMesh(Format format, const std::filesystem::path& file);

} // namespace Trigon

namespace TrigonInternal {

/// One for each face, twice as long as the face's area: in a sum, slivers count for little.
std::vector<Trigon::Position> calculateNormals(const Trigon::Mesh& mesh);

} // namespace TrigonInternal
