/*
 * Imports VRML scenes and verifies that the resulting meshes can be indexed. The target attaches
 * the 3D library for as long as it lives, while run() gives each input a model context that is
 * made current for the import and removed afterwards. An input counts as accepted when the import
 * returns an object; a mesh whose indices reach past its vertices is a finding.
 */
#include "fuzz/targets/Target.h"

#include "model/AppInterface.h"
#include "model/DataManager.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "storage/ImageIO.h"
#include "view3d/Library.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/scene/_3Geometry.h"

namespace Fuzz {
namespace {

using namespace Yx;

// The first face of the wall is concave, with its corner at 0.5 0.5 cut into the square, and the
// last index list ends without -1. The wall is used twice through DEF and USE, and its material
// comes from a PROTO. The lines, too, are two runs split by -1: a closed triangle and a single
// segment.
constexpr std::string_view SoundScene = R"(#VRML V2.0 utf8
# Every kind of node that is read, and some that are skipped.
NavigationInfo { type [ "EXAMINE", "ANY" ] }
PROTO Paint [ field SFColor tint 1 0 0 ] { Material { diffuseColor 1 0.5 0 transparency 0.25 } }
DEF Top Transform {
  translation 1 2 3 rotation 0 1 0 0.5 scale 2 2 2 scaleOrientation 1 0 0 0.1 center 0 1 0
  children [
    DEF Wall Shape {
      appearance Appearance {
        material Paint { }
        texture ImageTexture { url [ "picture.png" ] repeatS FALSE }
        textureTransform TextureTransform { center 0.5 0.5 rotation 1 scale 2 2 translation 0.1 0 }
      }
      geometry IndexedFaceSet {
        coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0.5 0.5 0, 0 1 0, 0 0 1 ] }
        coordIndex [ 0 1 2 3 4 -1 0 1 5 -1 1 2 5 ]
        texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0.5 0.5, 0 1, 0 0 ] }
        creaseAngle 0.7 solid FALSE ccw FALSE convex FALSE
      }
    }
    Transform { translation 3 0 0 children [ USE Wall ] }
    Collision { collide FALSE proxy Shape { geometry Box { size 1 2 3 } } children [
      Shape { geometry Sphere { radius 0.5 } }
      Shape { geometry Cylinder { radius 0.5 height 2 } }
      Shape { appearance Appearance { material Material { shininess 0.5 } } geometry Cone { } }
    ] }
    Shape {
      geometry IndexedFaceSet {
        coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0 ] } coordIndex [ 0 1 2 ]
        color Color { color [ 1 0 0, 0 1 0, 0 0 1 ] } colorIndex [ 0 1 2 ] colorPerVertex TRUE
        normal Normal { vector [ 0 0 1 ] } normalIndex [ 0 ] normalPerVertex FALSE
      }
    }
    Shape {
      appearance Appearance { material Material { emissiveColor 1 1 0 } }
      geometry IndexedLineSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0 ] } coordIndex [ 0 1 2 0 -1 1 2 ] }
    }
    Shape { geometry PointSet { coord Coordinate { point [ 0 0 0, 1 1 1 ] } color Color { color [ 1 0 0, 0 1 0 ] } } }
    DEF Time TimeSensor { loop TRUE }
  ]
}
ROUTE Time.fraction_changed TO Top.set_translation
)";

/// Imports the input as a file beside a picture, into a model of its own.
class WrlTarget : public Target {
public:
    WrlTarget()
    {
        Models::the()->setAppInterface(make<AppInterface>());
        Yx3d::attach();
        // The wall's texture names this file, and the scene is written into the same folder.
        ImageIO::saveImage(Image(2, 2), m_folder / "picture.png");
    }

    ~WrlTarget() override { Yx3d::detach(); }

    std::vector<std::string> seeds() override
    {
        // The second seed is about the least that makes a shape, and its box relies on the default
        // size.
        return {std::string(SoundScene), "#VRML V2.0 utf8\nShape { geometry Box { } }\n"};
    }

    bool run(std::string_view input) override
    {
        const auto model = Models::the()->newContext();
        // importFile() is given no model, so the context has to be current before the call.
        model->makeCurrent();
        const auto imported = DataManager::the().importFile(m_folder.write("scene.wrl", input));
        // The meshes are examined while their model still exists, before the context is removed
        // below.
        if (imported.object) {
            for (const auto& mesh : imported.object->collect<Yx3d::_3Mesh>())
                checkIndices(*mesh);
        }
        // Lets pending work finish before the context goes, and then what the removal itself
        // leaves to do. The local pointer still supplies the id in between.
        SyncAll();
        Models::the()->rmContext(model->getId());
        SyncAll();
        return imported.object != nullptr;
    }

private:
    /// Every index names a vertex.
    static void checkIndices(const Yx3d::_3Mesh& mesh)
    {
        const Yx3d::_3Geometry* geometry = mesh.getGeometry();
        // A mesh without geometry or without an index buffer has nothing to check and passes.
        if (!geometry || !geometry->getIndexBuffer())
            return;
        // A missing vertex buffer counts as zero vertices, so a single index is then already an
        // error, while an empty index buffer still passes. With six vertices the indices may run
        // from 0 to 5.
        const size_t vertices = geometry->getVertexBuffer() ? geometry->getVertexBuffer()->getCount() : 0;
        for (const uint32_t index : geometry->getIndexBuffer()->getElements<uint32_t>()) {
            if (index >= vertices)
                throw std::logic_error("An index names no vertex.");
        }
    }
};

} // namespace

std::unique_ptr<Target> makeWrlTarget()
{
    return std::make_unique<WrlTarget>();
}

} // namespace Fuzz
