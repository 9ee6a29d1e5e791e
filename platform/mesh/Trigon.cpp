/*
 * Imports a mesh file by its format and reports the outcome as one result, with failures as a text
 * in it. PLY files go through their own reader; OBJ files are parsed, joined with their materials
 * and then cut into meshes. The helpers put what was left out into sentences, and give an empty
 * text where there is nothing to tell.
 */
#include "mesh/Trigon.h"

#include "mesh/ObjFile.h"
#include "mesh/ObjMeshes.h"
#include "mesh/PlyMeshes.h"

namespace Trigon {

String getFormatExtension(Format format)
{
    return format == Format::Obj ? "obj" : format == Format::Ply ? "ply" : "";
}

namespace {

// Two such vertices and one face give "2 vertices have coordinates written as no number or as
// infinite; the face that names them was left out."
String placelessVertices(const ObjFile& contents)
{
    const size_t vertices = contents.vertexesWithoutPlace, faces = contents.facesLeftOut;
    if (vertices == 0)
        return {};
    const char* them = vertices == 1 ? "it" : "them";
    return String::printf("%zu %s written as no number or as infinite", vertices,
                          vertices == 1 ? "vertex has a coordinate" : "vertices have coordinates") +
           (faces == 0   ? String(", and no face names ") + them
            : faces == 1 ? String("; the face that names ") + them + " was left out"
                         : String::printf("; the %zu faces that name ", faces) + them + " were left out") +
           ".";
}

/// Of faces that name what the file has none of, from `line` on.
String namedWithout(size_t line, const char* what)
{
    if (line == 0)
        return {};
    return String::printf("From line %zu faces name %ss, of which the file has none; they were read without them.",
                          line, what);
}

String leftOutOf(const ObjFile& contents)
{
    String text;
    for (const String& sentence :
         {placelessVertices(contents), namedWithout(contents.namedWithoutTexCoords, "texture coordinate"),
          namedWithout(contents.namedWithoutNormals, "normal")}) {
        if (!sentence.isEmpty())
            text += (text.isEmpty() ? "" : " ") + sentence;
    }
    return text;
}

/// In the words that a cloud of points from a PLY file has for them.
String leftOverRecords(const std::string& leftOver)
{
    if (leftOver.empty())
        return {};
    return "The mesh shows the records that its header counts, not " + String(leftOver) +
           ", which the header does not count.";
}

} // namespace

ImportResult importMesh(Format format, const std::filesystem::path& file)
{
    if (format == Format::Ply) {
        try {
            auto [meshes, leftOver] = TrigonInternal::readPlyMeshes(file);
            // A mesh without faces has nothing to show, so a PLY file of vertices alone gives an
            // empty list and no error.
            std::erase_if(meshes, [](const Mesh& mesh) { return mesh.faces.empty(); });
            return {.meshes = std::move(meshes), .leftOut = leftOverRecords(leftOver)};
        } catch (const std::exception& error) {
            return {.error = error.what()};
        }
    }
    if (format != Format::Obj)
        return {.error = "the format is not known"};
    try {
        const ObjFile contents = ObjFile::read(file);
        ObjMaterials materials(file.parent_path(), contents.libraries);
        std::vector<Mesh> meshes = meshesOf(contents, materials);
        // Pictures load when meshesOf asks for their looks, so the status, shortfalls and sources
        // are complete only after it has run.
        return {std::move(meshes),      materials.status(),  {},
                materials.shortfalls(), leftOutOf(contents), materials.sources()};
    } catch (const ObjError& error) {
        // Unlike the PLY branch, this one turns only parse errors and lack of memory into a
        // result; other exceptions reach the caller.
        return {.error = error.what()};
    } catch (const std::bad_alloc&) {
        return {.error = "there is not enough memory"};
    }
}

} // namespace Trigon

std::vector<Trigon::Position> TrigonInternal::calculateNormals(const Trigon::Mesh& mesh)
{
    std::vector<Trigon::Position> normals;
    normals.reserve(mesh.faces.size());
    for (const auto& [a, b, c] : mesh.faces) {
        const Trigon::Position& origin = mesh.vertices[a].position;
        // Not scaled to unit length: the corners (0,0,0), (2,0,0) and (0,3,0) give (0,0,6), twice
        // the area of 3. A triangle without area gives zero, so dividing by the length needs a
        // check first.
        normals.push_back((mesh.vertices[b].position - origin).cross(mesh.vertices[c].position - origin));
    }
    return normals;
}
