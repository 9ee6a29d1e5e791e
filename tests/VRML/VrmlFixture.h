#pragma once

#include "model/DataManager.h"
#include "support/TempFolder.h"
#include "view3d/mesh/MeshFixture.h"
#include "view3d/scene/_3Geometry.h"

#include <zlib.h>

namespace Yx3d {

inline const std::string Header = "#VRML V2.0 utf8\n";

/// Imports files of VRML text through the data manager, into the current model, with one view.
class VrmlImport : public MeshView {
protected:
    Yx::DataManager::Import import(const std::string& text, const char* name = "scene.wrl")
    {
        return Yx::DataManager::the().importFile(folder.write(name, text));
    }
    Yx::DataManager::Import importGzipped(const std::string& text, const char* name = "scene.wrl.gz")
    {
        const auto file = folder / name;
        gzFile out = gzopen(file.c_str(), "wb");
        gzwrite(out, text.data(), unsigned(text.size()));
        gzclose(out);
        return Yx::DataManager::the().importFile(file);
    }

    /// The codes of the exceptions on the model's root.
    std::vector<Result> rootCodes() const
    {
        std::vector<Result> codes;
        for (const auto& exception : model->getExceptions())
            codes.push_back(exception.getCode());
        return codes;
    }

    template <class T = _3Object>
    static std::vector<SmartPtr<T>> all(Yx::Object& top)
    {
        std::vector<SmartPtr<T>> found;
        if (auto* self = dynamicCast<T>(&top))
            found.emplace_back(self);
        for (const auto& object : top.collect<T>())
            found.push_back(object);
        return found;
    }

    Yx::TempFolder folder;
};

/// The first mesh below `top`, or `top` itself.
inline SmartPtr<_3Mesh> firstMesh(Yx::Object& top)
{
    if (auto* mesh = dynamicCast<_3Mesh>(&top))
        return mesh;
    const auto meshes = top.collect<_3Mesh>();
    return meshes.empty() ? nullptr : meshes.front();
}

} // namespace Yx3d
